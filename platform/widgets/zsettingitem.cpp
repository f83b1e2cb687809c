/*
 * Passes the list box and the text straight to ZListItem and adds no state.
 */
#include "zsettingitem.h"

ZSettingItem::ZSettingItem(ZListBox *listBox, const QString &text)
    : ZListItem(listBox, text)
{
}

ZSettingItem::~ZSettingItem() = default;
