#include "filedialog.h"

#include "backgroundremoval.h"
#include "earlyfolderread.h"
#include "filenamebytes.h"
#include "firstpaintreport.h"
#include "folderlisting.h"
#include "zlistbox.h"
#include "zlistboxitem.h"

#include <QCoreApplication>
#include <QFile>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <utility>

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
    // Where the highlight goes once the rows are there.
    Place place;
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
    showTitle();
    stopReading();
    // A search ends with the rows it searched.
    finder.clear();
    findPause->stop();
    fileList->clear();
    exactNames.clear();
    entryRows = 0;
    folderRows = 0;

    auto read = std::make_shared<FolderRead>();
    read->place = std::exchange(nextPlace, Place());
    read->path = path;
    read->filter = nameFilter;
    const bool withFiles = mode == ModeBrowse || mode == ModeMultiSelect;
    read->entries = withFiles ? FolderListing::FoldersAndFiles : FolderListing::FoldersOnly;
    QPointer<fileDialog> window(this);
    const auto deliver = [read, window](FolderListing::CompactListing listing) {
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
    };
    // The program may have begun reading its first folder before the window was made.
    if (!EarlyFolderRead::handOver(FolderListing::resolvedPath(path), read->filter, read->entries, deliver)) {
        reader = std::thread([read, deliver] {
            deliver(FolderListing::readCompact(read->path, read->filter, read->entries, &read->cancel,
                                               FolderListing::threadsFromEnvironment()));
        });
    }

    // The ".." row comes first even at the root and for a folder that can't be read.
    const QString up = QCoreApplication::translate("fileDialog", "..");
    fileList->appendRows(up, {ZTextSpan{0, quint32(up.size())}}, nameColumn,
                         iconReader.getIcon(QStringLiteral("gen_back_to_arrw_small.bmp"), true));

    std::unique_lock<std::mutex> hold(read->lock);
    if (blink.count() >= 0 && read->finished.wait_for(hold, blink, [&] { return read->done; })) {
        hold.unlock();
        if (reader.joinable())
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
    showInstruction();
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
    showInstruction();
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
    leaveOutRemovals(listing);
    entryRows = int(listing.folders.size() + listing.files.size());
    folderRows = int(listing.folders.size());
    // Looked up while the spans still hold the exact names.
    const int placed = placeRow(listing, read.place, 1 + entryRows);
    showReadably(listing, listing.folders);
    showReadably(listing, listing.files);
    fileList->appendRows(listing.names, listing.folders, nameColumn,
                         iconReader.getIcon(QStringLiteral("fm_folder_small.bmp"), true));
    fileList->appendRows(listing.names, listing.files, nameColumn,
                         iconReader.getIcon(QStringLiteral("fm_insert_file_small.bmp"), true));
    // A key pressed while a big folder was read has made a place of its own.
    if (placed >= 0 && fileList->currentItem() < 0)
        fileList->setCurrentItem(placed);
    // The list holds the names now; the spans are done with.
    read.listing = FolderListing::CompactListing();
}

void fileDialog::leaveOutRemovals(FolderListing::CompactListing &listing)
{
    const QByteArrayList removed = BackgroundRemoval::namesIn(Handset::encodeFileName(listing.absolutePath));
    if (removed.isEmpty())
        return;
    const auto leftOut = [&](const ZTextSpan &span) {
        const QStringView name = QStringView(listing.names).mid(span.offset, span.length);
        return std::any_of(removed.cbegin(), removed.cend(),
                           [&](const QByteArray &gone) { return name == QLatin1String(gone); });
    };
    for (std::vector<ZTextSpan> *spans : {&listing.folders, &listing.files})
        spans->erase(std::remove_if(spans->begin(), spans->end(), leftOut), spans->end());
}

void fileDialog::keepPlace(const QString &name, int row)
{
    nextPlace = Place{name, row};
}

int fileDialog::placeRow(const FolderListing::CompactListing &listing, const Place &place, int rows)
{
    if (!place.name.isEmpty()) {
        const QStringView names(listing.names);
        const auto find = [&](const std::vector<ZTextSpan> &spans) {
            for (size_t i = 0; i < spans.size(); ++i) {
                if (names.mid(spans[i].offset, spans[i].length) == place.name)
                    return int(i);
            }
            return -1;
        };
        const int folder = find(listing.folders);
        if (folder >= 0)
            return 1 + folder;
        const int file = find(listing.files);
        if (file >= 0)
            return 1 + int(listing.folders.size()) + file;
    }
    if (place.row < 0)
        return -1;
    return qMin(place.row, rows - 1);
}

int fileDialog::firstCheckedRow()
{
    int first = -1;
    if (const QList<ZListBoxItem *> *checked = fileList->itemsChecked()) {
        for (const ZListBoxItem *item : *checked) {
            const int row = fileList->index(item);
            if (row > 0 && (first < 0 || row < first))
                first = row;
        }
    }
    return first;
}

void fileDialog::showTitle()
{
    const bool pending = (menuMode == ModeCopyTarget || menuMode == ModeMoveTarget) && !sourcePath.isEmpty();
    if (!pending) {
        setTitle(text("FT_FILEMANAGER"));
        return;
    }
    QString what;
    if (multiSource) {
        QStringList names;
        for (const QString &name : checkedNames) {
            if (!name.isEmpty() && name != QLatin1String(".."))
                names.append(name);
        }
        what = names.size() == 1 ? Handset::readableFileName(names.first())
                                 : QString::number(names.size()) + QLatin1Char(' ') + text("FT_ENTRIES");
    } else {
        what = Handset::readableFileName(sourcePath.mid(sourcePath.lastIndexOf(QLatin1Char('/')) + 1));
    }
    setTitle(text(menuMode == ModeCopyTarget ? "FT_COPY_PENDING" : "FT_MOVE_PENDING") + what);
}

void fileDialog::stopReading()
{
    if (folderRead) {
        folderRead->cancel = true;
        folderRead.reset();
        Handset::FirstPaintReport::setBusy(false);
        showInstruction();
    }
    // The first folder may be read on the thread the program started it on.
    EarlyFolderRead::stop();
    if (reader.joinable())
        reader.join();
}

void fileDialog::showReadably(FolderListing::CompactListing &listing, std::vector<ZTextSpan> &spans)
{
    if (listing.plainNames)
        return;
    // Rows follow ".." and the folders in the order the spans come.
    const int firstRow = &spans == &listing.files ? 1 + int(listing.folders.size()) : 1;
    for (size_t i = 0; i < spans.size(); ++i) {
        ZTextSpan &span = spans[i];
        if (Handset::showsAsItIs(QStringView(listing.names).mid(span.offset, span.length)))
            continue;
        const QString name = listing.names.mid(span.offset, span.length);
        const QString shown = Handset::readableFileName(name);
        // Rare: the readable text goes to the end of the buffer, and the exact
        // name stays beside it by row for every command.
        exactNames.insert(firstRow + int(i), name);
        span = ZTextSpan{quint32(listing.names.size()), quint32(shown.size())};
        listing.names.append(shown);
    }
}
