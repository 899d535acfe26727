/*
 * Carries one WebSocket channel over an owned socket. Socket bytes enter at read(), which hands
 * them to readHead() until the handshake is answered and to readFrames() after that; a head that
 * is refused gets a plain HTTP 400. One timer serves two stages, first bounding the wait for the
 * handshake and later the wait for the client to hang up. An orderly end goes through closeWith()
 * and a forced one through drop(), and both lead to finish(), which announces the end once.
 */
#include "ChannelConnection.h"

#include "HttpMessage.h"

#include <QTcpSocket>

namespace dataserver {

namespace {

constexpr qint64 readPieceBytes = 16 * 1024;

// The value of a header of the head, empty when absent.
QByteArray headerValue(const QByteArray &head, const QByteArray &name)
{
    for (const QByteArray &line : head.split('\n')) {
        const qsizetype colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().compare(name, Qt::CaseInsensitive) == 0)
            return line.mid(colon + 1).trimmed();
    }
    return {};
}

// Compares whole items of a comma-separated value, so "keep-alive, Upgrade" holds the token
// "upgrade" but "upgrades" does not.
bool hasToken(const QByteArray &value, const QByteArray &token)
{
    for (const QByteArray &part : value.split(','))
        if (part.trimmed().compare(token, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

} // namespace

QByteArray handshakeAnswer(const QByteArray &head)
{
    const Request request = parseRequestHead(head);
    const QByteArray key = headerValue(head, "Sec-WebSocket-Key");
    if (request.parseError || request.method != "GET" || !hasToken(headerValue(head, "Upgrade"), "websocket")
        || !hasToken(headerValue(head, "Connection"), "upgrade") || headerValue(head, "Sec-WebSocket-Version") != "13"
        || key.isEmpty())
        return {};
    return "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Accept: "
           + webSocketAccept(key) + "\r\n\r\n";
}

ChannelConnection::ChannelConnection(QTcpSocket *socket, QObject *parent) : QObject(parent), m_socket(socket)
{
    socket->setParent(this);
    connect(socket, &QTcpSocket::readyRead, this, &ChannelConnection::read);
    connect(socket, &QTcpSocket::disconnected, this, &ChannelConnection::finish);
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &ChannelConnection::drop);
    m_timer.start(handshakeTimeoutMs);
    // Bytes that came before the connect above raise no new readyRead, so they are read from here.
    // The call waits for the event loop, which gives the creator time to connect to opened()
    // first.
    if (socket->bytesAvailable() > 0)
        QTimer::singleShot(0, this, &ChannelConnection::read);
}

void ChannelConnection::sendText(const QString &text)
{
    if (m_open && !m_closing)
        send(serverFrame(opcode::text, text.toUtf8()));
}

void ChannelConnection::close(quint16 code, const QByteArray &reason)
{
    if (!m_closing)
        closeWith(closeFrame(code, reason));
}

// Writes the last bytes and ends the connection; nothing more is read or sent.
void ChannelConnection::closeWith(const QByteArray &last)
{
    m_closing = true;
    m_socket->write(last);
    m_socket->disconnectFromHost();
    m_timer.start(closingTimeoutMs); // for a client that never takes the close
}

void ChannelConnection::read()
{
    if (m_closing) {
        // Input after the close is thrown away, so it does not pile up in the socket while the
        // last bytes go out.
        m_socket->readAll();
        return;
    }
    if (!m_open) {
        readHead();
        return;
    }
    while (m_socket->bytesAvailable() > 0 && !m_closing)
        readFrames(m_socket->read(readPieceBytes));
}

void ChannelConnection::readHead()
{
    // At most one byte past the limit is taken: a head still without its end at that size is known
    // to be too long and is refused below. Whatever follows stays in the socket.
    m_head += m_socket->read(maxRequestHeadBytes + 1 - m_head.size());
    const qsizetype end = requestHeadEnd(m_head);
    if (end < 0 && m_head.size() <= maxRequestHeadBytes)
        return;
    const QByteArray answer = end < 0 ? QByteArray() : handshakeAnswer(m_head.left(end));
    if (answer.isEmpty()) {
        const Response refusal = textResponse(400, "a WebSocket handshake is expected");
        closeWith(serializeHead(refusal) + refusal.body);
        return;
    }
    m_socket->write(answer);
    m_open = true;
    m_timer.stop();
    // Bytes behind the head are already the client's first frames. They are copied out before
    // m_head is cleared, and handled after opened() so that the receiver knows the target first.
    const QByteArray rest = m_head.mid(end);
    const Request request = parseRequestHead(m_head.left(end));
    m_head.clear();
    emit opened(request.target);
    if (!rest.isEmpty())
        readFrames(rest);
    // More may be waiting in the socket than the head's read took. If a receiver of opened()
    // closed the channel, this call only discards it.
    read();
}

void ChannelConnection::readFrames(const QByteArray &bytes)
{
    QList<ClientMessage> messages;
    const bool sound = m_reader.read(bytes, &messages);
    // Messages completed ahead of a broken frame are still handled, and the failure is reported
    // after them. Any answer may end the connection, hence the check on each turn.
    for (const ClientMessage &message : std::as_const(messages)) {
        if (m_closing)
            return;
        if (message.opcode == opcode::ping)
            send(serverFrame(opcode::pong, message.payload));
        else if (message.opcode == opcode::close)
            close(message.closeCode == closeCode::noCode ? closeCode::normal : message.closeCode, {});
        // The service takes nothing else from a device: its text and pongs are read and let go.
    }
    if (!sound)
        close(m_reader.failureCode(), m_reader.failureReason());
}

void ChannelConnection::send(const QByteArray &frame)
{
    if (m_socket->bytesToWrite() + frame.size() > maxQueuedBytes) {
        drop(); // the client reads nothing: what it was sent is let go with the connection
        return;
    }
    m_socket->write(frame);
}

void ChannelConnection::drop()
{
    // Set before abort(), which can emit disconnected and so run finish() at once; the second
    // finish() below then does nothing. It also stops the loops in read() and readFrames() when
    // send() drops the connection under them.
    m_closing = true;
    m_socket->abort();
    finish();
}

void ChannelConnection::finish()
{
    if (m_finished)
        return;
    m_finished = true;
    emit closed();
    deleteLater();
}

} // namespace dataserver
