/*
 * Turns the bytes of a client's WebSocket connection into messages and builds the frames sent
 * back. read appends new bytes to m_pending and calls takeFrame until no whole frame is left;
 * takeFrame checks the header, unmasks the payload and hands it to takeMessage, which joins
 * fragments in m_message. m_messageOpcode is -1 between messages, and the checks on continuations
 * and new messages rest on it. fail makes a failure permanent, while serverFrame, closeFrame and
 * webSocketAccept keep no state.
 */
#include "WebSocketFrames.h"

#include <QCryptographicHash>

namespace dataserver {

namespace {

constexpr quint8 finalBit = 0x80, reservedBits = 0x70, opcodeBits = 0x0F, maskBit = 0x80;
constexpr qsizetype maxControlPayload = 125;

bool isControl(quint8 frameOpcode)
{
    return frameOpcode >= opcode::close;
}

quint64 bigEndian(const char *bytes, int count)
{
    quint64 value = 0;
    for (int i = 0; i < count; ++i)
        value = value << 8 | quint8(bytes[i]);
    return value;
}

} // namespace

// Messages completed before a bad frame in the same bytes stay in *messages even though the result
// is false.
bool ClientFrameReader::read(const QByteArray &bytes, QList<ClientMessage> *messages)
{
    if (m_failureCode)
        return false;
    m_pending += bytes;
    qsizetype at = 0;
    for (;;) {
        const qsizetype length = takeFrame(QByteArrayView(m_pending).sliced(at), messages);
        if (length < 0)
            return false;
        if (length == 0)
            break;
        at += length;
    }
    // Removed once after the loop, as takeFrame reads through a view into m_pending.
    m_pending.remove(0, at);
    return true;
}

qsizetype ClientFrameReader::takeFrame(QByteArrayView bytes, QList<ClientMessage> *messages)
{
    if (bytes.size() < 2)
        return 0;
    const quint8 first = quint8(bytes[0]), second = quint8(bytes[1]);
    const quint8 frameOpcode = first & opcodeBits;
    const bool final = first & finalBit;
    if (first & reservedBits)
        return fail(closeCode::protocolError, "reserved bits set");
    if (!(second & maskBit))
        return fail(closeCode::protocolError, "a client's frame must be masked");
    // Opcodes 0x3 to 0x7 and 0xB to 0xF are refused.
    const bool known = frameOpcode <= opcode::binary || (frameOpcode >= opcode::close && frameOpcode <= opcode::pong);
    if (!known)
        return fail(closeCode::protocolError, "unknown opcode");
    qsizetype at = 2;
    quint64 payloadLength = second & 0x7F;
    if (payloadLength >= 126) {
        // A 7-bit length of 126 means that two length bytes follow, 127 means eight. For example,
        // 126 followed by 0x01 0x00 gives 256.
        const int extra = payloadLength == 126 ? 2 : 8;
        if (bytes.size() < at + extra)
            return 0;
        payloadLength = bigEndian(bytes.data() + at, extra);
        at += extra;
    }
    if (isControl(frameOpcode) && (!final || payloadLength > maxControlPayload))
        return fail(closeCode::protocolError, "a control frame is short and whole");
    if (frameOpcode == opcode::continuation && m_messageOpcode < 0)
        return fail(closeCode::protocolError, "a continuation without a message");
    if ((frameOpcode == opcode::text || frameOpcode == opcode::binary) && m_messageOpcode >= 0)
        return fail(closeCode::protocolError, "a new message inside a fragmented one");
    // The difference cannot go negative, since each earlier fragment passed this test: with 60000
    // bytes held, 5536 more may come. Testing before the cast below also keeps a huge 64-bit
    // length from overflowing qsizetype.
    if (!isControl(frameOpcode) && payloadLength > quint64(maxMessageBytes - m_message.size()))
        return fail(closeCode::tooBig, "message larger than 64 KB");
    const qsizetype maskAt = at;
    at += 4;
    if (bytes.size() < at + qsizetype(payloadLength))
        return 0;
    QByteArray payload = bytes.sliced(at, qsizetype(payloadLength)).toByteArray();
    for (qsizetype i = 0; i < payload.size(); ++i)
        payload[i] = char(payload[i] ^ bytes[maskAt + i % 4]);
    if (frameOpcode == opcode::close && payload.size() == 1)
        return fail(closeCode::protocolError, "a close code has two bytes");
    takeMessage(frameOpcode, final, std::move(payload), messages);
    return at + qsizetype(payloadLength);
}

void ClientFrameReader::takeMessage(quint8 frameOpcode, bool final, QByteArray payload,
                                    QList<ClientMessage> *messages)
{
    if (isControl(frameOpcode)) {
        // A control frame may arrive between two fragments, so it leaves m_message and
        // m_messageOpcode alone.
        ClientMessage control{frameOpcode, payload, closeCode::noCode};
        if (frameOpcode == opcode::close && payload.size() >= 2)
            control.closeCode = quint16(bigEndian(payload.constData(), 2));
        messages->append(control);
        return;
    }
    // A continuation keeps the opcode of the message's first frame.
    if (frameOpcode != opcode::continuation)
        m_messageOpcode = frameOpcode;
    m_message += payload;
    if (!final)
        return;
    messages->append({quint8(m_messageOpcode), std::exchange(m_message, {}), closeCode::noCode});
    m_messageOpcode = -1;
}

// Clears m_pending, which takeFrame's view points into, so takeFrame has to return this -1 at once
// without reading further.
qsizetype ClientFrameReader::fail(quint16 code, const char *reason)
{
    m_failureCode = code;
    m_failureReason = reason;
    m_pending.clear();
    m_message.clear();
    return -1;
}

QByteArray serverFrame(quint8 frameOpcode, const QByteArray &payload)
{
    QByteArray frame(1, char(finalBit | frameOpcode));
    const qsizetype length = payload.size();
    // The shortest length form is chosen: 300 bytes give 126, 0x01, 0x2C.
    if (length < 126) {
        frame += char(length);
    } else if (length <= 0xFFFF) {
        frame += char(126);
        frame += char(length >> 8);
        frame += char(length & 0xFF);
    } else {
        frame += char(127);
        for (int shift = 56; shift >= 0; shift -= 8)
            frame += char((quint64(length) >> shift) & 0xFF);
    }
    return frame + payload;
}

QByteArray closeFrame(quint16 code, const QByteArray &reason)
{
    QByteArray payload(1, char(code >> 8));
    payload += char(code & 0xFF);
    // The two code bytes leave 123 for the reason, which is cut to fit a control frame.
    return serverFrame(opcode::close, payload + reason.left(maxControlPayload - 2));
}

QByteArray webSocketAccept(const QByteArray &key)
{
    return QCryptographicHash::hash(key + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11", QCryptographicHash::Sha1).toBase64();
}

} // namespace dataserver
