#pragma once

#include "HttpMessage.h"
#include "Listener.h"
#include "NotifyStore.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QStringList>

namespace dataserver {

// Joins the eight fields of a push message (id, count, title, message, type, info, picture
// address, link address) with "|"; a "|" inside a field becomes "/".
QString pushMessageText(const QStringList &fields);

class ChannelConnection;

// The push-messaging service: gives an application's sender a registration id and keeps a
// WebSocket channel per registration over which its messages travel. Messages for a device
// whose channel is closed wait for it (a bounded number of them). What clients can make it hold
// is bounded: registrations per application, channels per registration and in all (further
// clients wait in the listen queue), and what each channel holds (ChannelConnection).
class PushService : public QObject
{
    Q_OBJECT
public:
    static constexpr int maxWaitingMessages = 100;
    static constexpr int maxRegistrationsPerApp = 64;
    static constexpr int maxChannelsPerRegistration = 4;

    PushService(NotifyStore &store, QObject *parent = nullptr);

    bool listen(QString *error);
    quint16 channelPort() const;
    void setMaxChannels(int n) { m_listener->setMaxConnections(n); }

    // "/push/register?app=ID&sender=NUMBER[&r=ID]": a JSON object with the registration id and
    // the address of its channel; a known r of the same app and sender keeps its id.
    Response registerDevice(const QByteArray &rawQuery);
    // "/push/send?sender=NUMBER&r=ID&m=MESSAGE": sends an eight-field message now.
    Response sendNow(const QByteArray &rawQuery);

    // Sends to the registration's open channels, or keeps it until one opens.
    void deliver(const QString &registrationId, const QString &message);
    int openChannels(const QString &registrationId) const;

signals:
    void delivered(const QString &registrationId, const QString &message);

private:
    void acceptChannel(QTcpSocket *socket);
    void openChannel(ChannelConnection *channel, const QByteArray &target);

    NotifyStore &m_store;
    Listener *m_listener;
    QHash<QString, QList<ChannelConnection *>> m_channels;
    QHash<QString, QStringList> m_waiting;
};

} // namespace dataserver
