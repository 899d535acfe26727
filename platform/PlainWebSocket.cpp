/*
 * Runs a WebSocket client by hand on a TCP socket, driven by that socket's signals. Opening
 * connects and then sends the HTTP upgrade request; the answer is checked against the key sent,
 * and from then on received bytes are cut into frames and complete text messages are emitted. The
 * state decides which step handles incoming data, and one buffer holds bytes that do not yet form
 * a whole answer or frame. Faults, refusals and closes lead to finish, which reports the end once;
 * abort skips that report.
 */
#include "platform/PlainWebSocket.h"

#include <QCryptographicHash>
#include <QRandomGenerator>
#include <QTcpSocket>
#include <QtEndian>

#include <utility>

namespace brisquel {

namespace {

// The value a server mixes into the client's key to show it speaks WebSocket.
constexpr char kAcceptSalt[] = "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";
constexpr int kCloseNormal = 1000;
constexpr int kCloseProtocolError = 1002;
// Stands for a close frame without a code; it is reported, not sent.
constexpr int kCloseNoCode = 1005;
constexpr int kCloseTooBig = 1009;
// The largest length the 7-bit field states directly, as 126 and 127 announce a longer field.
constexpr int kLongestControlPayload = 125;

QByteArray randomBytes(int count)
{
    QByteArray bytes(count, Qt::Uninitialized);
    for (char &b : bytes)
        b = char(QRandomGenerator::global()->bounded(256));
    return bytes;
}

/// The value of `name` among the header lines of an HTTP answer (case-insensitive), or empty.
QByteArray headerValue(const QList<QByteArray> &lines, const QByteArray &name)
{
    for (const QByteArray &line : lines) {
        const qsizetype colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().compare(name, Qt::CaseInsensitive) == 0)
            return line.mid(colon + 1).trimmed();
    }
    return {};
}

} // namespace

PlainWebSocket::PlainWebSocket(QObject *parent) : QObject(parent), m_socket(new QTcpSocket(this))
{
    connect(m_socket, &QTcpSocket::connected, this, &PlainWebSocket::sendHandshake);
    connect(m_socket, &QTcpSocket::readyRead, this, &PlainWebSocket::onReadyRead);
    connect(m_socket, &QTcpSocket::disconnected, this, &PlainWebSocket::finish);
    connect(m_socket, &QTcpSocket::errorOccurred, this, [this] {
        if (m_error.isEmpty())
            m_error = m_socket->errorString();
        // A connection that never came about reports no disconnection of its own.
        if (m_socket->state() != QAbstractSocket::ConnectedState)
            finish();
    });
}

void PlainWebSocket::open(const QUrl &address)
{
    // Drops an earlier connection silently, so its end is not taken for the new one's.
    abort();
    m_address = address;
    m_closeCode = 0;
    m_error.clear();
    m_state = State::Connecting;
    m_socket->connectToHost(address.host(), quint16(address.port(80)));
}

void PlainWebSocket::close()
{
    if (m_state == State::Open)
        endWith(kCloseNormal);
    else if (m_state != State::Closed)
        m_socket->disconnectFromHost();
}

void PlainWebSocket::abort()
{
    forgetConnection();
    // Blocked signals keep the socket's own disconnect from reaching finish.
    const QSignalBlocker quiet(m_socket);
    m_socket->abort();
}

void PlainWebSocket::sendHandshake()
{
    m_key = randomBytes(16).toBase64();
    m_state = State::Handshake;
    QByteArray target = m_address.path(QUrl::FullyEncoded).toUtf8();
    if (target.isEmpty())
        target = "/";
    if (m_address.hasQuery())
        target += '?' + m_address.query(QUrl::FullyEncoded).toUtf8();
    const QByteArray host = m_address.host(QUrl::FullyEncoded).toUtf8() + ':' + QByteArray::number(m_address.port(80));
    m_socket->write("GET " + target + " HTTP/1.1\r\nHost: " + host
                    + "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: " + m_key
                    + "\r\nSec-WebSocket-Version: 13\r\n\r\n");
}

void PlainWebSocket::onReadyRead()
{
    m_buffer += m_socket->readAll();
    if (m_state == State::Handshake && !readHandshake())
        return;
    // Frames may arrive in the same read as the handshake, so parsing goes on at once. The state
    // is tested before each frame, as handling one may end the connection. While Closing, frames
    // are still read, but text is not delivered and pings go unanswered.
    while ((m_state == State::Open || m_state == State::Closing) && readFrame()) {
    }
}

bool PlainWebSocket::readHandshake()
{
    const qsizetype end = m_buffer.indexOf("\r\n\r\n");
    if (end < 0)
        return false;
    const QList<QByteArray> lines = m_buffer.left(end).split('\n');
    // What follows the blank line already belongs to frames and stays buffered.
    m_buffer.remove(0, end + 4);
    const QByteArray expected =
            QCryptographicHash::hash(m_key + kAcceptSalt, QCryptographicHash::Sha1).toBase64();
    if (!lines.first().startsWith("HTTP/1.1 101") || headerValue(lines, "Sec-WebSocket-Accept") != expected) {
        m_error = QStringLiteral("no WebSocket upgrade: ") + QString::fromLatin1(lines.first().trimmed());
        m_socket->abort();
        // Returns at once if the socket's abort already led here, so the end is reported once.
        finish();
        return false;
    }
    m_state = State::Open;
    emit connected();
    return true;
}

bool PlainWebSocket::readFrame()
{
    if (m_buffer.size() < 2)
        return false;
    const auto *bytes = reinterpret_cast<const uchar *>(m_buffer.constData());
    const bool final = bytes[0] & 0x80;
    const int opcode = bytes[0] & 0x0f;
    if ((bytes[0] & 0x70) || (bytes[1] & 0x80)) { // no extension was agreed; a server never masks
        fail(kCloseProtocolError, QStringLiteral("malformed frame"));
        return false;
    }
    // Lengths up to 125 sit in the second byte itself. 126 announces two more bytes, so 7E 01 00
    // gives 256 with a 4-byte header; 127 announces eight.
    qsizetype header = 2;
    quint64 length = bytes[1] & 0x7f;
    if (length == 126) {
        header = 4;
        if (m_buffer.size() < header)
            return false;
        length = qFromBigEndian<quint16>(bytes + 2);
    } else if (length == 127) {
        header = 10;
        if (m_buffer.size() < header)
            return false;
        length = qFromBigEndian<quint64>(bytes + 2);
    }
    // Checked before the payload is complete, so an oversized frame is refused without waiting for
    // it. The unsigned comparison comes first, so a huge length cannot turn negative in the sum.
    if (length > quint64(m_maxMessageBytes) || m_message.size() + qint64(length) > m_maxMessageBytes) {
        fail(kCloseTooBig, QStringLiteral("message larger than %1 bytes").arg(m_maxMessageBytes));
        return false;
    }
    if (quint64(m_buffer.size() - header) < length)
        return false;
    // Copied and removed before handling, as endWith may clear the buffer.
    const QByteArray payload = m_buffer.mid(header, qsizetype(length));
    m_buffer.remove(0, header + qsizetype(length));
    onFrame(opcode, final, payload);
    return true;
}

void PlainWebSocket::onFrame(int opcode, bool final, const QByteArray &payload)
{
    switch (opcode) {
    case Text:
    case Binary:
    case Continuation:
        // A continuation needs an open message, and a new message needs the last one finished.
        if ((opcode == Continuation) != m_inMessage) {
            fail(kCloseProtocolError, QStringLiteral("frame out of sequence"));
            return;
        }
        if (opcode != Continuation) {
            m_message.clear();
            m_textMessage = opcode == Text;
        }
        // Joined as bytes and decoded at the end, since a character may be split between frames.
        m_message += payload;
        m_inMessage = !final;
        // The channel speaks text: a binary message is read to its end and dropped.
        if (final && m_textMessage && m_state == State::Open)
            emit textMessageReceived(QString::fromUtf8(std::exchange(m_message, {})));
        return;
    case Ping:
        if (m_state == State::Open)
            sendControl(Pong, payload);
        return;
    case Pong:
        return;
    case Close:
        m_closeCode = payload.size() >= 2 ? qFromBigEndian<quint16>(payload.constData()) : kCloseNoCode;
        if (m_state == State::Open)
            sendControl(Close, payload.left(2));
        m_state = State::Closing;
        m_socket->disconnectFromHost();
        return;
    default:
        fail(kCloseProtocolError, QStringLiteral("unknown frame kind %1").arg(opcode));
    }
}

void PlainWebSocket::sendControl(int opcode, const QByteArray &payload)
{
    // Every frame a client sends is masked with a fresh key.
    const QByteArray body = payload.left(kLongestControlPayload);
    const QByteArray mask = randomBytes(4);
    QByteArray frame;
    frame.reserve(6 + body.size());
    frame.append(char(0x80 | opcode));
    // Mask bit and length: a two-byte close payload gives 0x82.
    frame.append(char(0x80 | body.size()));
    frame.append(mask);
    for (qsizetype i = 0; i < body.size(); ++i)
        frame.append(char(body[i] ^ mask[i % 4]));
    m_socket->write(frame);
}

void PlainWebSocket::fail(int code, const QString &reason)
{
    // Stored first, as disconnecting may reach finish, whose receivers can read it.
    m_error = reason;
    endWith(code);
}

void PlainWebSocket::endWith(int code)
{
    if (m_state == State::Open) {
        QByteArray payload(2, Qt::Uninitialized);
        qToBigEndian(quint16(code), payload.data());
        sendControl(Close, payload);
    }
    m_closeCode = code;
    m_state = State::Closing;
    m_buffer.clear();
    // Qt writes pending data before it disconnects, so the close frame still goes out.
    m_socket->disconnectFromHost();
}

void PlainWebSocket::finish()
{
    if (m_state == State::Closed)
        return;
    // The close code and error text are left for receivers to read.
    forgetConnection();
    emit disconnected();
}

void PlainWebSocket::forgetConnection()
{
    m_state = State::Closed;
    m_buffer.clear();
    m_message.clear();
    m_inMessage = false;
}

} // namespace brisquel
