#include "am_launcherclient.h"

#include "documentviewer.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QUrl>

int AM_LauncherClient::openDocument(const QString &path, const QString &, bool)
{
    if (path.isEmpty())
        return -1;
    // Callers may join a name to "/" as "//name"; a file URL of that would
    // read "name" as a host, so the path is cleaned first.
    const QString clean = QDir::cleanPath(path);
    if (QDesktopServices::openUrl(QUrl::fromLocalFile(clean)))
        return 0;
    // No program of the desktop takes the file: a text file (a failed
    // command's log above all) is shown by the handset's own viewer.
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return -1;
    return DocumentViewer::showFile(clean) ? 0 : -1;
}
