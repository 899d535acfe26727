#include "platform/PushChannel.h"

#include "platform/DownloadQueue.h"

#include <QDebug>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>
#include <QUrlQuery>
#include <QWebSocket>

namespace brisquel {

namespace {
constexpr int kFirstRetryMs = 1000;
constexpr int kLongestRetryMs = 60000;
constexpr int kRegistrationTimeoutMs = 15000;
constexpr qint64 kLongestMessage = 64 * 1024;
} // namespace

PushChannel::PushChannel(QObject *parent) : QObject(parent), m_retry(new QTimer(this))
{
    m_retry->setSingleShot(true);
    connect(m_retry, &QTimer::timeout, this, &PushChannel::connectSocket);
}

PushChannel::~PushChannel()
{
    if (m_socket)
        m_socket->disconnect(this);
    dropRegistration();
}

void PushChannel::dropRegistration()
{
    // Disconnected first: a dropped request reports nothing.
    if (QNetworkReply *reply = m_registering.data()) {
        m_registering = nullptr;
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
}

QWebSocket *PushChannel::socket()
{
    // Made when the channel first opens: a socket loads the network's TLS support, which a
    // start-up that has not registered yet need not wait for.
    if (m_socket)
        return m_socket;
    m_socket = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
    m_socket->setMaxAllowedIncomingMessageSize(kLongestMessage);
    connect(m_socket, &QWebSocket::connected, this, [this] {
        m_retryDelayMs = 0;
        emit channelOpened();
    });
    connect(m_socket, &QWebSocket::disconnected, this, &PushChannel::onDisconnected);
    connect(m_socket, &QWebSocket::textMessageReceived, this, &PushChannel::onText);
    return m_socket;
}

void PushChannel::registerDevice(const QUrl &serviceBase, const QString &appId, const QString &sender,
                                 const QString &knownId)
{
    dropRegistration();
    const quint64 attempt = ++m_attempt;
    QUrl address = serviceBase.resolved(QUrl(QStringLiteral("push/register")));
    if (!address.isValid() || (address.scheme() != QLatin1String("http") && address.scheme() != QLatin1String("https"))) {
        // Never handed to the network layer, whose replies for other schemes fail twice when
        // dropped before they start. Reported from the event loop like any failure.
        QTimer::singleShot(0, this, [this, address, attempt] {
            if (attempt == m_attempt) // else replaced by a newer request
                emit registrationFailed(QStringLiteral("not a web address: ") + address.toString());
        });
        return;
    }
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("app"), appId);
    query.addQueryItem(QStringLiteral("sender"), sender);
    if (!knownId.isEmpty())
        query.addQueryItem(QStringLiteral("r"), knownId);
    address.setQuery(query);
    QNetworkRequest request(address);
    request.setTransferTimeout(kRegistrationTimeoutMs);
    QNetworkReply *reply = networkManager()->get(request);
    m_registering = reply;
    connect(reply, &QNetworkReply::finished, this, [this, reply] { readRegistration(reply); });
}

void PushChannel::readRegistration(QNetworkReply *reply)
{
    reply->deleteLater();
    m_registering = nullptr;
    const QJsonObject answer = QJsonDocument::fromJson(reply->readAll()).object();
    const QString id = answer.value(QStringLiteral("registrationId")).toString();
    const QUrl channel(answer.value(QStringLiteral("channel")).toString());
    if (reply->error() != QNetworkReply::NoError || id.isEmpty() || !channel.isValid()
        || channel.scheme() != QLatin1String("ws")) {
        emit registrationFailed(reply->error() != QNetworkReply::NoError ? reply->errorString()
                                                                          : QStringLiteral("no registration in the answer"));
        return;
    }
    open(id, channel);
    emit registered(id, channel);
}

void PushChannel::open(const QString &registrationId, const QUrl &channelAddress)
{
    m_registrationId = registrationId;
    m_channelAddress = channelAddress;
    m_wanted = true;
    m_retryDelayMs = 0;
    m_retry->stop();
    socket()->abort();
    connectSocket();
}

void PushChannel::close()
{
    m_wanted = false;
    m_retry->stop();
    if (m_socket)
        m_socket->close();
}

bool PushChannel::isOpen() const
{
    return m_socket && m_socket->state() == QAbstractSocket::ConnectedState;
}

void PushChannel::connectSocket()
{
    if (m_wanted)
        socket()->open(m_channelAddress);
}

void PushChannel::onDisconnected()
{
    if (!m_wanted)
        return;
    if (m_socket->closeCode() == QWebSocketProtocol::CloseCodePolicyViolated) {
        m_wanted = false;
        emit unregistered();
        return;
    }
    m_retryDelayMs = m_retryDelayMs == 0 ? kFirstRetryMs : std::min(2 * m_retryDelayMs, kLongestRetryMs);
    m_retry->start(m_retryDelayMs);
    emit recoverableError(QStringLiteral("push channel closed (%1); again in %2 ms")
                                  .arg(m_socket->errorString())
                                  .arg(m_retryDelayMs));
}

void PushChannel::onText(const QString &text)
{
    const std::optional<PushMessage> parsed = PushMessage::parse(text);
    if (!parsed) {
        qWarning().noquote() << "push message with fewer than eight fields dropped:" << text.left(200);
        return;
    }
    emit message(*parsed);
}

} // namespace brisquel
