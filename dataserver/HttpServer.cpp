#include "HttpServer.h"

#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace dataserver {

// A client that does not finish its head within this time is dropped.
constexpr int idleTimeoutMs = 30000;
static const char headProperty[] = "dataserverHead";
static const char answeredProperty[] = "dataserverAnswered";

HttpServer::HttpServer(RequestHandler handler, QObject *parent)
    : QObject(parent), m_handler(std::move(handler)), m_server(new QTcpServer(this))
{
    connect(m_server, &QTcpServer::newConnection, this, &HttpServer::acceptConnections);
}

bool HttpServer::listen(quint16 port, QString *error)
{
    if (m_server->listen(QHostAddress::LocalHost, port))
        return true;
    *error = m_server->errorString();
    return false;
}

quint16 HttpServer::port() const
{
    return m_server->serverPort();
}

void HttpServer::acceptConnections()
{
    while (QTcpSocket *socket = m_server->nextPendingConnection()) {
        socket->setParent(this);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readHead(socket); });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        QTimer::singleShot(idleTimeoutMs, socket, [socket] {
            if (!socket->property(answeredProperty).toBool())
                socket->abort();
        });
    }
}

void HttpServer::readHead(QTcpSocket *socket)
{
    if (socket->property(answeredProperty).toBool()) {
        socket->readAll(); // a request body, or a second request: not read
        return;
    }
    QByteArray head = socket->property(headProperty).toByteArray();
    head += socket->read(maxRequestHeadBytes + 1 - head.size());
    const qsizetype end = requestHeadEnd(head);
    if (end < 0 && head.size() <= maxRequestHeadBytes) {
        socket->setProperty(headProperty, head);
        return;
    }
    socket->setProperty(headProperty, QByteArray());
    socket->setProperty(answeredProperty, true);
    Request request;
    if (end < 0)
        request.parseError = 431;
    else
        request = parseRequestHead(head.left(end));
    dispatch(socket, request);
}

void HttpServer::dispatch(QTcpSocket *socket, const Request &request)
{
    QPointer<QTcpSocket> guarded(socket);
    const bool withBody = request.method != "HEAD";
    m_handler(request, [guarded, withBody](const Response &response) {
        if (!guarded || guarded->state() != QAbstractSocket::ConnectedState)
            return;
        guarded->write(serializeResponse(response, withBody));
        guarded->disconnectFromHost();
    });
}

} // namespace dataserver
