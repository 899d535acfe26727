/*
 * Obtains a registration over HTTP and then keeps a WebSocket open to the address that came with
 * it. registerDevice() sends the request, readRegistration() checks the answer and hands it to
 * open(), and connectSocket() makes the connection; text that arrives is parsed and emitted as
 * messages. m_wanted says whether the channel should be up: open() sets it, while close() and a
 * refusal by the service clear it. A disconnection leads to another try only while it is set,
 * after a pause that grows until a connection succeeds.
 */
#include "platform/PushChannel.h"

#include "platform/DownloadQueue.h"
#include "platform/PlainWebSocket.h"

#include <QDebug>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>
#include <QUrlQuery>

namespace brisquel {

namespace {
constexpr int kFirstRetryMs = 1000;
constexpr int kLongestRetryMs = 60000;
constexpr int kRegistrationTimeoutMs = 15000;
constexpr qint64 kLongestMessage = 64 * 1024;
/// A registration answer is a short JSON object; anything longer is no answer of the service.
constexpr qint64 kLongestRegistrationAnswer = 16 * 1024;
// The close code of a service that knows the registration no more.
constexpr int kClosePolicyViolated = 1008;
} // namespace

PushChannel::PushChannel(QObject *parent)
    : QObject(parent), m_retry(new QTimer(this)), m_registrationDeadlineMs(kRegistrationTimeoutMs)
{
    m_retry->setSingleShot(true);
    connect(m_retry, &QTimer::timeout, this, &PushChannel::connectSocket);
}

PushChannel::~PushChannel()
{
    // The socket is a child and outlives this body, so it is cut off here: nothing it still emits
    // may run a slot of a half-destroyed channel. The reply is not this object's child and has to
    // be dropped by hand.
    if (m_socket)
        m_socket->disconnect(this);
    dropRegistration();
}

void PushChannel::dropRegistration()
{
    // Disconnected first: a dropped request reports nothing.
    if (QNetworkReply *reply = m_registering.data()) {
        // Cleared before the abort, so that giveUp() no longer takes this reply for the current
        // one.
        m_registering = nullptr;
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
}

// Creates the socket on first use and after connectSocket() has discarded the previous one, with
// its limit and signals set before anyone can open it.
PlainWebSocket *PushChannel::socket()
{
    if (m_socket)
        return m_socket;
    m_socket = new PlainWebSocket(this);
    m_socket->setMaxMessageSize(kLongestMessage);
    connect(m_socket, &PlainWebSocket::connected, this, [this] {
        // Only a connection that succeeded resets the pause; failed tries in a row keep
        // lengthening it.
        m_retryDelayMs = 0;
        emit channelOpened();
    });
    connect(m_socket, &PlainWebSocket::disconnected, this, &PushChannel::onDisconnected);
    connect(m_socket, &PlainWebSocket::textMessageReceived, this, &PushChannel::onText);
    return m_socket;
}

void PushChannel::registerDevice(const QUrl &serviceBase, const QString &appId, const QString &sender,
                                 const QString &knownId)
{
    dropRegistration();
    const quint64 attempt = ++m_attempt;
    // Resolved as a relative reference, so the base's closing slash counts: a base path of
    // "/data/" gives "/data/push/register", but "/data" gives "/push/register".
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
    // One byte more than the limit, because the buffer never holds more than its size: with
    // exactly 16384, bytesAvailable() could not exceed the limit and checkLength would miss a long
    // answer of unannounced length.
    reply->setReadBufferSize(kLongestRegistrationAnswer + 1);
    connect(reply, &QNetworkReply::finished, this, [this, reply] { readRegistration(reply); });
    // The transfer timeout only watches for silence: a trickled or endless answer is cut here.
    const auto giveUp = [this, reply](const QString &reason) {
        if (reply != m_registering)
            return;
        dropRegistration();
        emit registrationFailed(reason);
    };
    const auto checkLength = [reply, giveUp] {
        // Reads as 0 when the answer announces no length; then the bytes received decide. An
        // announced excess is refused before the body has arrived.
        const qint64 announced = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong();
        if (std::max(announced, reply->bytesAvailable()) > kLongestRegistrationAnswer)
            giveUp(QStringLiteral("registration answer larger than %1 bytes").arg(kLongestRegistrationAnswer));
    };
    connect(reply, &QNetworkReply::metaDataChanged, this, checkLength);
    connect(reply, &QNetworkReply::readyRead, this, checkLength);
    // One byte every ten seconds would never trip the 15-second transfer timeout, but ends here.
    // With the reply as context, the timer goes when the reply does; if the answer was read before
    // that, giveUp() finds another m_registering and stays silent.
    QTimer::singleShot(m_registrationDeadlineMs, reply, [giveUp, deadline = m_registrationDeadlineMs] {
        giveUp(QStringLiteral("registration answer not complete after %1 ms").arg(deadline));
    });
}

void PushChannel::readRegistration(QNetworkReply *reply)
{
    reply->deleteLater();
    m_registering = nullptr;
    // Parsed before the error is looked at: text that is not a JSON object gives an empty object,
    // hence an empty id, and fails the check below.
    const QJsonObject answer = QJsonDocument::fromJson(reply->readAll()).object();
    const QString id = answer.value(QStringLiteral("registrationId")).toString();
    const QUrl channel(answer.value(QStringLiteral("channel")).toString());
    if (reply->error() != QNetworkReply::NoError || id.isEmpty() || !channel.isValid()
        || channel.scheme() != QLatin1String("ws")) {
        emit registrationFailed(reply->error() != QNetworkReply::NoError ? reply->errorString()
                                                                          : QStringLiteral("no registration in the answer"));
        return;
    }
    // Opened before the report, so that a slot of registered() already reads the new id and
    // address from this object.
    open(id, channel);
    emit registered(id, channel);
}

void PushChannel::open(const QString &registrationId, const QUrl &channelAddress)
{
    m_registrationId = registrationId;
    m_channelAddress = channelAddress;
    m_wanted = true;
    m_retryDelayMs = 0;
    // A retry still pending from the previous channel would otherwise tear down the new connection
    // and start it again.
    m_retry->stop();
    connectSocket();
}

void PushChannel::close()
{
    // Cleared before the socket closes, or onDisconnected() would take the closing for a drop and
    // schedule a retry.
    m_wanted = false;
    m_retry->stop();
    if (m_socket)
        m_socket->close();
}

bool PushChannel::isOpen() const
{
    return m_socket && m_socket->isOpen();
}

void PushChannel::connectSocket()
{
    if (!m_wanted)
        return;
    // Each connection gets a fresh socket: the old one's late signals, after its disconnection,
    // can then reach nothing.
    if (m_socket) {
        m_socket->disconnect(this);
        m_socket->abort();
        // Not deleted at once, since open() may have been called from a slot that this very
        // socket's signal is running.
        m_socket->deleteLater();
        m_socket = nullptr;
    }
    socket()->open(m_channelAddress);
}

void PushChannel::onDisconnected()
{
    if (!m_wanted)
        return;
    if (m_socket->closeCode() == kClosePolicyViolated) {
        // Cleared before the signal: a slot may call open() with another registration, which sets
        // it again.
        m_wanted = false;
        emit unregistered();
        return;
    }
    // Pauses run 1000, 2000, 4000, 8000, 16000, 32000, then 60000 instead of 64000, and stay
    // there.
    m_retryDelayMs = m_retryDelayMs == 0 ? kFirstRetryMs : std::min(2 * m_retryDelayMs, kLongestRetryMs);
    // Started before the report, so that a slot calling close() or open() can still stop it.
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
