#pragma once

#include "zlistitem.h"

#include <QMetaType>

// A settings row: icon, title and value line. appendSubItem(1, text) adds the
// title and then the value; setSubItem(1, 1, text, ...) replaces the value.
class ZSettingItem : public ZListItem {
public:
    explicit ZSettingItem(ZListBox *listBox = nullptr, const QString &text = QString());
    ~ZSettingItem() override;

    void setPixmap(int index, const QPixmap &pixmap) { ZListBoxItem::setPixmap(index, pixmap); }
    ZSettingItem *settingItem() override { return this; }
};

Q_DECLARE_METATYPE(ZSettingItem *)
