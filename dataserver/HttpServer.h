#pragma once

#include "HttpMessage.h"

#include <QObject>
#include <functional>

class QTcpServer;
class QTcpSocket;

namespace dataserver {

// Hands a response back to the connection it belongs to; safe to call after the
// client has gone (the answer is then dropped). Call it once.
using ReplyFunction = std::function<void(const Response &)>;
using RequestHandler = std::function<void(const Request &, ReplyFunction)>;

// A minimal HTTP/1.1 server on 127.0.0.1: one request per connection, the head
// bounded by maxRequestHeadBytes, request bodies ignored, every answer closes.
class HttpServer : public QObject
{
    Q_OBJECT
public:
    HttpServer(RequestHandler handler, QObject *parent = nullptr);

    bool listen(quint16 port, QString *error);
    quint16 port() const;

private:
    void acceptConnections();
    void readHead(QTcpSocket *socket);
    void dispatch(QTcpSocket *socket, const Request &request);

    RequestHandler m_handler;
    QTcpServer *m_server;
};

} // namespace dataserver
