/*
 * Keeps one boolean per QUuid, each in its own INI file, read and written through ZConfig. Reader
 * and writer both get the path from flagFile, so they agree on it.
 */
#include "am_appregistry.h"

#include "handsetroot.h"
#include "zconfig.h"

#include <QFileInfo>

namespace {

const QString installedDb = QStringLiteral("/ezxlocal/download/appwrite/am/InstalledDB");
const QString flagGroup = QStringLiteral("AutoStart");
const QString flagKey = QStringLiteral("Enabled");

QString registryFolder()
{
    return QFileInfo(Handset::rootedPath(installedDb)).absolutePath();
}

}

AM_AppRegistry::AM_AppRegistry(QObject *parent, const char *name)
    : QObject(parent)
{
    if (name)
        setObjectName(QString::fromLatin1(name));
}

int AM_AppRegistry::init()
{
    return QFileInfo(registryFolder()).isDir() ? 0 : 1;
}

int AM_AppRegistry::isAutoStartEnabled(const QUuid &id, bool &enabled)
{
    // A null id short-circuits to false before any file is looked at.
    enabled = !id.isNull() && ZConfig(flagFile(id)).readBoolEntry(flagGroup, flagKey, false);
    return 0;
}

int AM_AppRegistry::setAutoStartEnabled(const QUuid &id, bool enabled)
{
    if (id.isNull()) {
        // Recorded here too, so that lastWriteResult does not report an earlier write.
        m_lastWrite = Handset::WriteResult::Failed;
        return 1;
    }
    ZConfig flag(flagFile(id), true);
    m_lastWrite = flag.writeEntry(flagGroup, flagKey, enabled);
    return m_lastWrite ? 0 : 1;
}

QString AM_AppRegistry::flagFile(const QUuid &id)
{
    // Without braces the name reads autostart-, the 36-character id, then .ini.
    return registryFolder() + QStringLiteral("/autostart-") + id.toString(QUuid::WithoutBraces) + QStringLiteral(".ini");
}
