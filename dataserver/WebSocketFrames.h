#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

namespace dataserver {

namespace opcode {
constexpr quint8 continuation = 0x0, text = 0x1, binary = 0x2, close = 0x8, ping = 0x9, pong = 0xA;
}

namespace closeCode {
constexpr quint16 normal = 1000, protocolError = 1002, noCode = 1005, tooBig = 1009, policy = 1008,
                  tryAgainLater = 1013;
}

// One message of a client's: a data message with its fragments joined, or a control frame.
struct ClientMessage {
    quint8 opcode = opcode::text;
    QByteArray payload;                // unmasked
    quint16 closeCode = closeCode::noCode; // of a close frame, when it carries one
};

// Reads the frames of one client's WebSocket connection as they arrive (RFC 6455). A client's
// frames are masked; a message, all its fragments together, holds at most maxMessageBytes, and
// a frame's header tells whether it would exceed that before its payload is held.
class ClientFrameReader
{
public:
    static constexpr qsizetype maxMessageBytes = 64 * 1024;

    // Takes what arrived and appends each complete message to *messages. False once the
    // client broke the protocol or the bound: failureCode() and failureReason() then say how
    // to close, and nothing more is read.
    bool read(const QByteArray &bytes, QList<ClientMessage> *messages);
    quint16 failureCode() const { return m_failureCode; }
    QByteArray failureReason() const { return m_failureReason; }
    // Bytes held: a partial frame and the fragments of a message so far.
    qsizetype heldBytes() const { return m_pending.size() + m_message.size(); }

private:
    // Reads the frame at the front of bytes: its length, 0 when it is not all there yet, -1 on
    // a failure.
    qsizetype takeFrame(QByteArrayView bytes, QList<ClientMessage> *messages);
    void takeMessage(quint8 frameOpcode, bool final, QByteArray payload, QList<ClientMessage> *messages);
    qsizetype fail(quint16 code, const char *reason);

    QByteArray m_pending;
    QByteArray m_message;
    int m_messageOpcode = -1; // text or binary while a fragmented message is arriving
    quint16 m_failureCode = 0;
    QByteArray m_failureReason;
};

// A frame of the server's: final and unmasked.
QByteArray serverFrame(quint8 frameOpcode, const QByteArray &payload);
QByteArray closeFrame(quint16 code, const QByteArray &reason = {});
// The Sec-WebSocket-Accept answer to a client's Sec-WebSocket-Key.
QByteArray webSocketAccept(const QByteArray &key);

} // namespace dataserver
