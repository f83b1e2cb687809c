#include "entrytree.h"

#include <QSet>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace EntryTree {

namespace {

// Deeper than any tree a user makes; keeps a looping file system from
// exhausting the stack.
const int MaxDepth = 512;

qint64 mtimeOf(const struct stat &st)
{
    return qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

QByteArray readLink(const QByteArray &path)
{
    QByteArray target(4096, '\0');
    for (;;) {
        const ssize_t got = ::readlink(path.constData(), target.data(), size_t(target.size()));
        if (got < 0)
            return QByteArray();
        if (got < target.size())
            return target.left(got);
        target.resize(target.size() * 2);
    }
}

void scanInto(const QByteArray &root, const QByteArray &rel, Stamps *stamps, int depth)
{
    Stamp stamp;
    const QByteArray path = rel.isEmpty() ? root : root + '/' + rel;
    if (!stampOf(path, &stamp))
        return;
    stamps->insert(rel, stamp);
    if (!S_ISDIR(stamp.mode) || depth > MaxDepth)
        return;
    for (const QByteArray &name : names(path))
        scanInto(root, rel.isEmpty() ? name : rel + '/' + name, stamps, depth + 1);
}

bool sameTime(qint64 a, qint64 b, bool coarse)
{
    return coarse ? std::llabs(a - b) <= 2000000000LL : a == b;
}

// Whether the copy under target is the entry as it was scanned.
bool arrived(const QByteArray &copy, const QByteArray &original, const Stamp &before, bool coarse)
{
    Stamp now;
    if (!stampOf(copy, &now) || (now.mode & S_IFMT) != (before.mode & S_IFMT))
        return false;
    if (S_ISREG(before.mode))
        return now.size == before.size && sameTime(now.mtimeNs, before.mtimeNs, coarse);
    if (S_ISLNK(before.mode))
        return readLink(copy) == readLink(original);
    return true;
}

void removeArrivedAt(const QByteArray &source, const QByteArray &target, const QByteArray &rel, const Stamps &before,
                     bool coarse, QByteArrayList *stayed, int depth)
{
    const QByteArray path = rel.isEmpty() ? source : source + '/' + rel;
    const QByteArray copy = rel.isEmpty() ? target : target + '/' + rel;
    Stamp now;
    if (!stampOf(path, &now))
        return;
    const auto was = before.constFind(rel);
    // New since the scan, or another entry under the old name: never copied.
    if (was == before.constEnd() || was->ino != now.ino || was->dev != now.dev
        || (was->mode & S_IFMT) != (now.mode & S_IFMT)) {
        stayed->append(path);
        return;
    }
    if (S_ISDIR(now.mode)) {
        if (depth > MaxDepth) {
            stayed->append(path);
            return;
        }
        for (const QByteArray &name : names(path))
            removeArrivedAt(source, target, rel.isEmpty() ? name : rel + '/' + name, before, coarse, stayed, depth + 1);
        // A folder that still holds what stayed stays with it.
        ::rmdir(path.constData());
        return;
    }
    // Written to since the scan: the copy may lack the change.
    if (now.size != was->size || now.mtimeNs != was->mtimeNs || !arrived(copy, path, *was, coarse)) {
        stayed->append(path);
        return;
    }
    if (::unlink(path.constData()) != 0)
        stayed->append(path);
}

// A folder's entries with whether each is a folder (a link is not), from one
// reading; false when it can't be read whole.
bool entryKinds(const QByteArray &folder, QHash<QByteArray, bool> *kinds)
{
    DIR *dir = ::opendir(folder.constData());
    if (!dir)
        return false;
    for (;;) {
        errno = 0;
        const dirent *entry = ::readdir(dir);
        if (!entry)
            break;
        const QByteArray name(entry->d_name);
        if (name == "." || name == "..")
            continue;
        bool isFolder = entry->d_type == DT_DIR;
        if (entry->d_type == DT_UNKNOWN) {
            struct stat st;
            isFolder = ::lstat(join(folder, name).constData(), &st) == 0 && S_ISDIR(st.st_mode);
        }
        kinds->insert(name, isFolder);
    }
    const bool whole = errno == 0;
    ::closedir(dir);
    return whole;
}

// Whether merging the copy `from` into the folder `to` would leave nothing
// of the old folder's own: each of its entries meets one of the copy's, and
// each folder among them a folder that covers it in turn. The old entries'
// paths under `to` go to seen.
bool covers(const QByteArray &from, const QByteArray &to, const QByteArray &rel, QSet<QByteArray> *seen, int depth)
{
    QHash<QByteArray, bool> fresh;
    QHash<QByteArray, bool> old;
    if (depth > MaxDepth || !entryKinds(from, &fresh) || !entryKinds(to, &old))
        return false;
    for (auto it = old.cbegin(); it != old.cend(); ++it) {
        const auto match = fresh.constFind(it.key());
        if (match == fresh.cend())
            return false;
        const QByteArray path = rel.isEmpty() ? it.key() : rel + '/' + it.key();
        seen->insert(path);
        if (it.value() && (!match.value() || !covers(join(from, it.key()), join(to, it.key()), path, seen, depth + 1)))
            return false;
    }
    return true;
}

// Puts back into `to` what was made in the old folder, now `from`, after it
// was looked at and before the two swapped: nothing of a user's goes with the
// old entries. What the copy brings a name of its own for goes as it would
// have gone in a merge.
void putBackStrays(const QByteArray &from, const QByteArray &to, const QByteArray &rel, const QSet<QByteArray> &seen,
                   int depth)
{
    if (depth > MaxDepth)
        return;
    for (const QByteArray &name : names(rel.isEmpty() ? from : from + '/' + rel)) {
        const QByteArray path = rel.isEmpty() ? name : rel + '/' + name;
        struct stat st;
        if (!seen.contains(path)) {
            const QByteArray back = to + '/' + path;
            if (::lstat(back.constData(), &st) != 0)
                ::rename((from + '/' + path).constData(), back.constData());
        } else if (::lstat((from + '/' + path).constData(), &st) == 0 && S_ISDIR(st.st_mode)) {
            putBackStrays(from, to, path, seen, depth + 1);
        }
    }
}

// A copy's folder that covers the old one takes its place in one step, the
// two swapping names, instead of one swap per file: the result is the merge's,
// and the old folder is left whole in from's tree.
bool swapWhole(const QByteArray &from, const QByteArray &to)
{
    QSet<QByteArray> seen;
    if (!covers(from, to, QByteArray(), &seen, 0)
        || ::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_EXCHANGE) != 0)
        return false;
    putBackStrays(from, to, QByteArray(), seen, 0);
    return true;
}

}

QByteArray join(const QByteArray &folder, const QByteArray &name)
{
    return folder == "/" ? '/' + name : folder + '/' + name;
}

QByteArrayList names(const QByteArray &folder)
{
    QByteArrayList found;
    DIR *dir = ::opendir(folder.constData());
    if (!dir)
        return found;
    while (const dirent *entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name != "." && name != "..")
            found << name;
    }
    ::closedir(dir);
    std::sort(found.begin(), found.end());
    return found;
}

void remove(const QByteArray &path)
{
    struct stat st;
    if (::lstat(path.constData(), &st) != 0)
        return;
    if (!S_ISDIR(st.st_mode)) {
        ::unlink(path.constData());
        return;
    }
    // A copied read-only folder must be opened up before it can be emptied.
    ::chmod(path.constData(), (st.st_mode & 07777) | 0700);
    for (const QByteArray &name : names(path))
        remove(join(path, name));
    ::rmdir(path.constData());
}

bool stampOf(const QByteArray &path, Stamp *stamp)
{
    struct stat st;
    if (::lstat(path.constData(), &st) != 0)
        return false;
    stamp->mode = st.st_mode;
    stamp->dev = st.st_dev;
    stamp->ino = st.st_ino;
    stamp->size = st.st_size;
    stamp->mtimeNs = mtimeOf(st);
    return true;
}

Stamps scan(const QByteArray &root)
{
    Stamps stamps;
    scanInto(root, QByteArray(), &stamps, 0);
    return stamps;
}

void place(const QByteArray &from, const QByteArray &to, Leftovers leftovers, FolderAttributes attributes,
           const std::function<QByteArray(const QByteArray &)> &backupFor, Placed *placed)
{
    struct stat f;
    struct stat t;
    if (::lstat(from.constData(), &f) != 0)
        return;
    const auto leave = [&] {
        if (leftovers == Leftovers::Remove)
            remove(from);
    };
    if (::lstat(to.constData(), &t) != 0) {
        if (::rename(from.constData(), to.constData()) != 0) {
            placed->missed << to;
            leave();
        }
        return;
    }
    if (S_ISDIR(f.st_mode) && S_ISDIR(t.st_mode)) {
        if (leftovers == Leftovers::Remove && attributes == FolderAttributes::Copy && swapWhole(from, to)) {
            placed->replaced << to;
            return;
        }
        for (const QByteArray &name : names(from))
            place(join(from, name), join(to, name), leftovers, attributes, backupFor, placed);
        if (attributes == FolderAttributes::Copy) {
            // After the entries, whose arrival changed the folder's times.
            ::chmod(to.constData(), f.st_mode & 07777);
            const struct timespec times[2] = {f.st_atim, f.st_mtim};
            ::utimensat(AT_FDCWD, to.constData(), times, AT_SYMLINK_NOFOLLOW);
        }
        ::rmdir(from.constData());
        return;
    }
    if (S_ISDIR(t.st_mode)) {
        // A file does not take the place of a folder, as cp and mv refuse it.
        placed->kept << to;
        leave();
        return;
    }
    // A copy's entry and the old one swap names in one step where the file
    // system can: the old one then stands where the new one was, in the
    // copy's tree, which the caller removes once everything is placed.
    // Unlike a rename over it, the swap makes no file system write the new
    // file out at once, and it takes a folder's place of a link as well.
    if (leftovers == Leftovers::Remove
        && ::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_EXCHANGE) == 0) {
        placed->replaced << to;
        return;
    }
    if (!S_ISDIR(f.st_mode)) {
        // One rename: the name holds the old entry or the new, whole, at every moment.
        if (::rename(from.constData(), to.constData()) == 0) {
            placed->replaced << to;
        } else {
            placed->kept << to;
            leave();
        }
        return;
    }
    // A folder where a link or file stands: the old one steps aside under a
    // name noted for a stopped paste, and goes once the folder is in place.
    const QByteArray aside = backupFor(to);
    if (aside.isEmpty() || ::rename(to.constData(), aside.constData()) != 0) {
        placed->kept << to;
        leave();
        return;
    }
    if (::rename(from.constData(), to.constData()) != 0) {
        ::rename(aside.constData(), to.constData());
        placed->kept << to;
        leave();
        return;
    }
    remove(aside);
    placed->replaced << to;
}

void removeArrived(const QByteArray &source, const QByteArray &target, const Stamps &before, Times times,
                   QByteArrayList *stayed)
{
    removeArrivedAt(source, target, QByteArray(), before, times == Times::Coarse, stayed, 0);
}

}
