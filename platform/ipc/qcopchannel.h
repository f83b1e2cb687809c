#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

// A QCop channel of the handset, carried by the D-Bus session bus.
//
// Each channel name maps to one well-known bus name and one object path
// (busName(), objectPath(); the rule is written down in docs/channels.md), so
// that programs not using this class can take part. A message is a call of
// "message" (a string and a byte array) on the interface "org.handset.QCop".
//
// Creating a QCopChannel claims the channel's bus name for this process and
// emits received() for each message sent to it; the name is released when the
// last QCopChannel of that channel in the process goes. A name another
// process holds is not taken over: the object is then not claimed.
class QCopChannel : public QObject {
    Q_OBJECT
public:
    explicit QCopChannel(const QString &channel, QObject *parent = nullptr);
    ~QCopChannel() override;

    QString channel() const;
    // False when there is no session bus or another process holds the channel.
    bool isClaimed() const;

    // True while some process holds the channel.
    static bool isRegistered(const QString &channel);
    // Sends without waiting for an answer; true when the message was handed to
    // the bus. A channel that nobody holds gets nothing, and false comes back.
    static bool send(const QString &channel, const QString &message, const QByteArray &data = QByteArray());

    static QString busName(const QString &channel);
    static QString objectPath(const QString &channel);

signals:
    void received(const QString &message, const QByteArray &data);

private:
    friend class QCopChannelEndpoint;
    void deliver(const QString &message, const QByteArray &data);

    QString m_channel;
    bool m_claimed = false;
};
