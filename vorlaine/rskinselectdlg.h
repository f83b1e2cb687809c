#pragma once

#include "zpopup.h"

class SkinItem;
class SkinPreview;
class ZListBox;
class ZSettingItem;

// Lists the installed skin packages and lets the user pick one. exec() is
// non-zero when a skin was chosen; selectedSkin then holds its folder name.
class RSkinSelectDlg : public ZPopup {
    Q_OBJECT
public:
    RSkinSelectDlg(const QString &title, const QString &selectText, const QString &cancelText);
    ~RSkinSelectDlg() override;

    ZListBox *skinList() const { return listBox; }
    SkinPreview *skinPreview() const { return m_preview; }
    // What the preview says for a skin without a readable picture.
    void setNoPictureText(const QString &text);
    // Makes the row of the package in `folderName` current, so the chooser
    // opens on the skin in use; nothing when no row holds it.
    void highlightSkin(const QString &folderName);

private:
    ZListBox *listBox = nullptr;

public:
    QString selectedSkin;

private slots:
    void slotSelected();
    void slotItemClicked(ZSettingItem *item);

private:
    void buildSkinList();
    void previewRow(int index);

    SkinPreview *m_preview = nullptr;
};
