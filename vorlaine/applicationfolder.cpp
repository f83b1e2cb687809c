#include "applicationfolder.h"

#include "zapplication.h"

#include <QCoreApplication>

QString applicationFolder()
{
    const ZApplication *app = ZApplication::instance();
    if (app && app->argc() > 0 && app->argv() && app->argv()[0]) {
        const QString program = QString::fromLocal8Bit(app->argv()[0]);
        const int slash = program.lastIndexOf(QLatin1Char('/'));
        if (slash >= 0)
            return program.left(slash + 1);
    }
    // Started through the search path: argument 0 names no folder, so the
    // executable's own folder stands in for it.
    return QCoreApplication::applicationDirPath() + QLatin1Char('/');
}
