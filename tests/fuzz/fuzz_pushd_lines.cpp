// The line reader of the desktop push client's protocol, on both ends of its local socket: any
// bytes, arriving in any pieces, give back exactly the complete lines within the limit, in
// order, and nothing from the first line that is too long onwards.
#include "FuzzSupport.h"

#include "platform/PushdProtocol.h"

using namespace brisquel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::silenceLog();
    if (size < 2)
        return 0;
    // The first two bytes choose a small limit and the size of the pieces, so that short inputs
    // reach every edge of the limit.
    const qsizetype limit = 1 + data[0] % 128;
    const qsizetype piece = 1 + data[1] % 64;
    const QByteArray stream = fuzz::bytes(data + 2, size - 2);

    pushd::LineReader reader(limit);
    QList<QByteArray> lines;
    bool withinBounds = true;
    for (qsizetype at = 0; at < stream.size(); at += piece) {
        const qsizetype before = lines.size();
        const bool fed = reader.feed(stream.mid(at, piece), &lines);
        fuzz::require(withinBounds || (!fed && lines.size() == before), "nothing after a line too long");
        withinBounds = withinBounds && fed;
    }

    QByteArray joined;
    for (const QByteArray &line : std::as_const(lines)) {
        fuzz::require(line.endsWith('\n') && line.indexOf('\n') == line.size() - 1, "one line feed, at the end", line);
        fuzz::require(line.size() <= limit, "no line beyond the limit", line);
        joined += line;
        (void)pushd::parseLine(line);
    }
    fuzz::require(stream.startsWith(joined), "the lines are the stream's start, in order", joined);
    // What follows the lines handed on: a line too long, or the start of one still within it.
    const QByteArray rest = stream.mid(joined.size());
    const qsizetype feed = rest.indexOf('\n');
    fuzz::require(withinBounds == (feed < 0 && rest.size() < limit), "the rest is told apart", rest);
    fuzz::require(withinBounds || (feed >= 0 ? feed + 1 > limit : rest.size() >= limit), "cut off only by a line too long", rest);
    return 0;
}
