#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>

namespace dataserver {

// The heads of requests are small; anything larger is refused rather than buffered.
constexpr qsizetype maxRequestHeadBytes = 8 * 1024;

struct Request {
    QByteArray method;
    QByteArray target;   // exactly as received: path and query, still percent-encoded
    QByteArray rawPath;  // target up to the first '?'
    QByteArray rawQuery; // after the first '?', empty if none
    int parseError = 0;  // an HTTP status when the head could not be read, else 0
};

struct Response {
    int status = 200;
    QByteArray contentType = "text/plain; charset=utf-8";
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> extraHeaders;
};

// Finds the end of a request head in buf: the index just past the blank line, or -1.
qsizetype requestHeadEnd(const QByteArray &buf);

// Reads the request line of a complete head. Only origin-form targets ("/...") are accepted.
Request parseRequestHead(const QByteArray &head);

Response textResponse(int status, const QByteArray &text);

// Status line, headers and body (none for HEAD), always closing the connection.
QByteArray serializeResponse(const Response &response, bool withBody);

QByteArray reasonPhrase(int status);
QByteArray contentTypeForName(const QByteArray &fileName);

} // namespace dataserver
