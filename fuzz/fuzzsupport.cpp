/*
 * Gives the fuzz targets their file, folder and reporting helpers. keepReportChannel sets the
 * descriptor that fail later writes to, so it has to run while stderr is still open. scratchFolder
 * settles on one folder at its first call and arranges the removal only of a folder it made
 * itself. The visible overloads make the printable texts that callers pass to fail as details.
 */
#include "fuzzsupport.h"

#include <QFile>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

namespace FuzzSupport {

namespace {

int reportFd = 2;
QByteArray ownFolder; // made by us, removed at exit

int removeEntry(const char *path, const struct stat *, int, struct FTW *)
{
    return ::remove(path);
}

void removeOwnFolder()
{
    // Depth first, so that a folder is empty when remove reaches it; FTW_PHYS keeps the walk from
    // following symbolic links out of the folder.
    if (!ownFolder.isEmpty())
        ::nftw(ownFolder.constData(), removeEntry, 16, FTW_DEPTH | FTW_PHYS);
}

void writeAll(int fd, const QByteArray &data)
{
    qsizetype done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.constData() + done, size_t(data.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        // Gives up silently, because fail aborts next whether or not the report got out.
        if (n <= 0)
            return;
        done += n;
    }
}

}

void keepReportChannel()
{
    // A copy numbered 3 or higher stays clear of the standard descriptors; if none can be made,
    // reportFd remains 2.
    const int fd = ::fcntl(2, F_DUPFD_CLOEXEC, 3);
    if (fd >= 0)
        reportFd = fd;
}

QByteArray scratchFolder()
{
    static const QByteArray folder = [] {
        // With a given folder ownFolder stays empty and no exit handler is registered, so its
        // files are left in place.
        const QByteArray given = qgetenv("HANDSET_FUZZ_TMP");
        if (!given.isEmpty())
            return given;
        QByteArray base = "/dev/shm";
        if (::access(base.constData(), W_OK) != 0)
            base = qEnvironmentVariableIsEmpty("TMPDIR") ? QByteArray("/tmp") : qgetenv("TMPDIR");
        // mkdtemp replaces the X's in place, so pattern then holds the real folder name.
        QByteArray pattern = base + "/handset-fuzz.XXXXXX";
        if (!::mkdtemp(pattern.data()))
            fail("no scratch folder", base);
        ownFolder = pattern;
        std::atexit(removeOwnFolder);
        return pattern;
    }();
    return folder;
}

bool writeFile(const QByteArray &path, const QByteArray &data)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    qsizetype done = 0;
    bool ok = true;
    while (ok && done < data.size()) {
        const ssize_t n = ::write(fd, data.constData() + done, size_t(data.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        // A write of 0 bytes counts as failure, or the loop might never end.
        ok = n > 0;
        done += ok ? n : 0;
    }
    return ::close(fd) == 0 && ok;
}

QByteArray readFile(const QByteArray &path)
{
    QFile file(QString::fromLocal8Bit(path));
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

void fail(const char *what, const QByteArray &details)
{
    writeAll(reportFd, QByteArray("\nproperty failed: ") + what + '\n' + details + (details.isEmpty() ? "" : "\n"));
    std::abort();
}

QByteArray visible(const QByteArray &bytes)
{
    QByteArray out = "\"";
    for (char ch : bytes) {
        const unsigned char c = static_cast<unsigned char>(ch);
        if (c == '\\' || c == '"') {
            out += '\\';
            out += ch;
        } else if (c == '\n') {
            out += "\\n";
        } else if (c >= 0x20 && c < 0x7f) {
            out += ch;
        } else {
            // Room for a backslash, x, two digits and the NUL: byte 0xff becomes \xff.
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            out += hex;
        }
    }
    return out + '"';
}

QByteArray visible(const QString &text)
{
    QByteArray out = "u\"";
    for (QChar ch : text) {
        const ushort c = ch.unicode();
        if (c == '\\' || c == '"') {
            out += '\\';
            out += char(c);
        } else if (c >= 0x20 && c < 0x7f) {
            out += char(c);
        } else {
            char hex[7];
            std::snprintf(hex, sizeof hex, "\\u%04x", c);
            out += hex;
        }
    }
    return out + '"';
}

}
