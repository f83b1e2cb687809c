#pragma once

#include "zlistboxitem.h"

// A row of a settings-style list: an icon (sub-item 0) and a group of texts
// (sub-item 1), the first text the title, the second the value line.
class ZListItem : public ZListBoxItem {
public:
    explicit ZListItem(ZListBox *listBox = nullptr, const QString &text = QString());
    ~ZListItem() override;

    // The setting row's two texts: title and value.
    QString title() const { return getSubItemText(1, 0); }
    QString value() const { return getSubItemText(1, 1); }

    int height() const override;
    void paint(QPainter *painter, const QRect &rect, bool current) const override;
};
