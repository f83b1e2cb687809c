#include "rsettinginterface.h"

#include "applicationfolder.h"
#include "zconfig.h"

#include <QDebug>

bool RSettingInterface::registerDaemon()
{
    const QString appId = daemonUuid.toString();
    // The group is the identifier without its braces.
    QString group = appId;
    group.remove(0, 1);
    group.truncate(36);
    qDebug("%s", qUtf8Printable(group));

    const QString icon = QStringLiteral("icon.png");
    // Each write reaches the file by itself; the first that fails ends the
    // record there, as the rest would fail the same way.
    return installedDb->writeEntry(group, QStringLiteral("AniIcon"), icon)
        && installedDb->writeEntry(group, QStringLiteral("AppID"), appId)
        && installedDb->writeEntry(group, QStringLiteral("AppType"), 0)
        && installedDb->writeEntry(group, QStringLiteral("Args"), QString())
        && installedDb->writeEntry(group, QStringLiteral("Attribute"), 2)
        && installedDb->writeEntry(group, QStringLiteral("BigIcon"), icon)
        && installedDb->writeEntry(group, QStringLiteral("Daemon"), 0)
        && installedDb->writeEntry(group, QStringLiteral("Directory"), applicationFolder())
        && installedDb->writeEntry(group, QStringLiteral("ExecId"), QStringLiteral("ravik"))
        && installedDb->writeEntry(group, QStringLiteral("GroupID"), QStringLiteral("root"))
        && installedDb->writeEntry(group, QStringLiteral("Icon"), icon)
        && installedDb->writeEntry(group, QStringLiteral("LockEnabled"), 1)
        && installedDb->writeEntry(group, QStringLiteral("Name"), QStringLiteral("Vorlaine Daemon"))
        && installedDb->writeEntry(group, QStringLiteral("NameResourceId"), QString())
        && installedDb->writeEntry(group, QStringLiteral("ObjectType"), 2)
        && installedDb->writeEntry(group, QStringLiteral("SVGIcon"), icon)
        && installedDb->writeEntry(group, QStringLiteral("SimpleIcon"), icon)
        && installedDb->writeEntry(group, QStringLiteral("UserID"), QStringLiteral("root"));
}
