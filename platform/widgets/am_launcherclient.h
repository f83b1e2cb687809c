#pragma once

#include <QString>

// The application manager's launcher: opens a document with the program the
// desktop associates with it (a file URL through QDesktopServices).
//
// openDocument returns 0 when the document was handed on, and -1 when nothing
// opens it: the desktop took no file URL (no URL handler set and no opener
// such as xdg-open on the machine, or a platform plugin that opens no
// documents, as offscreen) and the handset's own viewer can't show it either,
// as it holds no text. The caller tells the user.
// FIXME: an opener that starts but then finds no program (xdg-open's exit
// status 3) is not seen: Qt starts it detached and reports success.
class AM_LauncherClient {
public:
    static int openDocument(const QString &path, const QString &mimeType = QString(), bool foreground = true);
};
