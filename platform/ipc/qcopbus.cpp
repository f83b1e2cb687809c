/*
 * Works out the session bus address from the environment and keeps one named QtDBus connection to
 * it. A live connection is handed back as it is; otherwise its name is dropped, the address is
 * looked up afresh and a new attempt is made. With no address the result is a disconnected object,
 * so callers must test isConnected().
 */
#include "qcopbus.h"

#include <QFile>

#include <sys/stat.h>

namespace QCopBus {

namespace {

const QString connectionName = QStringLiteral("handset-qcop");

// A path in a D-Bus address: bytes outside the always-allowed set as %xx.
QString addressEscaped(const QByteArray &path)
{
    QString out;
    for (const char ch : path) {
        // Without the cast a signed char would turn bytes above 0x7f negative. As it is, 0xe9
        // gives "%e9" and a space gives "%20".
        const uchar c = uchar(ch);
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
                           || c == '-' || c == '_' || c == '/' || c == '.' || c == '\\' || c == '*';
        if (plain)
            out += QLatin1Char(char(c));
        else
            out += QLatin1Char('%') + QString::number(c, 16).rightJustified(2, QLatin1Char('0'));
    }
    return out;
}

QString sessionAddress()
{
    const QByteArray announced = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    if (!announced.isEmpty())
        return QString::fromLocal8Bit(announced);
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (runtime.isEmpty())
        return QString();
    const QByteArray socket = runtime + "/bus";
    // The path counts only if a socket is there already; otherwise the address stays empty and
    // connection() makes no attempt.
    struct stat st;
    if (::stat(socket.constData(), &st) != 0 || !S_ISSOCK(st.st_mode))
        return QString();
    return QStringLiteral("unix:path=") + addressEscaped(socket);
}

}

QDBusConnection existingConnection()
{
    return QDBusConnection(connectionName);
}

QDBusConnection connection()
{
    QDBusConnection bus(connectionName);
    if (bus.isConnected())
        return bus;
    // A failed or lost connection keeps its name until it is dropped.
    QDBusConnection::disconnectFromBus(connectionName);
    const QString address = sessionAddress();
    if (address.isEmpty())
        return QDBusConnection(connectionName);
    return QDBusConnection::connectToBus(address, connectionName);
}

}
