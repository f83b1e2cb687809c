#include "applicationfolder.h"

#include "zapplication.h"

#include <QCoreApplication>
#include <QDir>

QString applicationFolder()
{
    const ZApplication *app = ZApplication::instance();
    if (app && app->argc() > 0 && app->argv() && app->argv()[0]) {
        const QString program = QString::fromLocal8Bit(app->argv()[0]);
        const int slash = program.lastIndexOf(QLatin1Char('/'));
        if (slash < 0) {
            // Started through the search path: argument 0 names no folder.
            return QCoreApplication::applicationDirPath() + QLatin1Char('/');
        }
        const QString folder = program.left(slash + 1);
        if (QDir::isAbsolutePath(folder))
            return folder;
        // Started as "./Vorlaine": the folder also goes into InstalledDB and
        // config.ini, where other programs with other working folders read it,
        // so it is made absolute against ours (the program never changes it).
        const QString absolute = QDir::cleanPath(QDir::current().absoluteFilePath(folder));
        return absolute.endsWith(QLatin1Char('/')) ? absolute : absolute + QLatin1Char('/');
    }
    return QCoreApplication::applicationDirPath() + QLatin1Char('/');
}
