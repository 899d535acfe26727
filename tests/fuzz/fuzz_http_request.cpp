// The stand-in server's request reader: the bytes a client sends, cut at its head's end as the
// server cuts them, then the request line read and an answer's head written.
#include "FuzzSupport.h"

#include "HttpMessage.h"

#include <algorithm>

using namespace dataserver;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input = brisquel::fuzz::bytes(data, size).left(maxRequestHeadBytes + 1);
    const qsizetype end = requestHeadEnd(input);
    brisquel::fuzz::require(end <= input.size(), "head ends inside the input");
    if (end < 0)
        return 0;
    const Request request = parseRequestHead(input.left(end));
    if (request.parseError) {
        brisquel::fuzz::require(request.parseError == 400, "a head that is no request is a 400");
        return 0;
    }
    const auto printable = [](char c) { return c > 0x20 && c < 0x7f; };
    brisquel::fuzz::require(request.target.startsWith('/'), "origin-form target", request.target);
    brisquel::fuzz::require(std::all_of(request.target.begin(), request.target.end(), printable),
                            "target of visible characters", request.target);
    const qsizetype question = request.target.indexOf('?');
    const QByteArray rejoined = question < 0 ? request.rawPath : request.rawPath + '?' + request.rawQuery;
    brisquel::fuzz::require(rejoined == request.target, "path and query make up the target", request.target);
    const QByteArray head = serializeHead(textResponse(404, request.target));
    brisquel::fuzz::require(head.indexOf("\r\n\r\n") == head.size() - 4, "one head, closed by the server", head);
    return 0;
}
