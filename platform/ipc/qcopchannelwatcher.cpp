/*
 * Turns the bus's owner changes for one channel's name into registered() and unregistered(). The
 * constructor subscribes, then asks for the present state and stores it without a signal, so the
 * starting state has to be read from isRegistered(). Later changes pass through ownerChanged(),
 * which signals only when the stored state flips.
 */
#include "qcopchannelwatcher.h"

#include "qcopbus.h"
#include "qcopchannel.h"

#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <QDBusServiceWatcher>

QCopChannelWatcher::QCopChannelWatcher(const QString &channel, QObject *parent)
    : QObject(parent)
    , m_channel(channel)
{
    QDBusConnection bus = QCopBus::connection();
    if (!bus.isConnected() || !bus.interface())
        return;
    const QString name = QCopChannel::busName(channel);
    // Watch first, then ask: a change between the two is then not missed.
    m_watcher = new QDBusServiceWatcher(name, bus, QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(m_watcher, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString &, const QString &, const QString &newOwner) { ownerChanged(newOwner); });
    const QDBusReply<bool> reply = bus.interface()->isServiceRegistered(name);
    m_registered = reply.isValid() && reply.value();
}

QCopChannelWatcher::~QCopChannelWatcher() = default;

QString QCopChannelWatcher::channel() const
{
    return m_channel;
}

bool QCopChannelWatcher::isRegistered() const
{
    return m_registered;
}

void QCopChannelWatcher::ownerChanged(const QString &newOwner)
{
    // An empty new owner means the name was let go. When it passes straight from one process to
    // another, the state stays true and no signal goes out.
    const bool nowRegistered = !newOwner.isEmpty();
    if (nowRegistered == m_registered)
        return;
    m_registered = nowRegistered;
    if (m_registered)
        emit registered();
    else
        emit unregistered();
}
