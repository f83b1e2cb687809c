#include "execlog.h"

#include "handsetroot.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ExecLog {

namespace {

const char LogName[] = "exec_log.txt";

QString errnoText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// A folder nobody but this user can enter or change: a real folder (not a
// link), owned by the user, with no rights for group or others.
bool isPrivateFolder(const QByteArray &folder)
{
    struct stat st;
    if (::lstat(folder.constData(), &st) != 0)
        return false;
    return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 077) == 0;
}

// The folder made private for this user, or empty when something else holds
// its name.
QString privateFolder(const QString &folder)
{
    const QByteArray encoded = QFile::encodeName(folder);
    if (::mkdir(encoded.constData(), 0700) != 0 && errno != EEXIST)
        return QString();
    return isPrivateFolder(encoded) ? folder : QString();
}

// Qt gives no temporary folder when TMPDIR names none that exists; the
// system's own is meant then, never the current or the root folder.
QString temporaryFolder()
{
    const QString folder = QDir::tempPath();
    return folder.isEmpty() ? QStringLiteral("/tmp") : folder;
}

QString userFolder()
{
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && runtime.startsWith('/') && isPrivateFolder(runtime)) {
        const QString folder = privateFolder(QFile::decodeName(runtime) + QStringLiteral("/filemanager"));
        if (!folder.isEmpty())
            return folder;
    }
    return privateFolder(temporaryFolder() + QStringLiteral("/filemanager-") + QString::number(::geteuid()));
}

// A folder of this process alone, made once with a name nobody can guess or
// take first; the stand-in when the usual place is taken.
QString standInFolder()
{
    static QString folder;
    if (folder.isEmpty() || !isPrivateFolder(QFile::encodeName(folder))) {
        folder.clear();
        QByteArray pattern = QFile::encodeName(temporaryFolder() + QStringLiteral("/filemanager-")
                                               + QString::number(::geteuid()) + QStringLiteral("-XXXXXX"));
        if (::mkdtemp(pattern.data()))
            folder = QFile::decodeName(pattern);
    }
    return folder;
}

}

QString path()
{
    if (!Handset::rootFolder().isEmpty())
        return Handset::rootedPath(QStringLiteral("/tmp/exec_log.txt"));
    const QString folder = userFolder();
    if (folder.isEmpty())
        return standInFolder().isEmpty() ? QString() : standInFolder() + QLatin1Char('/') + QLatin1String(LogName);
    return folder + QLatin1Char('/') + QLatin1String(LogName);
}

bool openOwnFile(const QString &file, int *fd, QString *error)
{
    *fd = -1;
    // Non-blocking, so that a pipe planted under the name can't hold the
    // program; the flag is dropped again once the file is known to be plain.
    const int opened = ::open(QFile::encodeName(file).constData(),
                              O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0600);
    if (opened < 0) {
        *error = file + QStringLiteral(": ") + errnoText(errno);
        return false;
    }
    struct stat st;
    if (::fstat(opened, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() || st.st_nlink != 1) {
        ::close(opened);
        *error = file + QStringLiteral(": not a file of this user's own");
        return false;
    }
    // Emptied only now: truncating on open would have emptied a file that
    // turned out not to be ours.
    if (::ftruncate(opened, 0) != 0 || ::fcntl(opened, F_SETFL, 0) != 0) {
        *error = file + QStringLiteral(": ") + errnoText(errno);
        ::close(opened);
        return false;
    }
    *fd = opened;
    return true;
}

Opened openForCommand()
{
    Opened result;
    result.path = path();
    if (!Handset::rootFolder().isEmpty())
        QDir().mkpath(QFileInfo(result.path).absolutePath());
    if (!result.path.isEmpty() && openOwnFile(result.path, &result.fd, &result.error))
        return result;

    const QString usual = result.error.isEmpty() ? QStringLiteral("no private folder for the log") : result.error;
    const QString folder = standInFolder();
    if (!folder.isEmpty()) {
        const QString standIn = folder + QLatin1Char('/') + QLatin1String(LogName);
        if (standIn != result.path && openOwnFile(standIn, &result.fd, &result.error)) {
            result.path = standIn;
            result.error.clear();
            return result;
        }
    }
    result.path.clear();
    result.error = usual;
    return result;
}

}
