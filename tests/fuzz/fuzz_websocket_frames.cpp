// The stand-in push channel's reader of a client's WebSocket frames: the bytes read whole and in
// pieces (the first byte sets the piece size) give the same messages and the same failure, and
// what the reader holds or hands on stays within its bounds.
#include "FuzzSupport.h"

#include "WebSocketFrames.h"

using namespace dataserver;

namespace {

// Holds what one reading of the stream gave, so that two readings can be compared. The entry point
// reads the same bytes twice, once whole and once in pieces, each time through a fresh reader, so
// no state passes between them. Failure codes and message counts are compared first, then each
// message's payload and limits.
struct Outcome {
    QList<ClientMessage> messages;
    quint16 failure = 0;
};

Outcome readInPieces(const QByteArray &bytes, qsizetype piece)
{
    ClientFrameReader reader;
    Outcome outcome;
    for (qsizetype at = 0; at < bytes.size(); at += piece) {
        const bool sound = reader.read(bytes.mid(at, piece), &outcome.messages);
        brisquel::fuzz::require(reader.heldBytes() <= 2 * ClientFrameReader::maxMessageBytes + 14,
                                "a partial frame and one message held at most");
        if (!sound) {
            // Two more bytes are offered after the failure to see that the reader goes on
            // refusing; the loop then ends, leaving the remaining pieces unread.
            brisquel::fuzz::require(!reader.read("\x81\x80", &outcome.messages), "nothing is read after a failure");
            break;
        }
    }
    outcome.failure = reader.failureCode();
    return outcome;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    // Gives 1 to 64, never a step of zero that would keep the loop from ending: byte 63 gives 64,
    // byte 64 gives 1 again.
    const qsizetype piece = 1 + data[0] % 64;
    const QByteArray bytes = brisquel::fuzz::bytes(data + 1, size - 1);
    const Outcome whole = readInPieces(bytes, qMax<qsizetype>(1, bytes.size()));
    const Outcome pieces = readInPieces(bytes, piece);
    brisquel::fuzz::require(whole.failure == pieces.failure, "the same failure whole and in pieces");
    // Equal counts are needed before the loop below, which uses one index for both lists.
    brisquel::fuzz::require(whole.messages.size() == pieces.messages.size(), "the same messages whole and in pieces");
    const QList<quint16> failures = {0, closeCode::protocolError, closeCode::tooBig};
    brisquel::fuzz::require(failures.contains(whole.failure), "a protocol error or a message too big");
    for (qsizetype i = 0; i < whole.messages.size(); ++i) {
        const ClientMessage &message = whole.messages[i];
        brisquel::fuzz::require(message.payload == pieces.messages[i].payload, "the same payload whole and in pieces");
        brisquel::fuzz::require(message.payload.size() <= ClientFrameReader::maxMessageBytes, "a message of 64 KB at most");
        const bool control = message.opcode >= opcode::close;
        brisquel::fuzz::require(!control || message.payload.size() <= 125, "a control frame of 125 bytes at most");
        brisquel::fuzz::require(message.opcode != opcode::continuation, "fragments are joined into their message");
    }
    return 0;
}
