/*
 * Puts platform paths under the folder an environment variable names, reading it afresh on each
 * call.
 */
#include "handsetroot.h"

#include <QByteArray>
#include <QDir>

namespace Handset {

QString rootFolder()
{
    QString root = QString::fromLocal8Bit(qgetenv("EZX_ROOT"));
    while (root.size() > 1 && root.endsWith(QLatin1Char('/')))
        root.chop(1);
    // "//" ends here too, as the loop keeps one slash; a root of "/" counts as unset.
    if (root == QLatin1String("/"))
        return QString();
    return root;
}

QString rootedPath(const QString &platformPath)
{
    const QString root = rootFolder();
    if (root.isEmpty())
        return platformPath;
    if (platformPath.startsWith(QLatin1Char('/')))
        return root + platformPath;
    return root + QLatin1Char('/') + platformPath;
}

}
