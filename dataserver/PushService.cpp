#include "PushService.h"

#include "NotifyService.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QUrlQuery>
#include <QWebSocket>
#include <QWebSocketServer>

namespace dataserver {

static constexpr int pushFieldCount = 8;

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
      m_server(new QWebSocketServer(QStringLiteral("brisquel push"), QWebSocketServer::NonSecureMode, this))
{
    connect(m_server, &QWebSocketServer::newConnection, this, &PushService::acceptChannel);
}

bool PushService::listen(QString *error)
{
    if (m_server->listen(QHostAddress::LocalHost, 0))
        return true;
    *error = QStringLiteral("push channel not listening: ") + m_server->errorString();
    return false;
}

quint16 PushService::channelPort() const
{
    return m_server->serverPort();
}

Response PushService::registerDevice(const QByteArray &rawQuery)
{
    static const QRegularExpression appId(QStringLiteral(R"(\A[A-Za-z][A-Za-z0-9_]*(\.[A-Za-z0-9_]+)+\z)"));
    static const QRegularExpression senderId(QStringLiteral(R"(\A\d{12}\z)"));
    const auto items = uniqueQueryItems(rawQuery);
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
    const Registration registration = known && known->appId == app && known->sender == sender
        ? *known
        : m_store.addRegistration(app, sender);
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
    if (message.split(QLatin1Char('|')).size() != pushFieldCount)
        return textResponse(400, "m must have eight fields separated by |");
    const bool open = openChannels(registration->id) > 0;
    deliver(registration->id, message);
    return textResponse(200, open ? "sent" : "waiting for the device");
}

void PushService::deliver(const QString &registrationId, const QString &message)
{
    const QList<QWebSocket *> channels = m_channels.value(registrationId);
    if (channels.isEmpty()) {
        QStringList &waiting = m_waiting[registrationId];
        waiting.append(message);
        if (waiting.size() > maxWaitingMessages)
            waiting.removeFirst();
        return;
    }
    for (QWebSocket *channel : channels)
        channel->sendTextMessage(message);
    emit delivered(registrationId, message);
}

int PushService::openChannels(const QString &registrationId) const
{
    return m_channels.value(registrationId).size();
}

void PushService::acceptChannel()
{
    while (QWebSocket *socket = m_server->nextPendingConnection()) {
        const QString id = QUrlQuery(socket->requestUrl()).queryItemValue(QStringLiteral("r"));
        if (socket->requestUrl().path() != QLatin1String("/channel") || !m_store.registration(id)) {
            socket->close(QWebSocketProtocol::CloseCodePolicyViolated, QStringLiteral("unknown registration"));
            socket->deleteLater();
            continue;
        }
        socket->setParent(this);
        m_channels[id].append(socket);
        connect(socket, &QWebSocket::disconnected, this, [this, id, socket] {
            m_channels[id].removeOne(socket);
            if (m_channels[id].isEmpty())
                m_channels.remove(id);
            socket->deleteLater();
        });
        for (const QString &message : m_waiting.take(id))
            deliver(id, message);
    }
}

} // namespace dataserver
