#pragma once

#include <QObject>
#include <QString>

class QDBusServiceWatcher;

// Follows whether some process holds a QCop channel (see QCopChannel), from
// the bus's own announcements: registered() when a process claims the
// channel, unregistered() when it lets go or ends. Without a session bus the
// channel reads as not registered and no signal comes.
class QCopChannelWatcher : public QObject {
    Q_OBJECT
public:
    explicit QCopChannelWatcher(const QString &channel, QObject *parent = nullptr);
    ~QCopChannelWatcher() override;

    QString channel() const;
    bool isRegistered() const;

signals:
    void registered();
    void unregistered();

private:
    void ownerChanged(const QString &newOwner);

    QString m_channel;
    QDBusServiceWatcher *m_watcher = nullptr;
    bool m_registered = false;
};
