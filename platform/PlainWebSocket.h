#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QUrl>

class QTcpSocket;

namespace brisquel {

/// The client end of a WebSocket over plain TCP (`ws://` addresses), for text messages. Unlike
/// Qt's socket it sets up no TLS support (the OpenSSL libraries and their configuration, some
/// milliseconds and megabytes at start-up) for a channel that never uses it. Answers pings,
/// answers a close with a close, and ends the connection on a message above the size limit or a
/// frame that breaks the protocol. Everything reports as signals on the event thread.
class PlainWebSocket : public QObject {
    Q_OBJECT
public:
    explicit PlainWebSocket(QObject *parent = nullptr);

    /// Connects to `address` (ws://host[:port]/path?query) and asks for the WebSocket upgrade;
    /// `connected`, or `disconnected` when the attempt fails.
    void open(const QUrl &address);
    /// Asks the peer to close (code 1000); `disconnected` follows.
    void close();
    /// Drops the connection at once, without `disconnected`.
    void abort();
    bool isOpen() const { return m_state == State::Open; }

    /// The code of the peer's close frame (1005 when it gave none), or of this side's when it
    /// ended the connection; 0 while no close happened.
    int closeCode() const { return m_closeCode; }
    QString errorString() const { return m_error; }
    void setMaxMessageSize(qint64 bytes) { m_maxMessageBytes = bytes; }

signals:
    void connected();
    /// The connection ended, or never came about (refused, or no upgrade).
    void disconnected();
    void textMessageReceived(const QString &text);

private:
    enum class State { Closed, Connecting, Handshake, Open, Closing };
    enum Opcode { Continuation = 0x0, Text = 0x1, Binary = 0x2, Close = 0x8, Ping = 0x9, Pong = 0xA };

    void sendHandshake();
    void onReadyRead();
    bool readHandshake();
    /// Reads one whole frame from the buffer; false when it holds no whole frame yet.
    bool readFrame();
    void onFrame(int opcode, bool final, const QByteArray &payload);
    void sendControl(int opcode, const QByteArray &payload);
    /// Ends the connection for a fault of the peer's: a close frame with `code`, then the end.
    void fail(int code, const QString &reason);
    /// Sends a close frame with `code` while open, then ends the connection.
    void endWith(int code);
    void finish();
    /// Closed, with nothing of the connection's frames kept.
    void forgetConnection();

    QTcpSocket *m_socket;
    QUrl m_address;
    QByteArray m_key;
    QByteArray m_buffer;
    QByteArray m_message;
    bool m_inMessage = false;
    bool m_textMessage = false;
    State m_state = State::Closed;
    int m_closeCode = 0;
    QString m_error;
    qint64 m_maxMessageBytes = 1 << 20;
};

} // namespace brisquel
