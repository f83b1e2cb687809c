#pragma once

#include "zsettingitem.h"

// A row of the skin chooser: thumbnail, Name and Author of one skin package.
class SkinItem : public ZSettingItem {
public:
    explicit SkinItem(ZListBox *listBox = nullptr, const QString &text = QString());
    ~SkinItem() override;

    // The package's folder under "skin/".
    QString folderName;
};
