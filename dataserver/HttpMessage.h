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
    // When set, the body is this file's first fileBytes bytes, sent from disk piece by piece
    // as the client reads, rather than held in memory; body is then empty.
    QString file;
    qint64 fileBytes = 0;
    // When set, the body is this many bytes of filler, made as the client reads and sent without
    // a length (the close ends it).
    qint64 fillerBytes = 0;
    QList<QPair<QByteArray, QByteArray>> extraHeaders;
};

// The length of the body, in memory or on disk.
qint64 bodyBytes(const Response &response);

// Finds the end of a request head in buf: the index just past the blank line, or -1.
qsizetype requestHeadEnd(const QByteArray &buf);

// Reads the request line of a complete head. Only origin-form targets ("/...") are accepted.
Request parseRequestHead(const QByteArray &head);

Response textResponse(int status, const QByteArray &text);

// Status line and headers, always closing the connection.
QByteArray serializeHead(const Response &response);

// Whether the status carries a body at all.
bool statusHasBody(int status);


QByteArray reasonPhrase(int status);
QByteArray contentTypeForName(const QByteArray &fileName);

} // namespace dataserver
