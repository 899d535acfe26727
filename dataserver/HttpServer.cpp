#include "HttpServer.h"

#include <QBuffer>
#include <QFile>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

#include <memory>

namespace dataserver {

namespace {

constexpr qint64 pieceBytes = 64 * 1024;

// Filler bytes made as they are read.
class Filler : public QIODevice
{
protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        std::fill_n(data, maxSize, ' ');
        return maxSize;
    }
    qint64 writeData(const char *, qint64) override { return -1; }
};

// One client: its head read, the handler asked, the answer written as the client takes it.
// The connection owns its socket and deletes itself when the socket closes.
class Connection : public QObject
{
public:
    Connection(QTcpSocket *socket, const RequestHandler &handler, int timeoutMs, QObject *parent)
        : QObject(parent), m_socket(socket), m_handler(handler), m_timeoutMs(timeoutMs)
    {
        socket->setParent(this);
        connect(socket, &QTcpSocket::readyRead, this, &Connection::read);
        connect(socket, &QTcpSocket::bytesWritten, this, &Connection::written);
        connect(socket, &QTcpSocket::disconnected, this, &QObject::deleteLater);
        m_timer.setSingleShot(true);
        connect(&m_timer, &QTimer::timeout, this, &Connection::drop);
        m_timer.start(m_timeoutMs); // for the head
        // A client that waited in the queue may have sent its request already: its readyRead
        // came before anyone listened.
        if (socket->bytesAvailable() > 0)
            QTimer::singleShot(0, this, &Connection::read);
    }

private:
    void read()
    {
        if (m_answered) {
            m_socket->readAll(); // a request body, or a second request: not read
            return;
        }
        m_head += m_socket->read(maxRequestHeadBytes + 1 - m_head.size());
        const qsizetype end = requestHeadEnd(m_head);
        if (end < 0 && m_head.size() <= maxRequestHeadBytes)
            return;
        m_answered = true;
        m_timer.stop(); // the handler may delay its answer on purpose
        Request request;
        if (end < 0)
            request.parseError = 431;
        else
            request = parseRequestHead(m_head.left(end));
        m_head.clear();
        const bool withBody = request.method != "HEAD";
        QPointer<Connection> self(this);
        m_handler(request, ReplyFunction([self, withBody](const Response &response) {
                      if (self)
                          self->send(response, withBody);
                  },
                  [self] { return self && self->m_socket->state() == QAbstractSocket::ConnectedState; }));
    }

    void send(const Response &response, bool withBody)
    {
        if (m_socket->state() != QAbstractSocket::ConnectedState)
            return;
        m_socket->write(serializeHead(response));
        if (withBody && statusHasBody(response.status))
            m_left = bodyBytes(response);
        if (m_left > 0) {
            if (response.fillerBytes > 0) {
                m_body = std::make_unique<Filler>();
            } else if (response.file.isEmpty()) {
                auto buffer = std::make_unique<QBuffer>();
                buffer->setData(response.body);
                m_body = std::move(buffer);
            } else {
                m_body = std::make_unique<QFile>(response.file);
            }
            if (!m_body->open(QIODevice::ReadOnly)) {
                drop();
                return;
            }
        }
        m_timer.start(m_timeoutMs); // for the client to read
        pump();
    }

    // Tops the socket's buffer up to the bound; the rest waits until the client reads.
    void pump()
    {
        while (m_left > 0 && m_socket->bytesToWrite() < HttpServer::maxBufferedBytes) {
            const QByteArray piece = m_body->read(std::min(pieceBytes, m_left));
            if (piece.isEmpty()) { // the file shrank under us: the answer cannot be finished
                drop();
                return;
            }
            m_left -= piece.size();
            m_socket->write(piece);
        }
        if (m_left == 0) {
            m_body.reset();
            m_socket->disconnectFromHost();
        }
    }

    void written()
    {
        m_timer.start(m_timeoutMs);
        if (m_body)
            pump();
    }

    void drop()
    {
        m_socket->abort();
        deleteLater();
    }

    QTcpSocket *m_socket;
    const RequestHandler &m_handler;
    const int m_timeoutMs;
    QTimer m_timer;
    QByteArray m_head;
    bool m_answered = false;
    std::unique_ptr<QIODevice> m_body;
    qint64 m_left = 0;
};

} // namespace

HttpServer::HttpServer(RequestHandler handler, QObject *parent)
    : QObject(parent),
      m_handler(std::move(handler)),
      m_listener(new Listener([this](QTcpSocket *socket) { new Connection(socket, m_handler, m_clientTimeoutMs, this); },
                              this))
{
}

bool HttpServer::listen(quint16 port, QString *error)
{
    return m_listener->listen(port, error);
}

quint16 HttpServer::port() const
{
    return m_listener->port();
}

void HttpServer::setMaxConnections(int n)
{
    m_listener->setMaxConnections(n);
}

void HttpServer::setClientTimeoutMs(int ms)
{
    m_clientTimeoutMs = ms;
}

} // namespace dataserver
