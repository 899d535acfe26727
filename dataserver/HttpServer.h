#pragma once

#include "HttpMessage.h"
#include "Listener.h"

#include <QObject>
#include <functional>

namespace dataserver {

// Hands a response back to the connection it belongs to; safe to call after the
// client has gone (the answer is then dropped). Call it once.
class ReplyFunction
{
public:
    ReplyFunction(std::function<void(const Response &)> send, std::function<bool()> waiting = {})
        : m_send(std::move(send)), m_waiting(std::move(waiting))
    {
    }
    void operator()(const Response &response) const { m_send(response); }
    // Whether the client still waits for the answer: work for one that has gone can be skipped.
    bool clientWaiting() const { return !m_waiting || m_waiting(); }

private:
    std::function<void(const Response &)> m_send;
    std::function<bool()> m_waiting;
};
using RequestHandler = std::function<void(const Request &, ReplyFunction)>;

// A minimal HTTP/1.1 server on 127.0.0.1: one request per connection, the head
// bounded by maxRequestHeadBytes, request bodies ignored, every answer closes.
// Whatever clients do, what it holds stays bounded: an answer is written a piece at a
// time as the client reads (at most maxBufferedBytes waiting per connection), at most
// maxConnections are open at once (the rest wait in the listen queue), a client that
// sends no head or reads nothing for the client timeout is dropped, and when the
// process runs out of file descriptors accepting pauses for a moment.
class HttpServer : public QObject
{
    Q_OBJECT
public:
    static constexpr qint64 maxBufferedBytes = 256 * 1024;
    static constexpr int defaultClientTimeoutMs = 30000;

    HttpServer(RequestHandler handler, QObject *parent = nullptr);

    bool listen(quint16 port, QString *error);
    quint16 port() const;

    void setMaxConnections(int n);
    void setClientTimeoutMs(int ms);
    int openConnections() const { return m_listener->openConnections(); }

private:
    RequestHandler m_handler;
    Listener *m_listener;
    int m_clientTimeoutMs = defaultClientTimeoutMs;
};

} // namespace dataserver
