#pragma once

#include <QByteArray>
#include <QByteArrayList>
#include <QHash>

#include <functional>

#include <sys/types.h>

// What a paste does to whole trees of entries, by their bytes and never
// through a link: remove a half-made copy, put a finished one in place entry
// by entry with renames, and take from a moved source only what arrived.
namespace EntryTree {

QByteArray join(const QByteArray &folder, const QByteArray &name);
// The names in a folder, sorted, without "." and "..".
QByteArrayList names(const QByteArray &folder);
// Removes the entry and everything in it, without following a link.
void remove(const QByteArray &path);

// How an entry looked, to tell later whether it changed.
struct Stamp {
    mode_t mode = 0;
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    qint64 mtimeNs = 0;
};
bool stampOf(const QByteArray &path, Stamp *stamp);
// Every entry under root (root itself as ""), by its path relative to root.
using Stamps = QHash<QByteArray, Stamp>;
Stamps scan(const QByteArray &root);

// What putting entries in place did, as paths under the destination.
struct Placed {
    QByteArrayList replaced;  // an old entry gave its name to the new one
    QByteArrayList kept;      // an old entry kept as it was: the new one could not take its name
    QByteArrayList missed;    // a new entry that could not take a free name
};

enum class Leftovers { Remove, Keep };
// Whether a folder merged into gets the mode and times of the one merged in.
enum class FolderAttributes { Copy, Leave };
// Puts `from` in place as `to`: renamed there when `to` is free or holds no
// folder (a link or file there is replaced as itself, in one step), merged
// entry by entry when both are folders. backupFor(path) names a free place
// beside path (noted where a stopped paste is put right) for an old entry
// that must step aside, a link where a folder comes. What can't be placed
// is removed or kept where it is, as leftovers says; with Remove, an old
// entry that swapped names with its new one is left in from's tree, for the
// caller to remove with it. A copy gives a merged folder the mode and times
// of the one merged into it (attributes). Both must lie on one file system.
void place(const QByteArray &from, const QByteArray &to, Leftovers leftovers, FolderAttributes attributes,
           const std::function<QByteArray(const QByteArray &)> &backupFor, Placed *placed);

// After a move's copy: removes from source each entry of before (its scan
// taken before the copy) that is unchanged since (same inode, size and
// modification time) and whose counterpart under target arrived (same kind,
// size and time; within two seconds where the target keeps coarse times).
// Folders go once empty. What stays is listed in stayed (paths under source).
// How exactly the target keeps modification times: to the nanosecond, or to
// FAT's two seconds.
enum class Times { Exact, Coarse };
void removeArrived(const QByteArray &source, const QByteArray &target, const Stamps &before, Times times,
                   QByteArrayList *stayed);

}
