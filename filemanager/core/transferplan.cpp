#include "transferplan.h"

#include "filenamebytes.h"
#include "pastechecks.h"
#include "shellcommands.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

QByteArray joined(const QByteArray &folder, const QByteArray &name)
{
    return ShellCommands::joinBytesInFolder(folder, name, ShellCommands::AtRoot::OneSlash);
}

QByteArray parentOf(const QByteArray &path)
{
    const qsizetype slash = path.lastIndexOf('/');
    return slash <= 0 ? QByteArray("/") : path.left(slash);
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

// Whether both folders lie on one mount, where mv is a single rename. The
// mount is told by its id where the kernel gives one, since two bind mounts
// of one file system share st_dev but still can't rename between them.
bool sameMount(const QByteArray &a, const QByteArray &b)
{
    struct statx first;
    struct statx second;
    if (::statx(AT_FDCWD, a.constData(), 0, STATX_INO | STATX_MNT_ID, &first) != 0
        || ::statx(AT_FDCWD, b.constData(), 0, STATX_INO | STATX_MNT_ID, &second) != 0)
        return false;
    if (first.stx_dev_major != second.stx_dev_major || first.stx_dev_minor != second.stx_dev_minor)
        return false;
    if ((first.stx_mask & STATX_MNT_ID) && (second.stx_mask & STATX_MNT_ID))
        return first.stx_mnt_id == second.stx_mnt_id;
    return true;
}

// Removes the entry and everything in it without following a link. Only
// used on what a failed command created itself.
void removeTree(const QByteArray &path)
{
    struct stat st;
    if (::lstat(path.constData(), &st) != 0)
        return;
    if (S_ISDIR(st.st_mode)) {
        // A copied read-only folder must be opened up before it can be emptied.
        ::chmod(path.constData(), (st.st_mode & 07777) | 0700);
        if (DIR *dir = ::opendir(path.constData())) {
            while (const dirent *entry = ::readdir(dir)) {
                const QByteArray name(entry->d_name);
                if (name != "." && name != "..")
                    removeTree(joined(path, name));
            }
            ::closedir(dir);
        }
        ::rmdir(path.constData());
    } else {
        ::unlink(path.constData());
    }
}

// The entries under source that did not arrive whole under target: missing,
// of another kind, a file of another size or a link to elsewhere.
void collectIncomplete(const QByteArray &source, const QByteArray &target, QByteArrayList *incomplete, int depth = 0)
{
    DIR *dir = ::opendir(source.constData());
    if (!dir || depth > 512) {
        if (dir)
            ::closedir(dir);
        return;
    }
    QByteArrayList names;
    while (const dirent *entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name != "." && name != "..")
            names << name;
    }
    ::closedir(dir);
    std::sort(names.begin(), names.end());
    for (const QByteArray &name : names) {
        const QByteArray from = joined(source, name);
        const QByteArray to = joined(target, name);
        struct stat s;
        struct stat t;
        if (::lstat(from.constData(), &s) != 0)
            continue;
        if (::lstat(to.constData(), &t) != 0 || (s.st_mode & S_IFMT) != (t.st_mode & S_IFMT)) {
            incomplete->append(to);
            continue;
        }
        if (S_ISDIR(s.st_mode))
            collectIncomplete(from, to, incomplete, depth + 1);
        else if ((S_ISREG(s.st_mode) && s.st_size != t.st_size) || (S_ISLNK(s.st_mode) && readLink(from) != readLink(to)))
            incomplete->append(to);
    }
}

// Whether target is a whole copy of source, as far as kinds, sizes and link
// targets tell.
bool arrivedWhole(const QByteArray &source, const QByteArray &target)
{
    struct stat s;
    struct stat t;
    if (::lstat(source.constData(), &s) != 0 || ::lstat(target.constData(), &t) != 0
        || (s.st_mode & S_IFMT) != (t.st_mode & S_IFMT))
        return false;
    if (S_ISREG(s.st_mode))
        return s.st_size == t.st_size;
    if (S_ISLNK(s.st_mode))
        return readLink(source) == readLink(target);
    if (!S_ISDIR(s.st_mode))
        return true;
    QByteArrayList incomplete;
    collectIncomplete(source, target, &incomplete);
    return incomplete.isEmpty();
}

}

TransferPlan::TransferPlan(Kind kind, const QString &source, const QString &destinationFolder)
    : m_kind(kind)
    , m_source(Handset::encodeFileName(source))
    , m_destinationFolder(Handset::encodeFileName(destinationFolder))
{
    QByteArray name = m_source;
    while (name.size() > 1 && name.endsWith('/'))
        name.chop(1);
    name = name.mid(name.lastIndexOf('/') + 1);
    m_destination = joined(m_destinationFolder, name);

    struct stat st;
    if (::lstat(m_destination.constData(), &st) == 0) {
        m_dev = st.st_dev;
        m_ino = st.st_ino;
        if (S_ISLNK(st.st_mode)) {
            m_before = Before::Link;
            m_linkTarget = readLink(m_destination);
        } else {
            m_before = S_ISDIR(st.st_mode) ? Before::Folder : Before::Other;
        }
    }
    // Onto a folder of the same name mv refuses before it changes anything,
    // between mounts as on one; that refusal stays.
    m_acrossMounts = kind == Kind::Move && m_before != Before::Folder
        && !sameMount(parentOf(m_source), m_destinationFolder);
}

QByteArray TransferPlan::command() const
{
    // A link under the name is replaced as a link: removed first (rm -f never
    // removes a folder), so that neither cp nor mv can write into its target.
    QByteArray prefix;
    if (m_before == Before::Link)
        prefix = ShellCommands::removeLinkCommand(m_destination) + " && ";
    if (m_kind == Kind::Copy)
        return prefix + ShellCommands::copyBytesCommand(m_source, m_destinationFolder);
    if (!m_acrossMounts)
        return prefix + ShellCommands::moveBytesCommand(m_source, m_destinationFolder);
    // Exit code 1: the copy failed and the source is whole; 2: the copy is
    // whole but the source could not all be removed.
    return prefix + ShellCommands::copyBytesCommand(m_source, m_destinationFolder) + " || exit 1; "
        + ShellCommands::removeBytesCommand(m_source) + " || exit 2";
}

TransferPlan::Report TransferPlan::afterCommand(int waitStatus) const
{
    Report report;
    const bool exited = waitStatus != -1 && WIFEXITED(waitStatus);
    if (exited && WEXITSTATUS(waitStatus) == 0)
        return report;

    // Whether what now stands under the name is the failed command's own and
    // half made. A move within one mount is a single rename: it leaves
    // nothing half made. Between mounts only exit code 1 says the source is
    // still whole; after any other end the copy may be the only whole one.
    bool undo = m_kind == Kind::Copy;
    if (m_acrossMounts) {
        const int code = exited ? WEXITSTATUS(waitStatus) : -1;
        undo = code == 1;
        if (code == 2)
            report.sourceLeft << m_source;
        // Stopped by a signal (Cancel, say): the source is removed only once
        // the copy is whole, so a copy that is not whole proves the source
        // still is, and the copy goes; a whole copy stays.
        if (code == -1 || code >= 128) {
            struct stat st;
            const bool sourceThere = ::lstat(m_source.constData(), &st) == 0;
            undo = sourceThere && !arrivedWhole(m_source, m_destination);
            if (sourceThere && !undo)
                report.sourceLeft << m_source;
        }
    }

    struct stat now;
    const bool exists = ::lstat(m_destination.constData(), &now) == 0;
    const bool same = exists && now.st_dev == m_dev && now.st_ino == m_ino;
    if (m_before == Before::Folder) {
        if (same && S_ISDIR(now.st_mode) && m_kind == Kind::Copy)
            collectIncomplete(m_source, m_destination, &report.incomplete);
        return report;
    }
    if (exists && !same) {
        if (undo) {
            removeTree(m_destination);
            report.removed << m_destination;
        } else if (m_acrossMounts && report.sourceLeft.isEmpty()) {
            report.incomplete << m_destination;
        }
    }
    if (m_before == Before::Link && ::lstat(m_destination.constData(), &now) != 0 && errno == ENOENT
        && ::symlink(m_linkTarget.constData(), m_destination.constData()) == 0)
        report.restored << m_destination;
    return report;
}

QStringList TransferPlan::existingNames(const QString &folder, const QStringList &names)
{
    QStringList existing;
    const QByteArray base = Handset::encodeFileName(folder);
    for (const QString &name : names) {
        if (!ShellCommands::isEntryName(name))
            continue;
        struct stat st;
        const QByteArray bytes = Handset::encodeFileName(name);
        if (::lstat(joined(base, bytes).constData(), &st) == 0 || !PasteChecks::caseClash(base, bytes).isEmpty())
            existing << name;
    }
    return existing;
}
