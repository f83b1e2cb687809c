#include "rskinselectdlg.h"

#include "applicationfolder.h"
#include "atomicfile.h"
#include "skinitem.h"
#include "skinpreview.h"
#include "zconfig.h"
#include "zlistbox.h"

#include <QDir>
#include <QPixmap>

RSkinSelectDlg::RSkinSelectDlg(const QString &title, const QString &selectText, const QString &cancelText)
    : ZPopup(0, nullptr, nullptr, true, 0, 0)
{
    selectedSkin = QString();
    setTitle(title);
    setTitleIcon(QPixmap(applicationFolder() + QStringLiteral("img/skin.png"), nullptr, Qt::AutoColor));

    // The highlighted skin's picture above the list, which keeps the rest of
    // the screen (three rows and more).
    m_preview = new SkinPreview(this);
    insertChild(m_preview, -1);
    listBox = new ZListBox(QStringLiteral("%I%M"), this, 0, 40);
    insertChild(listBox, -1);
    setSoftkeyText(selectText, cancelText);

    // The popup accepts on its left key by itself, after this slot has run.
    connect(this, SIGNAL(leftSoftkeyClicked()), this, SLOT(slotSelected()));
    connect(listBox, SIGNAL(returnPressed(ZSettingItem*)), this, SLOT(slotItemClicked(ZSettingItem*)));

    connect(listBox, &ZListBox::highlighted, this, &RSkinSelectDlg::previewRow);

    buildSkinList();
    previewRow(listBox->currentItem());
}

void RSkinSelectDlg::setNoPictureText(const QString &text)
{
    m_preview->setNoPictureText(text);
}

void RSkinSelectDlg::previewRow(int index)
{
    const auto *row = index >= 0 ? dynamic_cast<const SkinItem *>(listBox->item(index)) : nullptr;
    if (!row) {
        m_preview->showSkin(QString(), QString(), QString());
        return;
    }
    m_preview->showSkin(applicationFolder() + QStringLiteral("skin/") + row->folderName + QLatin1Char('/'),
                        row->getSubItemText(1, 0), row->getSubItemText(1, 1));
}

RSkinSelectDlg::~RSkinSelectDlg() = default;

void RSkinSelectDlg::highlightSkin(const QString &folderName)
{
    if (folderName.isEmpty())
        return;
    for (int i = 0; i < listBox->count(); ++i) {
        const auto *row = dynamic_cast<const SkinItem *>(listBox->item(i));
        if (row && row->folderName == folderName) {
            listBox->setCurrentItem(i);
            return;
        }
    }
}

void RSkinSelectDlg::slotSelected()
{
    const int current = listBox->currentItem();
    if (current < 0)
        return;
    if (auto *row = dynamic_cast<SkinItem *>(listBox->item(current)))
        selectedSkin = row->folderName;
}

void RSkinSelectDlg::slotItemClicked(ZSettingItem *item)
{
    if (auto *row = dynamic_cast<SkinItem *>(item))
        selectedSkin = row->folderName;
    accept();
}

void RSkinSelectDlg::buildSkinList()
{
    const QString skinFolder = applicationFolder() + QStringLiteral("skin/");
    qDebug("%s", qUtf8Printable(skinFolder));

    // Folders only (a link to a folder counts), hidden ones left out, by name
    // with upper and lower case alike.
    const QDir dir(skinFolder, QString(), QDir::SortFlags(QDir::Name | QDir::IgnoreCase), QDir::Dirs);
    const QStringList names = dir.entryList();
    for (const QString &name : names) {
        if (name == QLatin1String(".") || name == QLatin1String(".."))
            continue;
        const QString package = skinFolder + name + QLatin1Char('/');
        // A skin.ini that is no regular file (a FIFO, a link to a device)
        // reads as missing, and the folder is no skin.
        if (!Handset::isRegularFile(package + QStringLiteral("skin.ini")))
            continue;

        ZConfig *skinIni = new ZConfig(package + QStringLiteral("skin.ini"), false);
        auto *row = new SkinItem(listBox, QString());
        listBox->insertItem(row, -1, true);
        row->folderName = name;
        // Opening a FIFO would hang the chooser before it shows.
        const QString thumbnail = package + QStringLiteral("thumbnail.png");
        if (Handset::isRegularFile(thumbnail))
            row->setPixmap(0, QPixmap(thumbnail, nullptr, Qt::AutoColor));
        const QString group = QStringLiteral("SkinInfo");
        row->appendSubItem(1, skinIni->readEntry(group, QStringLiteral("Name"), QString()), false);
        row->appendSubItem(1, skinIni->readEntry(group, QStringLiteral("Author"), QString()), false);
        delete skinIni;
    }
}
