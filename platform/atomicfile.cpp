#include "atomicfile.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Handset {

namespace {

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

void syncFolder(const QByteArray &target, bool &ok)
{
    const qsizetype slash = target.lastIndexOf('/');
    const QByteArray dir = slash > 0 ? target.left(slash) : QByteArray("/");
    const int fd = ::open(dir.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    // Some file systems cannot sync a folder (EINVAL); the rename is done
    // then, and only a real I/O error makes the write a failure.
    if (::fsync(fd) != 0 && errno == EIO)
        ok = false;
    ::close(fd);
}

}

ReadResult readWholeFile(const QString &path, QByteArray &data)
{
    data.clear();
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT || errno == ENOTDIR ? ReadResult::Missing : ReadResult::Failed;
    struct stat st;
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        ::close(fd);
        return ReadResult::Failed;
    }
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n == 0)
            break;
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            ::close(fd);
            data.clear();
            return ReadResult::Failed;
        }
        data.append(buffer, n);
    }
    ::close(fd);
    return ReadResult::Read;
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

bool replaceFileAtomically(const QString &path, const QByteArray &data)
{
    const QString resolved = resolvedFilePath(path);
    if (resolved.isEmpty())
        return false;
    const QByteArray target = QFile::encodeName(resolved);

    struct stat old;
    const bool hadFile = ::stat(target.constData(), &old) == 0;
    if (hadFile && !S_ISREG(old.st_mode))
        return false;

    QByteArray tempName;
    const int fd = createTemporary(target, tempName);
    if (fd < 0)
        return false;

    bool ok = true;
    if (hadFile) {
        // Another user's file written by root stays theirs; otherwise this
        // fails harmlessly and the file becomes ours, as any rewrite would.
        [[maybe_unused]] const int owned = ::fchown(fd, old.st_uid, old.st_gid);
        ok = ::fchmod(fd, old.st_mode & 07777) == 0;
    }
    ok = ok && writeAll(fd, data);
    ok = ok && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    ok = ok && ::rename(tempName.constData(), target.constData()) == 0;
    if (!ok) {
        ::unlink(tempName.constData());
        return false;
    }
    syncFolder(target, ok);
    return ok;
}

}
