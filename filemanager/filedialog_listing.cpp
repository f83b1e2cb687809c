#include "filedialog.h"

#include "folderlisting.h"
#include "zlistbox.h"
#include "zlistboxitem.h"

#include <QCoreApplication>

namespace {

void appendRow(ZListBox *list, int nameColumn, const QString &text, bool entryRow, const QPixmap &icon)
{
    ZListBoxItem *row = new ZListBoxItem(list, QString());
    row->appendSubItem(nameColumn, text, entryRow, nullptr);
    row->setPixmap(nameColumn - 1, icon, true, false);
    list->insertItem(row, -1, true);
}

}

void fileDialog::listDir(const QString &path, int mode)
{
    if (mode == ModeMultiSelect) {
        nameColumn = 2;
        multiSource = true;
        fileList->setItemType(QStringLiteral("%C%I%M"));
    } else {
        nameColumn = 1;
        // The target modes keep multiSource: a copy or move chosen in
        // multi-select keeps its several entries until it ends.
        if (mode == ModeBrowse)
            multiSource = false;
        fileList->setItemType(QStringLiteral("%I%M"));
    }

    buildMenu(mode);
    fileList->clear();

    const bool withFiles = mode == ModeBrowse || mode == ModeMultiSelect;
    const FolderListing listing = FolderListing::readFast(
        path, nameFilter, withFiles ? FolderListing::FoldersAndFiles : FolderListing::FoldersOnly);

    // The ".." row comes first even at the root and for a folder that can't be read.
    appendRow(fileList, nameColumn, QCoreApplication::translate("fileDialog", ".."), false,
              iconReader.getIcon(QStringLiteral("gen_back_to_arrw_small.bmp"), true));
    if (!listing.readable)
        return;

    const QPixmap folderIcon = iconReader.getIcon(QStringLiteral("fm_folder_small.bmp"), true);
    for (const QString &name : listing.folders)
        appendRow(fileList, nameColumn, name, true, folderIcon);
    const QPixmap fileIcon = iconReader.getIcon(QStringLiteral("fm_insert_file_small.bmp"), true);
    for (const QString &name : listing.files)
        appendRow(fileList, nameColumn, name, true, fileIcon);

    currentDir = listing.absolutePath;
    setInstructText(currentDir);
}
