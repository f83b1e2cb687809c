#include "am_launcherclient.h"

#include <QDesktopServices>
#include <QDir>
#include <QUrl>

int AM_LauncherClient::openDocument(const QString &path, const QString &, bool)
{
    if (path.isEmpty())
        return -1;
    // Callers may join a name to "/" as "//name"; a file URL of that would
    // read "name" as a host, so the path is cleaned first.
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QDir::cleanPath(path))) ? 0 : -1;
}
