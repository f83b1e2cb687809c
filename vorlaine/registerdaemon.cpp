/*
 * Collects the daemon's keys and values for InstalledDB and writes them. daemonRecord touches no
 * file, so switchAutoRun can build the record on the GUI thread and hand it to save(), which
 * writes it on a thread of its own; registerDaemon writes the same record on the caller's thread
 * and returns the outcome.
 */
#include "rsettinginterface.h"

#include "applicationfolder.h"
#include "zconfig.h"

#include <QDebug>

Handset::WriteResult RSettingInterface::registerDaemon()
{
    return installedDb->writeEntries(daemonRecord());
}

ZConfig::Changes RSettingInterface::daemonRecord() const
{
    const QString appId = daemonUuid.toString();
    // The group is the identifier without its braces.
    QString group = appId;
    group.remove(0, 1);
    // toString gives 38 characters, brace to brace; without the first one 37 are left, and cutting
    // at 36 drops the closing brace.
    group.truncate(36);
    qDebug("%s", qUtf8Printable(group));

    const QString icon = QStringLiteral("icon.png");
    // One replace of the file for the whole record: on a medium that fills
    // up, the application manager never finds half a record.
    ZConfig::Changes record;
    // AppID keeps the braces that the group name has lost.
    record.set(group, QStringLiteral("AniIcon"), icon)
        .set(group, QStringLiteral("AppID"), appId)
        .set(group, QStringLiteral("AppType"), 0)
        .set(group, QStringLiteral("Args"), QString())
        .set(group, QStringLiteral("Attribute"), 2)
        .set(group, QStringLiteral("BigIcon"), icon)
        .set(group, QStringLiteral("Daemon"), 0)
        .set(group, QStringLiteral("Directory"), applicationFolder())
        .set(group, QStringLiteral("ExecId"), QStringLiteral("ravik"))
        .set(group, QStringLiteral("GroupID"), QStringLiteral("root"))
        .set(group, QStringLiteral("Icon"), icon)
        .set(group, QStringLiteral("LockEnabled"), 1)
        .set(group, QStringLiteral("Name"), QStringLiteral("Vorlaine Daemon"))
        .set(group, QStringLiteral("NameResourceId"), QString())
        .set(group, QStringLiteral("ObjectType"), 2)
        .set(group, QStringLiteral("SVGIcon"), icon)
        .set(group, QStringLiteral("SimpleIcon"), icon)
        .set(group, QStringLiteral("UserID"), QStringLiteral("root"));
    return record;
}
