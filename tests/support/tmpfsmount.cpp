/*
 * Mounts a tmpfs through direct mount(2) calls, each failure kept as errno's text, and separately
 * fills a file system by writing one file until a write fails.
 */
#include "tmpfsmount.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

namespace TestSupport {

TmpfsMount::TmpfsMount(const QString &folder, const QByteArray &options)
    : m_point(QFile::encodeName(folder))
    , m_options(options)
{
    if (::mount("tmpfs", m_point.constData(), "tmpfs", MS_NOSUID | MS_NODEV, options.constData()) == 0)
        m_mounted = true;
    else
        m_error = QString::fromLocal8Bit(std::strerror(errno));
}

TmpfsMount::~TmpfsMount()
{
    // Detached, so that a file a failed test left open cannot keep it mounted.
    if (m_mounted)
        ::umount2(m_point.constData(), MNT_DETACH);
}

bool TmpfsMount::remountReadOnly()
{
    if (!m_mounted)
        return false;
    // A remount replaces the mount flags, so nosuid and nodev are given again; leaving them out
    // would drop them.
    if (::mount("tmpfs", m_point.constData(), "tmpfs", MS_REMOUNT | MS_RDONLY | MS_NOSUID | MS_NODEV,
                m_options.constData()) == 0)
        return true;
    m_error = QString::fromLocal8Bit(std::strerror(errno));
    return false;
}

bool fillUp(const QString &file)
{
    const int fd = ::open(QFile::encodeName(file).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    const QByteArray block(4096, 'f');
    // A short write still counts as progress; the loop ends once a write stores nothing.
    while (::write(fd, block.constData(), size_t(block.size())) > 0) {
    }
    // The last partial block, byte by byte.
    while (::write(fd, block.constData(), 1) > 0) {
    }
    // Read before close(), which may change errno; another failure, such as an I/O error, gives
    // false.
    const bool full = errno == ENOSPC;
    ::close(fd);
    return full;
}

}
