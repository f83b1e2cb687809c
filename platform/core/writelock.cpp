#include "writelock.h"

#include <QElapsedTimer>
#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Handset {

QByteArray WriteLock::lockFileName(const QByteArray &target)
{
    const qsizetype slash = target.lastIndexOf('/');
    return target.left(slash + 1) + '.' + target.mid(slash + 1) + ".lock";
}

WriteLock::WriteLock(const QString &target, int timeoutMs)
    : m_lockFile(lockFileName(QFile::encodeName(target)))
{
    QElapsedTimer waited;
    waited.start();
    int pauseMs = 1;
    for (;;) {
        // Never through a link, and never a FIFO or device that could block
        // or be something other than a lock.
        const int fd = ::open(m_lockFile.constData(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
        if (fd < 0) {
            m_failure = WriteResult::fromErrno(errno);
            return;
        }
        struct stat held;
        if (::fstat(fd, &held) != 0 || !S_ISREG(held.st_mode)) {
            m_failure = WriteResult::NotRegularFile;
            ::close(fd);
            return;
        }
        bool locked = false;
        for (;;) {
            if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
                locked = true;
                break;
            }
            if (errno != EWOULDBLOCK && errno != EINTR) {
                m_failure = WriteResult::Failed;
                break;
            }
            if (waited.elapsed() >= timeoutMs) {
                m_failure = WriteResult::Busy;
                break;
            }
            ::usleep(useconds_t(pauseMs) * 1000);
            pauseMs = qMin(pauseMs * 2, 8);
        }
        if (!locked) {
            ::close(fd);
            return;
        }
        struct stat atName;
        if (::lstat(m_lockFile.constData(), &atName) == 0 && atName.st_dev == held.st_dev
            && atName.st_ino == held.st_ino) {
            m_fd = fd;
            return;
        }
        // The holder before us removed this file as it let go.
        ::close(fd);
        if (waited.elapsed() >= timeoutMs) {
            m_failure = WriteResult::Busy;
            return;
        }
    }
}

WriteLock::~WriteLock()
{
    if (m_fd < 0)
        return;
    // Removed while still held, so that nobody takes a lock on it after us
    // that the next writer would not see.
    ::unlink(m_lockFile.constData());
    ::close(m_fd);
}

}
