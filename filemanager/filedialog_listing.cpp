#include "filedialog.h"

#include "filenamebytes.h"
#include "folderlisting.h"
#include "zlistbox.h"
#include "zlistboxitem.h"

#include <QCoreApplication>

namespace {

ZListBoxItem *appendRow(ZListBox *list, int nameColumn, const QString &text, bool entryRow, const QPixmap &icon)
{
    ZListBoxItem *row = new ZListBoxItem(list, QString());
    row->appendSubItem(nameColumn, text, entryRow, nullptr);
    row->setPixmap(nameColumn - 1, icon, true, false);
    list->insertItem(row, -1, true);
    return row;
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
    exactNames.clear();
    entryRows = 0;

    const bool withFiles = mode == ModeBrowse || mode == ModeMultiSelect;
    const FolderListing listing = FolderListing::readFast(
        path, nameFilter, withFiles ? FolderListing::FoldersAndFiles : FolderListing::FoldersOnly);

    // The folder asked for is the folder the user is in, also when it can't be
    // listed: the line under the title names it, ".." and Back lead up from it,
    // and nothing acts on the folder shown before.
    currentDir = listing.absolutePath;
    folderListed = listing.readable;
    setInstructText(Handset::readableFileName(currentDir));

    // The ".." row comes first even at the root and for a folder that can't be read.
    appendRow(fileList, nameColumn, QCoreApplication::translate("fileDialog", ".."), false,
              iconReader.getIcon(QStringLiteral("gen_back_to_arrw_small.bmp"), true));
    if (!listing.readable) {
        // Said in the list itself, on a row that can't be chosen or checked.
        ZListBoxItem *notice = appendRow(fileList, nameColumn,
                                         text(listing.missing ? "FT_FOLDER_MISSING" : "FT_FOLDER_UNREADABLE"), false,
                                         iconReader.getIcon(QStringLiteral("error_pop.bmp"), true));
        notice->setSelectable(false);
        return;
    }

    const auto appendEntries = [this](const QStringList &names, const QPixmap &icon) {
        for (const QString &name : names) {
            const QString shown = Handset::readableFileName(name);
            if (shown != name)
                exactNames.insert(fileList->count(), name);
            appendRow(fileList, nameColumn, shown, true, icon);
        }
    };
    appendEntries(listing.folders, iconReader.getIcon(QStringLiteral("fm_folder_small.bmp"), true));
    if (withFiles)
        appendEntries(listing.files, iconReader.getIcon(QStringLiteral("fm_insert_file_small.bmp"), true));
    entryRows = int(listing.folders.size() + (withFiles ? listing.files.size() : 0));
}
