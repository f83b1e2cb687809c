#include "am_launcherclient.h"

#include <QDesktopServices>
#include <QUrl>

int AM_LauncherClient::openDocument(const QString &path, const QString &, bool)
{
    if (path.isEmpty())
        return -1;
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path)) ? 0 : -1;
}
