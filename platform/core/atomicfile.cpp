#include "atomicfile.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Handset {

bool writeAll(int fd, const QByteArray &data)
{
    const char *p = data.constData();
    qsizetype left = data.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, size_t(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        p += n;
        left -= n;
    }
    return true;
}

namespace {

// Opens a new file beside the target. The name starts with "." so that
// listings skip it; O_EXCL makes sure no other file is taken over.
int createTemporary(const QByteArray &target, QByteArray &tempName)
{
    const qsizetype slash = target.lastIndexOf('/');
    const QByteArray dir = target.left(slash + 1);
    const QByteArray base = target.mid(slash + 1);
    for (int attempt = 0; attempt < 100; ++attempt) {
        tempName = dir + '.' + base + ".tmp-" + QByteArray::number(quint32(::getpid())) + '-'
                   + QByteArray::number(QRandomGenerator::global()->generate(), 36);
        const int fd = ::open(tempName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

// A writer killed between creating its temporary and the rename leaves the
// temporary behind, and every such kill would add one. The name carries the
// writer's process id: a temporary of exactly our pattern whose process is
// gone can never be renamed by anyone, so it is removed. One whose process
// lives (or may live: another user's) is left alone.
void removeStaleTemporaries(const QByteArray &target)
{
    const qsizetype slash = target.lastIndexOf('/');
    const QByteArray dir = slash > 0 ? target.left(slash) : QByteArray("/");
    const QByteArray prefix = '.' + target.mid(slash + 1) + ".tmp-";
    DIR *folder = ::opendir(dir.constData());
    if (!folder)
        return;
    while (const dirent *entry = ::readdir(folder)) {
        const QByteArray name(entry->d_name);
        if (!name.startsWith(prefix))
            continue;
        // "<pid>-<random>": decimal digits, a dash, digits and lowercase letters.
        const qsizetype dash = name.indexOf('-', prefix.size());
        if (dash <= prefix.size() || dash - prefix.size() > 9 || dash + 1 >= name.size())
            continue;
        bool exact = true;
        for (qsizetype i = prefix.size(); i < name.size() && exact; ++i) {
            const char c = name.at(i);
            exact = (c >= '0' && c <= '9') || (i > dash && c >= 'a' && c <= 'z') || i == dash;
        }
        const pid_t pid = pid_t(name.mid(prefix.size(), dash - prefix.size()).toInt());
        if (!exact || pid <= 0 || pid == ::getpid() || ::kill(pid, 0) == 0 || errno != ESRCH)
            continue;
        struct stat st;
        if (::fstatat(::dirfd(folder), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode))
            ::unlinkat(::dirfd(folder), entry->d_name, 0);
    }
    ::closedir(folder);
}

void syncFolder(const QByteArray &target, WriteResult &result)
{
    const qsizetype slash = target.lastIndexOf('/');
    const QByteArray dir = slash > 0 ? target.left(slash) : QByteArray("/");
    const int fd = ::open(dir.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    // Some file systems cannot sync a folder (EINVAL); the rename is done
    // then, and only a real I/O error makes the write a failure.
    if (::fsync(fd) != 0 && errno == EIO)
        result = WriteResult::Failed;
    ::close(fd);
}

}

ReadResult readWholeFile(const QString &path, QByteArray &data)
{
    return readWholeFile(QFile::encodeName(path), data);
}

ReadResult readWholeFile(const QByteArray &name, QByteArray &data)
{
    data.clear();
    // Judged before opening, so that a FIFO, socket or device is never opened
    // at all; judged again on what was opened, in case the name changed.
    struct stat st;
    if (::stat(name.constData(), &st) != 0)
        return errno == ENOENT || errno == ENOTDIR ? ReadResult::Missing : ReadResult::Failed;
    if (!S_ISREG(st.st_mode))
        return ReadResult::NotRegular;
    if (st.st_size > MaxReadableFileSize)
        return ReadResult::TooLarge;
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT || errno == ENOTDIR ? ReadResult::Missing : ReadResult::Failed;
    ReadResult result = ReadResult::Read;
    if (::fstat(fd, &st) != 0)
        result = ReadResult::Failed;
    else if (!S_ISREG(st.st_mode))
        result = ReadResult::NotRegular;
    else if (st.st_size > MaxReadableFileSize)
        result = ReadResult::TooLarge;
    if (result == ReadResult::Read)
        data.reserve(qsizetype(st.st_size));
    char buffer[65536];
    while (result == ReadResult::Read) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n == 0)
            break;
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            result = ReadResult::Failed;
        else if (data.size() + n > MaxReadableFileSize) // grew while we read
            result = ReadResult::TooLarge;
        else
            data.append(buffer, n);
    }
    ::close(fd);
    if (result != ReadResult::Read)
        data.clear();
    return result;
}

bool isRegularFile(const QString &path, qint64 maxSize)
{
    struct stat st;
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= maxSize;
}

const char *readFailureReason(ReadResult result)
{
    switch (result) {
    case ReadResult::Read:
    case ReadResult::Missing:
        return "";
    case ReadResult::Failed:
        return "cannot be read";
    case ReadResult::NotRegular:
        return "not a regular file";
    case ReadResult::TooLarge:
        return "larger than the 4 MiB a file of this kind may hold";
    }
    return "";
}

QString resolvedFilePath(const QString &path)
{
    QString current = QFileInfo(path).absoluteFilePath();
    // The kernel gives up after 40 links; so do we.
    for (int depth = 0; depth < 40; ++depth) {
        const QFileInfo info(current);
        if (!info.isSymLink())
            return current;
        current = info.symLinkTarget();
        if (current.isEmpty())
            return QString();
    }
    return QString();
}

WriteResult replaceFileAtomically(const QString &path, const QByteArray &data)
{
    const QString resolved = resolvedFilePath(path);
    if (resolved.isEmpty())
        return WriteResult::NotRegularFile;
    const QByteArray target = QFile::encodeName(resolved);

    struct stat old;
    const bool hadFile = ::stat(target.constData(), &old) == 0;
    if (hadFile && !S_ISREG(old.st_mode))
        return WriteResult::NotRegularFile;
    // The folder lets us rename over the file, but the file's own mode says
    // whether it may change, as for any other way of writing it. Root passes
    // every access check, so a file nobody may write is refused explicitly.
    if (hadFile && (old.st_mode & 0222) == 0)
        return WriteResult::ReadOnlyFile;
    if (hadFile && ::faccessat(AT_FDCWD, target.constData(), W_OK, AT_EACCESS) != 0)
        return errno == EROFS ? WriteResult::ReadOnlyFolder : WriteResult::ReadOnlyFile;

    // First, so that a medium filled by leftovers has room again.
    removeStaleTemporaries(target);

    QByteArray tempName;
    const int fd = createTemporary(target, tempName);
    if (fd < 0)
        return WriteResult::fromErrno(errno);

    WriteResult result;
    const auto step = [&](bool done) {
        if (!done && result.ok())
            result = WriteResult::fromErrno(errno);
    };
    if (hadFile) {
        // Another user's file written by root stays theirs; otherwise this
        // fails harmlessly and the file becomes ours, as any rewrite would.
        [[maybe_unused]] const int owned = ::fchown(fd, old.st_uid, old.st_gid);
        step(::fchmod(fd, old.st_mode & 07777) == 0);
    }
    if (result.ok())
        step(writeAll(fd, data));
    if (result.ok())
        step(::fsync(fd) == 0);
    step(::close(fd) == 0);
    if (result.ok())
        step(::rename(tempName.constData(), target.constData()) == 0);
    if (!result.ok()) {
        ::unlink(tempName.constData());
        return result;
    }
    syncFolder(target, result);
    return result;
}

}
