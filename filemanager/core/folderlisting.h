#pragma once

#include "ztextspan.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <vector>

// One reading of a folder as the window lists it: its folders, then (when asked
// for) its files, each group in case-sensitive character order, "." and ".."
// left out. Folders are listed whatever the name filter; the filter applies to
// files only (case-insensitive; blanks or ";" separate several patterns).
// Whether an entry is a folder or a file is QDir's judgement: a link counts as
// what it points to; a dangling link, a socket, a device or a link to one is
// not listed. Names are bytes: one that is not UTF-8 is listed too, as
// Handset::decodeFileName() gives it, so that its string names it exactly.
//
// read() is the plain two-pass QDir reading (plus the few names QDir can't
// name, read apart); it stays as the reference that any faster reading of a
// folder must agree with. readFast() gives the same result from one pass of
// getdents64(); readCompact() is that reading as the window's list takes it.
struct FolderListing {
    enum Entries { FoldersOnly, FoldersAndFiles };

    static FolderListing read(const QString &path, const QString &nameFilter, Entries entries);
    static FolderListing readFast(const QString &path, const QString &nameFilter, Entries entries);

    // readFast() without a string per name, for the window's list: every name
    // in one buffer, the folders and files as sorted spans of it. Safe to run
    // off the GUI thread; a set `cancel` ends the reading early (the result is
    // then incomplete and meant to be dropped).
    struct CompactListing {
        bool readable = false;
        bool missing = false;
        QString absolutePath;
        QString names;
        // Every name shows as it is: none needs an escape to be read.
        bool plainNames = false;
        std::vector<ZTextSpan> folders;
        std::vector<ZTextSpan> files;
    };
    // With ReaderAndSorter the kernel reads the folder's records on a thread
    // of its own, ahead of this one, the names are sorted while the folder
    // is read on another, and two helpers merge them with this one at the
    // end: three threads at a time, this one included. With ReaderOnly this thread
    // does it all. `meanwhile`, when given, is taken and run on this thread
    // while the records of a folder of more than a gulp are read ahead; for
    // a small folder it is left to the caller, whose result would wait for it.
    enum class Threads { ReaderAndSorter, ReaderOnly };
    static CompactListing readCompact(const QString &path, const QString &nameFilter, Entries entries,
                                      const std::atomic_bool *cancel = nullptr,
                                      Threads threads = Threads::ReaderAndSorter,
                                      std::function<void()> *meanwhile = nullptr);
    // ReaderOnly when HANDSET_READER_THREADS is 1, so that the programs'
    // figures can be measured both ways; ReaderAndSorter otherwise.
    static Threads threadsFromEnvironment();

    // Absolute, with "." and ".." resolved by name, doubled "/" dropped and ".."
    // at the root staying at the root ("/usr/.." and "//.." are "/").
    static QString resolvedPath(const QString &path);

    // ".." followed by the folders and files, as the rows show them.
    QStringList rowNames() const;

    // Whether a folder is there (something that is no folder counts as none).
    static bool folderExists(const QString &path);

    // False when the folder can't be listed: missing (then `missing` too), or
    // there but not open to the user.
    bool readable = false;
    bool missing = false;
    // Absolute, with ".", ".." and doubled "/" resolved; no trailing "/" but at
    // the root. Set also when the folder can't be read: it is still the folder
    // the user is in.
    QString absolutePath;
    QStringList folders;
    QStringList files;
};
