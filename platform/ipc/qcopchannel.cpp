#include "qcopchannel.h"

#include "qcopbus.h"

#include <QCryptographicHash>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusVirtualObject>
#include <QHash>
#include <QPointer>

namespace {

const QString namePrefix = QStringLiteral("org.handset.qcop");
const QString pathPrefix = QStringLiteral("/org/handset/qcop");
const QString messageSignature = QStringLiteral("say");
// The bus refuses longer names.
const int maxBusNameLength = 255;

// One element of a bus name or object path from one component of the
// channel: ASCII letters and digits stay, every other byte of its UTF-8 becomes
// "_" and two lowercase hex digits, and so does a digit in front (a bus name
// element must not start with one).
QString escapedComponent(const QString &component)
{
    QString out;
    const QByteArray utf8 = component.toUtf8();
    for (qsizetype i = 0; i < utf8.size(); ++i) {
        const uchar c = uchar(utf8.at(i));
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        const bool digit = c >= '0' && c <= '9';
        if (letter || (digit && i > 0))
            out += QLatin1Char(char(c));
        else
            out += QLatin1Char('_') + QString::number(c, 16).rightJustified(2, QLatin1Char('0'));
    }
    return out;
}

// The channel's path components, without the empty ones a leading, trailing or
// doubled "/" makes: "/EZX/Vorlaine" and "EZX/Vorlaine" are the same channel.
QStringList components(const QString &channel)
{
    QStringList parts;
    for (const QString &part : channel.split(QLatin1Char('/'), Qt::SkipEmptyParts))
        parts.append(escapedComponent(part));
    return parts;
}

}

// The object a claimed channel exports; shared by every QCopChannel of that
// channel in this process.
class QCopChannelEndpoint : public QDBusVirtualObject {
public:
    QList<QCopChannel *> listeners;
    bool handling = false;

    QString introspect(const QString &) const override
    {
        return QStringLiteral("  <interface name=\"%1\">\n"
                              "    <method name=\"%2\">\n"
                              "      <arg name=\"message\" type=\"s\" direction=\"in\"/>\n"
                              "      <arg name=\"data\" type=\"ay\" direction=\"in\"/>\n"
                              "      <annotation name=\"org.freedesktop.DBus.Method.NoReply\" value=\"true\"/>\n"
                              "    </method>\n"
                              "  </interface>\n")
            .arg(QCopBus::interfaceName, QCopBus::methodName);
    }

    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override
    {
        if (message.type() != QDBusMessage::MethodCallMessage || message.member() != QCopBus::methodName
            || (!message.interface().isEmpty() && message.interface() != QCopBus::interfaceName))
            return false;
        if (message.signature() != messageSignature) {
            if (message.isReplyRequired())
                connection.send(message.createErrorReply(QDBusError::InvalidSignature,
                                                         QStringLiteral("message takes a string and a byte array")));
            return true;
        }
        const QList<QVariant> args = message.arguments();
        const QString text = args.at(0).toString();
        const QByteArray data = args.at(1).toByteArray();
        // busctl and dbus-send may ask for an answer; ours never do.
        if (message.isReplyRequired())
            connection.send(message.createReply());

        // A receiver may delete channels, even the last one of this endpoint.
        QList<QPointer<QCopChannel>> targets;
        for (QCopChannel *channel : std::as_const(listeners))
            targets.append(channel);
        handling = true;
        QPointer<QCopChannelEndpoint> self(this);
        for (const QPointer<QCopChannel> &channel : std::as_const(targets)) {
            if (channel)
                channel->deliver(text, data);
        }
        if (self)
            handling = false;
        return true;
    }
};

namespace {

// Claimed channels of this process, by bus name.
QHash<QString, QCopChannelEndpoint *> &endpoints()
{
    static QHash<QString, QCopChannelEndpoint *> claimed;
    return claimed;
}

}

QCopChannel::QCopChannel(const QString &channel, QObject *parent)
    : QObject(parent)
    , m_channel(channel)
{
    const QString name = busName(channel);
    QCopChannelEndpoint *endpoint = endpoints().value(name);
    if (!endpoint) {
        QDBusConnection bus = QCopBus::connection();
        if (!bus.isConnected() || !bus.interface())
            return;
        const QString path = objectPath(channel);
        endpoint = new QCopChannelEndpoint;
        // The object comes first, so that no message reaches the name before
        // something is there to take it.
        if (!bus.registerVirtualObject(path, endpoint, QDBusConnection::SingleNode)) {
            delete endpoint;
            return;
        }
        const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reply = bus.interface()->registerService(
            name, QDBusConnectionInterface::DontQueueService, QDBusConnectionInterface::DontAllowReplacement);
        if (!reply.isValid() || reply.value() != QDBusConnectionInterface::ServiceRegistered) {
            bus.unregisterObject(path);
            delete endpoint;
            return;
        }
        endpoints().insert(name, endpoint);
    }
    endpoint->listeners.append(this);
    m_claimed = true;
}

QCopChannel::~QCopChannel()
{
    if (!m_claimed)
        return;
    const QString name = busName(m_channel);
    QCopChannelEndpoint *endpoint = endpoints().value(name);
    if (!endpoint)
        return;
    endpoint->listeners.removeAll(this);
    if (!endpoint->listeners.isEmpty())
        return;
    endpoints().remove(name);
    QDBusConnection bus = QCopBus::existingConnection();
    if (bus.isConnected()) {
        if (bus.interface())
            bus.interface()->unregisterService(name);
        bus.unregisterObject(objectPath(m_channel));
    }
    if (endpoint->handling)
        endpoint->deleteLater();
    else
        delete endpoint;
}

QString QCopChannel::channel() const
{
    return m_channel;
}

bool QCopChannel::isClaimed() const
{
    return m_claimed;
}

bool QCopChannel::isRegistered(const QString &channel)
{
    QDBusConnection bus = QCopBus::connection();
    if (!bus.isConnected() || !bus.interface())
        return false;
    const QDBusReply<bool> reply = bus.interface()->isServiceRegistered(busName(channel));
    return reply.isValid() && reply.value();
}

bool QCopChannel::send(const QString &channel, const QString &message, const QByteArray &data)
{
    if (!isRegistered(channel))
        return false;
    QDBusMessage call = QDBusMessage::createMethodCall(busName(channel), objectPath(channel), QCopBus::interfaceName,
                                                       QCopBus::methodName);
    call << message << data;
    call.setAutoStartService(false);
    QDBusConnection bus = QCopBus::connection();
    // QDBusConnection::send marks a method call as wanting no reply.
    if (!bus.send(call))
        return false;
    // send() only queues the message. The bus answers a ping after it has
    // taken everything sent before it, so a program that quits right after
    // sending ("Quit()" and then Exit) still gets its message out.
    const QDBusMessage ping = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
                                                             QStringLiteral("/org/freedesktop/DBus"),
                                                             QStringLiteral("org.freedesktop.DBus.Peer"),
                                                             QStringLiteral("Ping"));
    return bus.call(ping, QDBus::Block, 5000).type() == QDBusMessage::ReplyMessage;
}

QString QCopChannel::busName(const QString &channel)
{
    QString name = namePrefix;
    for (const QString &part : components(channel))
        name += QLatin1Char('.') + part;
    if (name.size() <= maxBusNameLength)
        return name;
    // Too long for the bus: a digest stands for it. "_h" cannot come out of an
    // escaped component, where "_" is always followed by two hex digits.
    const QByteArray digest = QCryptographicHash::hash(name.toUtf8(), QCryptographicHash::Sha1).toHex();
    return namePrefix + QStringLiteral("._h") + QString::fromLatin1(digest);
}

QString QCopChannel::objectPath(const QString &channel)
{
    QString path = pathPrefix;
    for (const QString &part : components(channel))
        path += QLatin1Char('/') + part;
    return path;
}

void QCopChannel::deliver(const QString &message, const QByteArray &data)
{
    emit received(message, data);
}
