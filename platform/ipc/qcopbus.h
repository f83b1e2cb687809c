#pragma once

#include <QDBusConnection>
#include <QString>

// What QCopChannel and QCopChannelWatcher share: the process's one connection
// to the session bus and the names of the channel interface.
namespace QCopBus {

inline const QString interfaceName = QStringLiteral("org.handset.QCop");
inline const QString methodName = QStringLiteral("message");

// The session bus, connected on first use. Only a bus that is announced
// (DBUS_SESSION_BUS_ADDRESS, or the socket $XDG_RUNTIME_DIR/bus) is used:
// nothing is autolaunched. Not connected when there is no bus; the next call
// tries again.
QDBusConnection connection();

// The connection as it is, without connecting: for releasing names.
QDBusConnection existingConnection();

}
