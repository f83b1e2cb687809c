/*
 * Keeps one descriptor, -1 when closed, which open() replaces and write() needs; without one,
 * writes are dropped silently.
 */
#include "commandlog.h"

#include "atomicfile.h"
#include "execlog.h"

#include <cerrno>
#include <unistd.h>

bool CommandLog::open()
{
    close();
    const ExecLog::Opened log = ExecLog::openForCommand();
    m_fd = log.fd;
    m_path = log.path;
    m_error = log.error;
    return m_fd >= 0;
}

void CommandLog::close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

void CommandLog::write(const QByteArray &bytes)
{
    if (m_fd < 0)
        return;
    Handset::writeAll(m_fd, bytes);
}

void CommandLog::writeLine(const QString &head, const QString &who)
{
    write(head.toUtf8() + printable(who) + '\n');
}

QByteArray CommandLog::printable(const QString &text)
{
    QByteArray bytes = text.toUtf8();
    // Bytes of multi-byte UTF-8 characters are 0x80 or above and pass unchanged; without the cast,
    // a signed char would make them negative.
    for (char &c : bytes)
        if ((unsigned char)c < 0x20 || c == 0x7f)
            c = '?';
    return bytes;
}
