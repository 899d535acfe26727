/*
 * Reads the head of an HTTP request and builds the head of the answer. requestHeadEnd tells when
 * enough bytes have arrived, and parseRequestHead then splits the request line, reporting failure
 * through parseError. On the way out, statusHasBody and bodyBytes decide which body headers
 * serializeHead writes. No state is kept between calls.
 */
#include "HttpMessage.h"

#include <algorithm>

namespace dataserver {

// Whichever blank line comes first wins, so a head with bare line feeds ends there even if a CRLF
// pair follows in the body.
qsizetype requestHeadEnd(const QByteArray &buf)
{
    const qsizetype crlf = buf.indexOf("\r\n\r\n");
    const qsizetype lf = buf.indexOf("\n\n");
    if (crlf >= 0 && (lf < 0 || crlf < lf))
        return crlf + 4;
    return lf >= 0 ? lf + 2 : -1;
}

static bool isTokenChar(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-';
}

static bool isVisibleAscii(char c)
{
    // Bytes from 0x80 up fail whether char is signed (negative) or unsigned (above 0x7f).
    return c > 0x20 && c < 0x7f;
}

Request parseRequestHead(const QByteArray &head)
{
    // Every rejection returns this one, with its method, target and path left empty.
    Request malformed;
    malformed.parseError = 400;
    const qsizetype lineEnd = head.indexOf('\n');
    QByteArray line = head.left(lineEnd < 0 ? head.size() : lineEnd);
    if (line.endsWith('\r'))
        line.chop(1);
    // Splitting on single blanks makes a doubled blank yield a fourth, empty part, which is
    // rejected.
    const QList<QByteArray> parts = line.split(' ');
    if (parts.size() != 3 || !parts[2].startsWith("HTTP/1."))
        return malformed;
    const QByteArray &method = parts[0];
    const QByteArray &target = parts[1];
    const bool methodOk = !method.isEmpty() && std::all_of(method.begin(), method.end(), isTokenChar);
    const bool targetOk = target.startsWith('/') && std::all_of(target.begin(), target.end(), isVisibleAscii);
    if (!methodOk || !targetOk)
        return malformed;
    Request request;
    request.method = method;
    request.target = target;
    // Only the first question mark divides: "/a?b=1?c" gives the path "/a" and the query "b=1?c".
    const qsizetype question = target.indexOf('?');
    request.rawPath = question < 0 ? target : target.left(question);
    request.rawQuery = question < 0 ? QByteArray() : target.mid(question + 1);
    return request;
}

Response textResponse(int status, const QByteArray &text)
{
    Response response;
    response.status = status;
    response.body = text + '\n';
    return response;
}

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 204: return "No Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 304: return "Not Modified";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 408: return "Request Timeout";
    case 429: return "Too Many Requests";
    case 431: return "Request Header Fields Too Large";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    case 504: return "Gateway Timeout";
    default: return "Status";
    }
}

bool statusHasBody(int status)
{
    return status >= 200 && status != 204 && status != 304;
}

qint64 bodyBytes(const Response &response)
{
    // Filler outranks a file, and a file outranks the in-memory body; the code that sends the body
    // must choose in the same order, or the announced length would not match.
    if (response.fillerBytes > 0)
        return response.fillerBytes;
    return response.file.isEmpty() ? response.body.size() : response.fileBytes;
}

QByteArray serializeHead(const Response &response)
{
    QByteArray out = "HTTP/1.1 " + QByteArray::number(response.status) + ' '
        + reasonPhrase(response.status) + "\r\n";
    // An empty body still announces "Content-Length: 0", whereas 204 and 304 get neither header.
    if (statusHasBody(response.status)) {
        out += "Content-Type: " + response.contentType + "\r\n";
        if (response.fillerBytes == 0)
            out += "Content-Length: " + QByteArray::number(bodyBytes(response)) + "\r\n";
    }
    // Extra headers go out for every status, including those without a body.
    for (const auto &[name, value] : response.extraHeaders)
        out += name + ": " + value + "\r\n";
    return out + "Connection: close\r\n\r\n";
}

QByteArray contentTypeForName(const QByteArray &fileName)
{
    // Lowercasing first lets "MAP.PNG" match; names with no listed ending fall through to plain
    // bytes.
    const QByteArray name = fileName.toLower();
    if (name.endsWith(".xml"))
        return "application/xml; charset=utf-8";
    if (name.endsWith(".png"))
        return "image/png";
    if (name.endsWith(".jpg") || name.endsWith(".jpeg"))
        return "image/jpeg";
    if (name.endsWith(".gif"))
        return "image/gif";
    if (name.endsWith(".json"))
        return "application/json; charset=utf-8";
    if (name.endsWith(".html") || name.endsWith(".htm"))
        return "text/html; charset=utf-8";
    if (name.endsWith(".txt") || name.endsWith(".po"))
        return "text/plain; charset=utf-8";
    if (name.endsWith(".rss"))
        return "application/rss+xml; charset=utf-8";
    return "application/octet-stream";
}

} // namespace dataserver
