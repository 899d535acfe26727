/*
 * Hands out registration ids and carries messages to devices over WebSocket channels. A device
 * registers first and gets the address of its channel; openChannel then ties the connection to the
 * id in its target. deliver sends to the channels open in m_channels or queues in m_waiting, and
 * openChannel empties that queue once a channel is up. listen comes before registerDevice, whose
 * answer carries the listener's port.
 */
#include "PushService.h"

#include "ChannelConnection.h"
#include "NotifyService.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QUrlQuery>

namespace dataserver {

static constexpr int pushFieldCount = 8;

// A bar inside a field would shift the fields after it, so "A|B" goes out as "A/B". The loop takes
// each field by value because replace changes it in place.
QString pushMessageText(const QStringList &fields)
{
    QStringList clean;
    for (QString field : fields)
        clean.append(field.replace(QLatin1Char('|'), QLatin1Char('/')));
    return clean.join(QLatin1Char('|'));
}

PushService::PushService(NotifyStore &store, QObject *parent)
    : QObject(parent),
      m_store(store),
      m_listener(new Listener([this](QTcpSocket *socket) { acceptChannel(socket); }, this))
{
}

bool PushService::listen(QString *error)
{
    if (m_listener->listen(0, error))
        return true;
    error->prepend(QStringLiteral("push channel not listening: "));
    return false;
}

quint16 PushService::channelPort() const
{
    return m_listener->port();
}

Response PushService::registerDevice(const QByteArray &rawQuery)
{
    static const QRegularExpression appId(QStringLiteral(R"(\A[A-Za-z][A-Za-z0-9_]*(\.[A-Za-z0-9_]+)+\z)"));
    static const QRegularExpression senderId(QStringLiteral(R"(\A\d{12}\z)"));
    const auto items = uniqueQueryItems(rawQuery);
    // app and sender make two entries and r, if given, a third, so an unknown key makes the size
    // wrong and is refused too.
    if (!items || !items->contains(QStringLiteral("app")) || !items->contains(QStringLiteral("sender"))
        || items->size() != 2 + int(items->contains(QStringLiteral("r"))))
        return textResponse(400, "registration takes app and sender, and maybe r, once each");
    const QString app = items->value(QStringLiteral("app"));
    const QString sender = items->value(QStringLiteral("sender"));
    if (app.size() > 200 || !appId.match(app).hasMatch())
        return textResponse(400, "app must be an application identifier");
    if (!senderId.match(sender).hasMatch())
        return textResponse(400, "sender must be a 12-digit project number");
    // A device that registered before gets its id back, with the channel's address of today.
    const std::optional<Registration> known = m_store.registration(items->value(QStringLiteral("r")));
    const bool again = known && known->appId == app && known->sender == sender;
    // The limit holds for new ids only: a known device can still renew its registration when its
    // application has reached it.
    if (!again && m_store.registrationCount(app) >= maxRegistrationsPerApp)
        return textResponse(429, "this application has as many registrations as it may");
    const Registration registration = again ? *known : m_store.addRegistration(app, sender);
    const QJsonObject answer{
        {QStringLiteral("registrationId"), registration.id},
        {QStringLiteral("channel"),
         QStringLiteral("ws://127.0.0.1:%1/channel?r=%2").arg(channelPort()).arg(registration.id)}};
    Response response;
    response.contentType = "application/json";
    response.body = QJsonDocument(answer).toJson(QJsonDocument::Compact);
    return response;
}

Response PushService::sendNow(const QByteArray &rawQuery)
{
    const auto items = uniqueQueryItems(rawQuery);
    if (!items || items->size() != 3)
        return textResponse(400, "sending takes sender, r and m, once each");
    const std::optional<Registration> registration = m_store.registration(items->value(QStringLiteral("r")));
    if (!registration)
        return textResponse(404, "no such registration");
    if (registration->sender != items->value(QStringLiteral("sender")))
        return textResponse(403, "the registration belongs to another sender");
    const QString message = items->value(QStringLiteral("m"));
    // Empty fields count: a message passes with exactly seven bars, whatever lies between them.
    if (message.split(QLatin1Char('|')).size() != pushFieldCount)
        return textResponse(400, "m must have eight fields separated by |");
    const bool open = openChannels(registration->id) > 0;
    deliver(registration->id, message);
    return textResponse(200, open ? "sent" : "waiting for the device");
}

void PushService::deliver(const QString &registrationId, const QString &message)
{
    // A copy of the list, so a channel that closes during the loop can leave m_channels without
    // disturbing it.
    const QList<ChannelConnection *> channels = m_channels.value(registrationId);
    if (channels.isEmpty()) {
        QStringList &waiting = m_waiting[registrationId];
        waiting.append(message);
        // The oldest message gives way to the newest: the 101st leaves 100 waiting.
        if (waiting.size() > maxWaitingMessages)
            waiting.removeFirst();
        return;
    }
    for (ChannelConnection *channel : channels)
        channel->sendText(message);
    // Emitted once per message, however many channels it went to, and for a queued one only when
    // it is sent.
    emit delivered(registrationId, message);
}

int PushService::openChannels(const QString &registrationId) const
{
    return m_channels.value(registrationId).size();
}

void PushService::acceptChannel(QTcpSocket *socket)
{
    auto *channel = new ChannelConnection(socket, this);
    connect(channel, &ChannelConnection::opened, this,
            [this, channel](const QByteArray &target) { openChannel(channel, target); });
}

void PushService::openChannel(ChannelConnection *channel, const QByteArray &target)
{
    const QUrl url(QString::fromUtf8(target));
    const QString id = QUrlQuery(url).queryItemValue(QStringLiteral("r"));
    if (url.path() != QLatin1String("/channel") || !m_store.registration(id)) {
        channel->close(closeCode::policy, "unknown registration");
        return;
    }
    QList<ChannelConnection *> &channels = m_channels[id];
    if (channels.size() >= maxChannelsPerRegistration) {
        channel->close(closeCode::tryAgainLater, "too many channels for this registration");
        return;
    }
    channels.append(channel);
    // Connected only for a channel that was let in, so a refused one never touches the list.
    // Dropping an emptied list keeps m_channels to registrations with an open channel.
    connect(channel, &ChannelConnection::closed, this, [this, id, channel] {
        m_channels[id].removeOne(channel);
        if (m_channels[id].isEmpty())
            m_channels.remove(id);
    });
    // The channel must be in m_channels by now, or deliver would put each message straight back in
    // the queue. take empties the queue first, and the messages go out in the order they came.
    for (const QString &message : m_waiting.take(id))
        deliver(id, message);
}

} // namespace dataserver
