#include "filedialog.h"

#include "filenamebytes.h"
#include "firstpaintreport.h"
#include "folderlisting.h"
#include "zlistbox.h"
#include "zlistboxitem.h"

#include <QCoreApplication>
#include <QFile>
#include <QPointer>

#include <chrono>
#include <condition_variable>
#include <mutex>

#include <unistd.h>

namespace {

// A reading that takes longer than this shows that the folder is being read,
// and the rest arrives while the keys stay answered.
std::chrono::milliseconds blink(100);

}

void fileDialog::setReadingWait(int ms)
{
    blink = std::chrono::milliseconds(ms);
}

struct fileDialog::FolderRead {
    QString path;
    QString filter;
    FolderListing::Entries entries = FolderListing::FoldersAndFiles;
    std::atomic_bool cancel{false};
    std::mutex lock;
    std::condition_variable finished;
    bool done = false;
    // Set once the window stopped waiting: the reader then hands the result on by the event loop.
    bool late = false;
    FolderListing::CompactListing listing;
};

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
    stopReading();
    fileList->clear();
    exactNames.clear();
    entryRows = 0;

    auto read = std::make_shared<FolderRead>();
    read->path = path;
    read->filter = nameFilter;
    const bool withFiles = mode == ModeBrowse || mode == ModeMultiSelect;
    read->entries = withFiles ? FolderListing::FoldersAndFiles : FolderListing::FoldersOnly;
    QPointer<fileDialog> window(this);
    reader = std::thread([read, window] {
        FolderListing::CompactListing listing =
            FolderListing::readCompact(read->path, read->filter, read->entries, &read->cancel);
        std::unique_lock<std::mutex> hold(read->lock);
        read->listing = std::move(listing);
        read->done = true;
        read->finished.notify_all();
        if (!read->late || read->cancel)
            return;
        hold.unlock();
        // Queued to the window: dropped if the window is gone by then.
        QMetaObject::invokeMethod(
            window.data(),
            [read, window] {
                if (window && window->folderRead == read)
                    window->showListing(*read);
            },
            Qt::QueuedConnection);
    });

    // The ".." row comes first even at the root and for a folder that can't be read.
    const QString up = QCoreApplication::translate("fileDialog", "..");
    fileList->appendRows(up, {ZTextSpan{0, quint32(up.size())}}, nameColumn,
                         iconReader.getIcon(QStringLiteral("gen_back_to_arrw_small.bmp"), true));

    std::unique_lock<std::mutex> hold(read->lock);
    if (blink.count() >= 0 && read->finished.wait_for(hold, blink, [&] { return read->done; })) {
        hold.unlock();
        reader.join();
        showListing(*read);
        return;
    }
    read->late = true;
    if (read->done) {
        // Done in the meantime, without anyone to hand it on.
        QMetaObject::invokeMethod(
            this,
            [read, window] {
                if (window && window->folderRead == read)
                    window->showListing(*read);
            },
            Qt::QueuedConnection);
    }
    hold.unlock();
    folderRead = read;
    // Meanwhile the keys act on the folder being read: Back and ".." lead up
    // from it, and New folder or a paste go into it.
    currentDir = FolderListing::resolvedPath(path);
    folderListed = true;
    Handset::FirstPaintReport::setBusy(true);
    setInstructText(text("FT_READING"));
}

void fileDialog::showListing(FolderRead &read)
{
    const bool late = folderRead != nullptr;
    if (late) {
        folderRead.reset();
        if (reader.joinable())
            reader.join();
        Handset::FirstPaintReport::setBusy(false);
    }
    FolderListing::CompactListing &listing = read.listing;
    // The folder asked for is the folder the user is in, also when it can't be
    // listed: the line under the title names it, ".." and Back lead up from it,
    // and nothing acts on the folder shown before.
    currentDir = listing.absolutePath;
    folderListed = listing.readable;
    setInstructText(Handset::readableFileName(currentDir));
    if (!listing.readable) {
        // Said in the list itself, on a row that can't be chosen or checked.
        ZListBoxItem *notice = new ZListBoxItem(fileList, QString());
        notice->appendSubItem(nameColumn, text(listing.missing ? "FT_FOLDER_MISSING" : "FT_FOLDER_UNREADABLE"), false,
                              nullptr);
        notice->setPixmap(nameColumn - 1, iconReader.getIcon(QStringLiteral("error_pop.bmp"), true), true, false);
        notice->setSelectable(false);
        fileList->insertItem(notice, -1, true);
        return;
    }
    showReadably(listing, listing.folders);
    showReadably(listing, listing.files);
    fileList->appendRows(listing.names, listing.folders, nameColumn,
                         iconReader.getIcon(QStringLiteral("fm_folder_small.bmp"), true));
    fileList->appendRows(listing.names, listing.files, nameColumn,
                         iconReader.getIcon(QStringLiteral("fm_insert_file_small.bmp"), true));
    entryRows = int(listing.folders.size() + listing.files.size());
    // The list holds the names now; the spans are done with.
    read.listing = FolderListing::CompactListing();
}

void fileDialog::stopReading()
{
    if (!reader.joinable())
        return;
    if (folderRead) {
        folderRead->cancel = true;
        folderRead.reset();
        Handset::FirstPaintReport::setBusy(false);
        setInstructText(Handset::readableFileName(currentDir));
    }
    reader.join();
}

void fileDialog::showReadably(FolderListing::CompactListing &listing, std::vector<ZTextSpan> &spans)
{
    // Rows follow ".." and the folders in the order the spans come.
    const int firstRow = &spans == &listing.files ? 1 + int(listing.folders.size()) : 1;
    for (size_t i = 0; i < spans.size(); ++i) {
        ZTextSpan &span = spans[i];
        const QString name = listing.names.mid(span.offset, span.length);
        const QString shown = Handset::readableFileName(name);
        if (shown == name)
            continue;
        // Rare: the readable text goes to the end of the buffer, and the exact
        // name stays beside it by row for every command.
        exactNames.insert(firstRow + int(i), name);
        span = ZTextSpan{quint32(listing.names.size()), quint32(shown.size())};
        listing.names.append(shown);
    }
}
