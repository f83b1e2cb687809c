#include "pastechecks.h"

#include "backgroundremoval.h"
#include "filenamebytes.h"
#include "mediumtraits.h"
#include "shellcommands.h"

#include <QSet>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

// How often the checks look again whether a paste before has removed its old entries.
const useconds_t RemovalPollUs = 10000;

QByteArray joined(const QByteArray &folder, const QByteArray &name)
{
    return ShellCommands::joinBytesInFolder(folder, name, ShellCommands::AtRoot::OneSlash);
}

QByteArray canonical(const QByteArray &path)
{
    char *resolved = ::realpath(path.constData(), nullptr);
    if (!resolved)
        return QByteArray();
    const QByteArray result(resolved);
    std::free(resolved);
    return result;
}

bool sameEntry(const struct stat &a, const struct stat &b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Whether the folder at st is the canonical path or one of the folders above
// it. Compared by device and inode, so a bind mount of the folder is caught
// as surely as a link to it.
bool isAtOrAbove(const struct stat &folder, const QByteArray &canonicalPath)
{
    QByteArray path = canonicalPath;
    for (;;) {
        struct stat st;
        if (::stat(path.constData(), &st) == 0 && sameEntry(st, folder))
            return true;
        if (path == "/" || path.isEmpty())
            return false;
        const qsizetype slash = path.lastIndexOf('/');
        path = slash <= 0 ? QByteArray("/") : path.left(slash);
    }
}

qint64 roundedUp(qint64 size, qint64 unit)
{
    return unit <= 1 ? size : (size + unit - 1) / unit * unit;
}

// Notes the name as the medium compares it; false when a name of the folder
// already compared equal.
bool noteFolded(QSet<QString> *folded, const char *name)
{
    const QString key = QString::fromUtf8(name).toCaseFolded();
    if (folded->contains(key))
        return false;
    folded->insert(key);
    return true;
}

struct Walk {
    const MediumTraits &medium;
    qint64 unit;
    const std::atomic<bool> *cancel;
    PasteChecks::Verdict &verdict;
    PasteChecks::Entry *entry = nullptr;

    bool stopped() const { return cancel && cancel->load(std::memory_order_relaxed); }

    void refuse(const QByteArray &rel, PasteChecks::Unfit why)
    {
        entry->unfit = true;
        ++verdict.unfitCount;
        if (verdict.unfit.size() < PasteChecks::MaxUnfitListed)
            verdict.unfit.append({rel, why});
    }

    // One entry at name in the folder dirFd, shown as rel.
    void visit(int dirFd, const char *name, const QByteArray &rel, int depth)
    {
        if (stopped())
            return;
        struct stat st;
        if (::fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
            return;
        if (!medium.takesName(rel.mid(rel.lastIndexOf('/') + 1)))
            refuse(rel, PasteChecks::Unfit::Name);
        if (S_ISLNK(st.st_mode)) {
            entry->files += 1;
            if (!medium.holdsSymlinks())
                refuse(rel, PasteChecks::Unfit::Link);
            return;
        }
        if (!S_ISDIR(st.st_mode)) {
            entry->files += 1;
            if (S_ISREG(st.st_mode)) {
                entry->bytes += qint64(st.st_size);
                entry->allocated += roundedUp(qint64(st.st_size), unit);
                const std::optional<qint64> largest = medium.largestFile();
                if (largest && qint64(st.st_size) > *largest)
                    refuse(rel, PasteChecks::Unfit::TooLarge);
            }
            return;
        }
        entry->allocated += unit;
        if (depth > 256)
            return;
        const int fd = ::openat(dirFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            return;
        DIR *dir = ::fdopendir(fd);
        if (!dir) {
            ::close(fd);
            return;
        }
        QSet<QString> folded;
        while (const dirent *inner = ::readdir(dir)) {
            if (stopped())
                break;
            if (std::strcmp(inner->d_name, ".") == 0 || std::strcmp(inner->d_name, "..") == 0)
                continue;
            const QByteArray innerRel = rel + '/' + inner->d_name;
            if (medium.namesIgnoreCase() && !noteFolded(&folded, inner->d_name))
                refuse(innerRel, PasteChecks::Unfit::Twin);
            visit(fd, inner->d_name, innerRel, depth + 1);
        }
        ::closedir(dir);
    }
};

}

QStringList PasteChecks::Verdict::fitNames() const
{
    QStringList names;
    for (const Entry &entry : entries)
        if (!entry.unfit)
            names << entry.name;
    return names;
}

qint64 PasteChecks::Verdict::neededBytes() const
{
    // Every byte counts, replaced entries included: the old entry stays until
    // its replacement is whole, so both take room while the paste runs.
    qint64 needed = 0;
    for (const Entry &entry : entries)
        if (!entry.unfit)
            needed += entry.allocated;
    return needed;
}

bool PasteChecks::Verdict::lacksRoom() const
{
    return spaceNeeded && freeBytes && neededBytes() > *freeBytes;
}

PasteChecks::Verdict PasteChecks::check(Kind kind, const QString &sourceFolder, const QStringList &names,
                                        const QString &destination, const std::atomic<bool> *cancel)
{
    Verdict verdict;
    const QByteArray folder = Handset::encodeFileName(sourceFolder);
    const QByteArray target = Handset::encodeFileName(destination);
    const QByteArray canonicalTarget = canonical(target);

    struct stat folderStat;
    struct stat targetStat;
    const bool folderKnown = ::stat(folder.constData(), &folderStat) == 0;
    const bool targetKnown = !canonicalTarget.isEmpty() && ::stat(canonicalTarget.constData(), &targetStat) == 0;

    for (const QString &name : names) {
        if (!ShellCommands::isEntryName(name))
            continue;
        Entry entry;
        entry.name = name;
        struct stat st;
        const QByteArray path = joined(folder, Handset::encodeFileName(name));
        entry.exists = ::lstat(path.constData(), &st) == 0;
        if (entry.exists && targetKnown && verdict.refusal == Refusal::None) {
            if (folderKnown && sameEntry(folderStat, targetStat)) {
                verdict.refusal = Refusal::OntoItself;
                verdict.refusedName = name;
            } else if (S_ISDIR(st.st_mode) && isAtOrAbove(st, canonicalTarget)) {
                // A link to a folder is copied as a link, so only a real folder can hold the destination.
                verdict.refusal = Refusal::IntoItself;
                verdict.refusedName = name;
            }
        }
        verdict.entries.append(entry);
    }
    if (verdict.refusal != Refusal::None || !targetKnown)
        return verdict;

    const MediumTraits medium = MediumTraits::of(canonicalTarget);
    // A move within one mount is a rename: it writes nothing, and what it
    // renames is on this medium already.
    const bool renames = kind == Kind::Move && folderKnown && MediumTraits::sameMount(folder, canonicalTarget);
    verdict.spaceNeeded = !renames;
    if (renames)
        return verdict;

    // The old entries of a paste before may still be on their way out: the
    // room they take is free once they are gone, which the paste waits for.
    while (!BackgroundRemoval::isIdle()) {
        if (cancel && cancel->load(std::memory_order_relaxed)) {
            verdict.cancelled = true;
            return verdict;
        }
        ::usleep(RemovalPollUs);
    }
    struct statvfs fs {};
    qint64 unit = 1;
    if (::statvfs(canonicalTarget.constData(), &fs) == 0) {
        unit = qint64(fs.f_frsize ? fs.f_frsize : fs.f_bsize);
        if (fs.f_blocks > 0)
            verdict.freeBytes = qint64(fs.f_bavail) * qint64(fs.f_frsize ? fs.f_frsize : fs.f_bsize);
    }

    Walk walk{medium, unit, cancel, verdict};
    QSet<QString> folded;
    for (Entry &entry : verdict.entries) {
        if (!entry.exists)
            continue;
        walk.entry = &entry;
        const QByteArray name = Handset::encodeFileName(entry.name);
        if (medium.namesIgnoreCase() && !noteFolded(&folded, name.constData()))
            walk.refuse(name, Unfit::Twin);
        walk.visit(AT_FDCWD, joined(folder, name).constData(), name, 0);
        if (walk.stopped()) {
            verdict.cancelled = true;
            break;
        }
    }
    return verdict;
}

QByteArray PasteChecks::caseClash(const QByteArray &folder, const QByteArray &name)
{
    if (!MediumTraits::of(folder).namesIgnoreCase())
        return QByteArray();
    const QString wanted = QString::fromUtf8(name);
    QByteArray found;
    DIR *dir = ::opendir(folder.constData());
    if (!dir)
        return found;
    while (const dirent *entry = ::readdir(dir)) {
        const QByteArray other(entry->d_name);
        if (other != name && other != "." && other != ".."
            && QString::fromUtf8(other).compare(wanted, Qt::CaseInsensitive) == 0) {
            found = other;
            break;
        }
    }
    ::closedir(dir);
    return found;
}

QString PasteChecks::readableSize(qint64 bytes, const QLocale &locale)
{
    // One decimal only where it tells something: "1.5 GB", but "30 MB".
    qint64 unit = 1;
    while (unit < (Q_INT64_C(1) << 50) && bytes >= unit * 1024)
        unit *= 1024;
    const int precision = unit > 1 && bytes < unit * 10 ? 1 : 0;
    return locale.formattedDataSize(bytes, precision, QLocale::DataSizeTraditionalFormat);
}
