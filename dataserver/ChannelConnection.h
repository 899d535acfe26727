#pragma once

#include "WebSocketFrames.h"

#include <QObject>
#include <QTimer>

class QTcpSocket;

namespace dataserver {

// One device's WebSocket channel: the opening handshake, then frames both ways. What a client
// can make it hold is bounded: the head (maxRequestHeadBytes), one message of the client's
// (ClientFrameReader), and maxQueuedBytes waiting for a client that does not read; past that
// the connection is dropped. The connection owns its socket and deletes itself once closed.
class ChannelConnection : public QObject
{
    Q_OBJECT
public:
    static constexpr qint64 maxQueuedBytes = 256 * 1024;
    static constexpr int handshakeTimeoutMs = 30000;
    static constexpr int closingTimeoutMs = 5000;

    ChannelConnection(QTcpSocket *socket, QObject *parent = nullptr);

    void sendText(const QString &text);
    // Sends a close frame and ends the connection; nothing more is read or sent.
    void close(quint16 code, const QByteArray &reason);

signals:
    // The handshake asked for this target (path and query, still encoded): the receiver takes
    // the channel or closes it.
    void opened(const QByteArray &target);
    void closed();

private:
    void read();
    void readHead();
    void readFrames(const QByteArray &bytes);
    void send(const QByteArray &frame);
    void closeWith(const QByteArray &last);
    void drop();
    void finish();

    QTcpSocket *m_socket;
    QTimer m_timer;
    QByteArray m_head;
    ClientFrameReader m_reader;
    bool m_open = false;
    bool m_closing = false;
    bool m_finished = false;
};

// The answer to a WebSocket opening handshake: "101 Switching Protocols" with its accept
// value, or nothing when the head asks for no WebSocket (a GET with Upgrade, Connection,
// version 13 and a key).
QByteArray handshakeAnswer(const QByteArray &head);

} // namespace dataserver
