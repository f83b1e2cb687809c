#include "am_launcherclient.h"

#include "documentviewer.h"
#include "filenamebytes.h"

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
    // A name that is not UTF-8 goes into the URL as its own bytes, percent-encoded,
    // so the program that opens it finds exactly that file.
    const QUrl url = Handset::hasStrayBytes(clean)
        ? QUrl::fromEncoded("file://" + Handset::encodeFileName(clean).toPercentEncoding("/"))
        : QUrl::fromLocalFile(clean);
    if (QDesktopServices::openUrl(url))
        return 0;
    // No program of the desktop takes the file: a text file (a failed
    // command's log above all) is shown by the handset's own viewer.
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return -1;
    return DocumentViewer::showFile(clean) ? 0 : -1;
}
