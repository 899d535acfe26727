/*
 * Answers HTTP requests on the loopback interface from a table of prepared replies, all on the
 * event loop of the thread that owns it. Bytes gather per socket until the head and the announced
 * body are complete; the request is then logged, matched to an answer and handed to a timer. The
 * timer starts a chain of sends, one per body piece, and the last one closes the connection.
 * Answers must be set before the request for them arrives, and the test has to keep its event loop
 * running.
 */
#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

#include <algorithm>

namespace brisquel::test {

/// A small HTTP/1.1 server on 127.0.0.1 for tests: each path has a canned answer, which may come
/// late, in pieces, or never. It counts how many requests it holds at once.
class HttpResponder : public QObject {
public:
    struct Answer {
        int status = 200;
        QByteArray body;
        int delayMs = 0;          ///< before the first byte
        int pieces = 1;           ///< body sent in this many parts...
        int pieceGapMs = 20;      ///< ...this far apart
        bool sendLength = true;   ///< Content-Length header
        bool never = false;       ///< accepts the request and never answers
    };
    struct Request {
        QByteArray method;
        QByteArray path;
        QByteArray headers;
        QByteArray body;
    };

    HttpResponder()
    {
        // Without a port argument the system picks a free one, which url() reads back; tests
        // running side by side do not collide.
        m_server.listen(QHostAddress::LocalHost);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            // One signal can stand for several waiting connections, so the queue is emptied each
            // time.
            while (QTcpSocket *socket = m_server.nextPendingConnection())
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
        });
    }

    void answer(const QByteArray &path, const Answer &answer) { m_answers.insert(path, answer); }
    QUrl url(const QByteArray &path) const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(QString::fromLatin1(path)));
    }
    const QList<Request> &requests() const { return m_requests; }
    int mostAtOnce() const { return m_mostAtOnce; }

private:
    void read(QTcpSocket *socket)
    {
        QByteArray &buffer = m_buffers[socket];
        buffer += socket->readAll();
        const qsizetype end = buffer.indexOf("\r\n\r\n");
        // The end of the head has not come yet; the bytes stay in the buffer for the next
        // readyRead.
        if (end < 0)
            return;
        Request request;
        request.headers = buffer.left(end);
        const QList<QByteArray> first = request.headers.left(request.headers.indexOf("\r\n")).split(' ');
        request.method = first.value(0);
        request.path = first.value(1);
        const qsizetype length = contentLength(request.headers);
        // The 4 is the blank line's "\r\n\r\n". With end at 100 and a length of 10, the request is
        // complete at 114 bytes.
        if (buffer.size() < end + 4 + length)
            return;
        request.body = buffer.mid(end + 4, length);
        // This ends the life of the entry that `buffer` refers to, so the body is copied out
        // before it.
        m_buffers.remove(socket);
        m_requests.append(request);
        // Each connection serves one request, in line with the "Connection: close" of the reply.
        disconnect(socket, &QTcpSocket::readyRead, this, nullptr);

        // An address with a query the test cannot know (a random number) is answered by its path.
        const QByteArray path = m_answers.contains(request.path) ? request.path : request.path.left(request.path.indexOf('?'));
        const Answer answer = m_answers.value(path, Answer{404, "not here"});
        ++m_atOnce;
        m_mostAtOnce = std::max(m_mostAtOnce, m_atOnce);
        // The request stays counted in m_atOnce, as it is still being held.
        if (answer.never)
            return;
        QPointer<QTcpSocket> guard(socket);
        QTimer::singleShot(answer.delayMs, this, [this, guard, answer] { send(guard, answer, 0); });
    }

    void send(QPointer<QTcpSocket> socket, const Answer &answer, int piece)
    {
        if (!socket) {
            --m_atOnce;
            return;
        }
        if (piece == 0) {
            QByteArray head = "HTTP/1.1 " + QByteArray::number(answer.status) + " Status\r\nConnection: close\r\n";
            if (answer.sendLength)
                head += "Content-Length: " + QByteArray::number(answer.body.size()) + "\r\n";
            socket->write(head + "\r\n");
        }
        // Rounded up so that the pieces cover the whole body: 10 bytes in 3 pieces give a size of
        // 4, sent as 4, 4 and 2.
        const qsizetype size = (answer.body.size() + answer.pieces - 1) / std::max(1, answer.pieces);
        socket->write(answer.body.mid(piece * size, size));
        if (piece + 1 < answer.pieces) {
            QTimer::singleShot(answer.pieceGapMs, this, [this, socket, answer, piece] { send(socket, answer, piece + 1); });
            return;
        }
        --m_atOnce;
        // Closing waits until the written bytes are out. With sendLength off, this close is what
        // tells the client that the body has ended.
        socket->disconnectFromHost();
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }

    // The name is matched in any case and is 15 characters long with its colon. Trimming drops the
    // space before the number and the "\r" that splitting at "\n" leaves. No such header means no
    // body.
    static qsizetype contentLength(const QByteArray &headers)
    {
        for (const QByteArray &line : headers.split('\n')) {
            if (line.toLower().startsWith("content-length:"))
                return line.mid(15).trimmed().toLongLong();
        }
        return 0;
    }

    QTcpServer m_server;
    QHash<QByteArray, Answer> m_answers;
    QHash<QTcpSocket *, QByteArray> m_buffers;
    QList<Request> m_requests;
    int m_atOnce = 0;
    int m_mostAtOnce = 0;
};

} // namespace brisquel::test
