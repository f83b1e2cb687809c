#pragma once

#include <QString>

// The application manager's launcher: opens a document with the program the
// desktop associates with it (a file URL through QDesktopServices).
class AM_LauncherClient {
public:
    static int openDocument(const QString &path, const QString &mimeType = QString(), bool foreground = true);
};
