/*
 * Constructs a chooser row through ZSettingItem, leaving folderName empty for buildSkinList() to
 * fill.
 */
#include "skinitem.h"

SkinItem::SkinItem(ZListBox *listBox, const QString &text)
    : ZSettingItem(listBox, text)
{
}

SkinItem::~SkinItem() = default;
