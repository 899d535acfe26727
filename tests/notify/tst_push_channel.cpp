// The device's push channel against a push service played on the loopback, byte by byte: what
// it holds of a frame or a registration answer stays bounded, and only a policy close of the
// service's, on the connection that just closed, counts as losing the registration.
#include "platform/PushChannel.h"
#include "tests/platform/PeakMemory.h"

#include <QCryptographicHash>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

#include <functional>

using namespace brisquel;
using brisquel::test::peakKb;
using brisquel::test::resetPeak;

namespace {

/// A push service on 127.0.0.1: "/push/register" answered by `registration`, "/channel"
/// upgraded to a WebSocket and handed to `channel` (one call per connection).
class FakePushService : public QObject {
public:
    // Must be set before a registration request arrives, because calling an empty std::function
    // throws.
    std::function<void(QTcpSocket *)> registration;
    // The second argument counts upgraded connections from 0, so a test can behave differently on
    // a reconnect. Registration requests don't raise the count.
    std::function<void(QTcpSocket *, int connection)> channel;

    FakePushService()
    {
        m_server.listen(QHostAddress::LocalHost);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            // One newConnection signal can stand for several waiting connections, hence the loop.
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                // Sockets arrive as children of the server. As children of the service they are
                // deleted with it, after its members have gone.
                socket->setParent(this);
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readHead(socket); });
            }
        });
    }
    QUrl base() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(m_server.serverPort())); }
    QUrl channelAddress() const { return QUrl(QStringLiteral("ws://127.0.0.1:%1/channel").arg(m_server.serverPort())); }

    // Builds one unmasked frame: 0x80 marks it as final and the low bits carry the opcode. The
    // single length byte holds only up to 125, since 126 and 127 announce longer length fields. A
    // 37-byte text message starts with 0x81 0x25.
    static QByteArray frame(quint8 opcode, const QByteArray &payload)
    {
        QByteArray out(1, char(0x80 | opcode));
        out += char(payload.size()); // the tests' payloads are short
        return out + payload;
    }
    // The close code travels high byte first: 1008 is 0x03F0, so the whole frame is 88 02 03 F0.
    static QByteArray closeFrame(quint16 code)
    {
        return frame(0x8, QByteArray(1, char(code >> 8)) + char(code & 0xff));
    }

private:
    void readHead(QTcpSocket *socket)
    {
        // A request head may come in several pieces, so each socket collects its own until the
        // blank line is seen.
        QByteArray &head = m_heads[socket];
        head += socket->readAll();
        if (!head.contains("\r\n\r\n"))
            return;
        // The head is handled once. Without this, later bytes from the peer would run the handler
        // again on the same head.
        disconnect(socket, &QTcpSocket::readyRead, this, nullptr);
        if (head.startsWith("GET /push/register")) {
            registration(socket);
            return;
        }
        // 19 is the length of "Sec-WebSocket-Key: ", so the key runs from there to the end of its
        // line.
        const qsizetype keyAt = head.indexOf("Sec-WebSocket-Key: ") + 19;
        const QByteArray key = head.mid(keyAt, head.indexOf("\r\n", keyAt) - keyAt);
        // The WebSocket handshake asks for the Base64 of the SHA-1 over the key and this fixed
        // GUID. A client refuses the upgrade if the value differs.
        const QByteArray accept = QCryptographicHash::hash(key + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11",
                                                           QCryptographicHash::Sha1).toBase64();
        socket->write("HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                      "Sec-WebSocket-Accept: " + accept + "\r\n\r\n");
        // Whatever the client sends from here on is read and dropped, so it doesn't pile up in the
        // socket.
        connect(socket, &QTcpSocket::readyRead, socket, [socket] { socket->readAll(); });
        channel(socket, m_connections++);
    }

    QTcpServer m_server;
    QHash<QTcpSocket *, QByteArray> m_heads;
    int m_connections = 0;
};

/// Writes `bytes` of filler to the socket a piece at a time as the peer takes them.
void flood(QTcpSocket *socket, qint64 bytes)
{
    // Shared because the connected copy of the pump and the one called below must count down the
    // same number, and the connected one outlives this function.
    auto left = std::make_shared<qint64>(bytes);
    const auto pump = [socket, left] {
        // Both ends run in this process, so queuing everything at once would show up in the
        // measured peak. The queue stays below 256 KB plus one 64 KB piece.
        while (*left > 0 && socket->bytesToWrite() < 256 * 1024) {
            const qint64 n = std::min<qint64>(*left, 64 * 1024);
            socket->write(QByteArray(n, 'x'));
            *left -= n;
        }
    };
    QObject::connect(socket, &QTcpSocket::bytesWritten, socket, pump);
    pump();
}

} // namespace

class PushChannelTest : public QObject {
    Q_OBJECT

private slots:
    void onlyThePolicyCloseJustReceivedUnregisters()
    {
        FakePushService service;
        // The first connection is refused by policy; the second one drops without a close frame.
        service.channel = [](QTcpSocket *socket, int connection) {
            if (connection == 0)
                socket->write(FakePushService::closeFrame(1008));
            else
                QTimer::singleShot(100, socket, [socket] { socket->abort(); });
        };
        PushChannel channel;
        QSignalSpy unregistered(&channel, &PushChannel::unregistered);
        QSignalSpy dropped(&channel, &PushChannel::recoverableError);
        channel.open(QStringLiteral("APA91first"), service.channelAddress());
        QVERIFY(unregistered.wait(5000));

        channel.open(QStringLiteral("APA91again"), service.channelAddress());
        QVERIFY(dropped.wait(5000));
        // Still 1 after the second connection broke off: the 1008 of the first must not be
        // remembered and applied to a later drop.
        QCOMPARE(unregistered.size(), 1);
        channel.close();
    }

    void oneFrameIsBounded()
    {
        FakePushService service;
        // A text frame that announces 1 GB and then streams it; the next connection is honest.
        service.channel = [](QTcpSocket *socket, int connection) {
            if (connection > 0) {
                socket->write(FakePushService::frame(0x1, "3|1|TT Assen|Race starts|4|reminder||"));
                return;
            }
            // 0x81 is a final text frame, and a length of 0x7f says that the real length follows
            // in eight bytes.
            QByteArray head("\x81\x7f", 2);
            // Writes the length high byte first. For 1 << 30 only the shift by 24 gives a non-zero
            // byte: 00 00 00 00 40 00 00 00.
            for (int shift = 56; shift >= 0; shift -= 8)
                head += char((qint64(1) << 30) >> shift);
            socket->write(head);
            flood(socket, qint64(1) << 30);
        };
        PushChannel channel;
        QSignalSpy dropped(&channel, &PushChannel::recoverableError);
        QSignalSpy messages(&channel, &PushChannel::message);
        resetPeak();
        const qint64 before = peakKb();
        channel.open(QStringLiteral("APA91frame"), service.channelAddress());
        QVERIFY(dropped.wait(10000));
        QVERIFY(messages.wait(10000)); // opened again after the pause, and heard
        // 32 MB leaves room for buffers but is far below the announced 1 GB, so holding the frame
        // would fail here.
        QVERIFY2(peakKb() - before < 32 * 1024, qPrintable(QString::number(peakKb() - before)));
        channel.close();
    }

    void registrationAnswerIsBounded_data()
    {
        QTest::addColumn<bool>("withLength");
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<int>("pieceGapMs");
        QTest::addColumn<QString>("reason");
        QTest::newRow("200 MB with a length") << true << qint64(200) * 1024 * 1024 << 0 << "larger than";
        QTest::newRow("200 MB without") << false << qint64(200) * 1024 * 1024 << 0 << "larger than";
        // About fifteen bytes arrive within the 1500 ms. A timeout that started anew with each
        // byte would never end this one.
        QTest::newRow("trickled") << false << qint64(100) << 100 << "not complete after 1500 ms";
    }

    void registrationAnswerIsBounded()
    {
        QFETCH(bool, withLength);
        QFETCH(qint64, bytes);
        QFETCH(int, pieceGapMs);
        QFETCH(QString, reason);
        FakePushService service;
        service.registration = [=](QTcpSocket *socket) {
            // Without a Content-Length the body lasts until the connection closes, which this
            // service doesn't do by itself. The answer therefore never completes.
            QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\n";
            if (withLength)
                head += "Content-Length: " + QByteArray::number(bytes) + "\r\n";
            socket->write(head + "\r\n");
            if (pieceGapMs == 0) {
                flood(socket, bytes);
                return;
            }
            // As a child of the socket the timer stops when the socket is deleted.
            auto *trickle = new QTimer(socket);
            connect(trickle, &QTimer::timeout, socket, [socket] { socket->write(" "); });
            trickle->start(pieceGapMs);
        };
        PushChannel channel;
        channel.setRegistrationDeadlineMs(1500);
        QSignalSpy failed(&channel, &PushChannel::registrationFailed);
        resetPeak();
        const qint64 before = peakKb();
        channel.registerDevice(service.base(), QStringLiteral("com.brisquel.app"), QStringLiteral("123456789012"));
        QVERIFY(failed.wait(10000));
        // The reason tells the size limit from the deadline, so a row can't pass by failing for
        // the other cause.
        QVERIFY2(failed.first().first().toString().contains(reason), qPrintable(failed.first().first().toString()));
        QVERIFY2(peakKb() - before < 32 * 1024, qPrintable(QString::number(peakKb() - before)));
    }
};

QTEST_GUILESS_MAIN(PushChannelTest)
#include "tst_push_channel.moc"
