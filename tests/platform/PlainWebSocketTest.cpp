// The plain WebSocket client against Qt's WebSocket server on the loopback: the upgrade, text
// messages of every length form and in fragments, pings, the peer's close code, messages above the
// limit, and a server that does not upgrade.
#include "HttpResponder.h"
#include "platform/PlainWebSocket.h"

#include <QSignalSpy>
#include <QTest>
#include <QWebSocket>
#include <QWebSocketServer>

#include <memory>

using brisquel::PlainWebSocket;

// Qt Test runs init() before and cleanup() after each test function and each data row, so a case
// may set limits or close the server without touching the next one.
class PlainWebSocketTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void textMessages_data();
    void textMessages();
    void fragmentedMessage();
    void answersPings();
    void peerCloseCode();
    void messageAboveLimitEndsTheConnection();
    void clientClose();
    void noUpgrade();
    void refused();

private:
    /// Opens the client on the server and returns the server's end of it.
    QWebSocket *connectClient();

    // Declared before the client, so that the client is also destroyed first when the members go
    // without cleanup().
    std::unique_ptr<QWebSocketServer> m_server;
    std::unique_ptr<PlainWebSocket> m_client;
};

void PlainWebSocketTest::init()
{
    m_server = std::make_unique<QWebSocketServer>(QStringLiteral("test"), QWebSocketServer::NonSecureMode);
    // No port is given, so the system picks a free one; the tests read it back with serverPort().
    QVERIFY(m_server->listen(QHostAddress::LocalHost));
    m_client = std::make_unique<PlainWebSocket>();
}

void PlainWebSocketTest::cleanup()
{
    // The client goes first, while the server it may still be connected to exists.
    m_client.reset();
    m_server.reset();
}

// Returns nullptr when either end does not come up within five seconds; callers check that with
// QVERIFY, since a QVERIFY in here would leave only this helper. Both spies exist before open(),
// so no signal can slip past them.
QWebSocket *PlainWebSocketTest::connectClient()
{
    QSignalSpy opened(m_client.get(), &PlainWebSocket::connected);
    QSignalSpy arrived(m_server.get(), &QWebSocketServer::newConnection);
    m_client->open(QUrl(QStringLiteral("ws://127.0.0.1:%1/channel?r=abc").arg(m_server->serverPort())));
    // wait() sees only signals that come after it is called. If the client connected during
    // open(), it times out, and isEmpty() then keeps that from counting as a failure.
    if (!opened.wait(5000) && opened.isEmpty())
        return nullptr;
    // Here the spy is looked at first: the wait above also ran the server's side, so the
    // connection has mostly been counted already and a second wait would only cost its five
    // seconds.
    if (arrived.isEmpty() && !arrived.wait(5000))
        return nullptr;
    // The server gives up ownership of the socket it hands out. Made its child again, the socket
    // is deleted when cleanup() resets the server, and the tests can hold a bare pointer.
    QWebSocket *peer = m_server->nextPendingConnection();
    if (peer)
        peer->setParent(m_server.get());
    return peer;
}

void PlainWebSocketTest::textMessages_data()
{
    QTest::addColumn<QString>("text");
    // 25 bytes in UTF-8 for 21 characters: within the 7-bit length, which ends at 125, and a check
    // that bytes are not taken for characters.
    QTest::newRow("short") << QStringLiteral("1|2|3|Grand Prix|öä €");
    // 300 bytes lie between 126 and 65535, the range of the 16-bit length field.
    QTest::newRow("16-bit length") << QString(300, u'x');
    // 70000 bytes exceed 65535, so the frame header needs the 64-bit length field.
    QTest::newRow("64-bit length") << QString(70000, u'y');
    QTest::newRow("empty") << QString();
}

void PlainWebSocketTest::textMessages()
{
    QFETCH(QString, text);
    // 1048576 bytes, well above the longest row, so the result does not hang on the client's
    // default limit.
    m_client->setMaxMessageSize(1 << 20);
    QWebSocket *peer = connectClient();
    QVERIFY(peer);
    QCOMPARE(peer->requestUrl().path(), QStringLiteral("/channel"));
    QCOMPARE(peer->requestUrl().query(), QStringLiteral("r=abc"));
    QSignalSpy received(m_client.get(), &PlainWebSocket::textMessageReceived);
    peer->sendTextMessage(text);
    // The second message shows that the first frame's end was found: a length read wrongly would
    // swallow or garble this one.
    peer->sendTextMessage(QStringLiteral("next"));
    QTRY_COMPARE_WITH_TIMEOUT(received.size(), 2, 5000);
    QCOMPARE(received.at(0).at(0).toString(), text);
    QCOMPARE(received.at(1).at(0).toString(), QStringLiteral("next"));
    QVERIFY(m_client->isOpen());
}

void PlainWebSocketTest::fragmentedMessage()
{
    QWebSocket *peer = connectClient();
    QVERIFY(peer);
    // The text has 27 bytes, so it leaves in four frames of 7, 7, 7 and 6 bytes, which the client
    // must join into one message.
    peer->setOutgoingFrameSize(7);
    QSignalSpy received(m_client.get(), &PlainWebSocket::textMessageReceived);
    peer->sendTextMessage(QStringLiteral("a message in several frames"));
    QTRY_COMPARE_WITH_TIMEOUT(received.size(), 1, 5000);
    QCOMPARE(received.at(0).at(0).toString(), QStringLiteral("a message in several frames"));
}

void PlainWebSocketTest::answersPings()
{
    QWebSocket *peer = connectClient();
    QVERIFY(peer);
    QSignalSpy pong(peer, &QWebSocket::pong);
    peer->ping("hello");
    QTRY_COMPARE_WITH_TIMEOUT(pong.size(), 1, 5000);
    // Argument 0 of pong is the round-trip time, argument 1 the payload, which a pong must repeat
    // unchanged.
    QCOMPARE(pong.at(0).at(1).toByteArray(), QByteArray("hello"));
}

void PlainWebSocketTest::peerCloseCode()
{
    QWebSocket *peer = connectClient();
    QVERIFY(peer);
    QSignalSpy ended(m_client.get(), &PlainWebSocket::disconnected);
    peer->close(QWebSocketProtocol::CloseCodePolicyViolated, QStringLiteral("unknown registration"));
    QTRY_COMPARE_WITH_TIMEOUT(ended.size(), 1, 5000);
    // 1008 is the number behind CloseCodePolicyViolated.
    QCOMPARE(m_client->closeCode(), 1008);
    QVERIFY(!m_client->isOpen());
}

void PlainWebSocketTest::messageAboveLimitEndsTheConnection()
{
    m_client->setMaxMessageSize(1000);
    QWebSocket *peer = connectClient();
    QVERIFY(peer);
    QSignalSpy received(m_client.get(), &PlainWebSocket::textMessageReceived);
    QSignalSpy ended(m_client.get(), &PlainWebSocket::disconnected);
    QSignalSpy peerEnded(peer, &QWebSocket::disconnected);
    // One byte above the limit of 1000, so an off-by-one in the check shows.
    peer->sendTextMessage(QString(1001, u'z'));
    QTRY_COMPARE_WITH_TIMEOUT(ended.size(), 1, 5000);
    QVERIFY(received.isEmpty());
    QCOMPARE(m_client->closeCode(), 1009);
    QTRY_COMPARE_WITH_TIMEOUT(peerEnded.size(), 1, 5000);
    // The client must not just drop the connection: 1009, message too big, has to reach the server
    // as well.
    QCOMPARE(int(peer->closeCode()), 1009);
}

void PlainWebSocketTest::clientClose()
{
    QWebSocket *peer = connectClient();
    QVERIFY(peer);
    QSignalSpy ended(m_client.get(), &PlainWebSocket::disconnected);
    QSignalSpy peerEnded(peer, &QWebSocket::disconnected);
    m_client->close();
    QTRY_COMPARE_WITH_TIMEOUT(ended.size(), 1, 5000);
    QTRY_COMPARE_WITH_TIMEOUT(peerEnded.size(), 1, 5000);
    // 1000 is the normal closure, which close() sends without being given a code.
    QCOMPARE(int(peer->closeCode()), 1000);
}

void PlainWebSocketTest::noUpgrade()
{
    brisquel::test::HttpResponder http; // answers 404 to every path it was not given
    QSignalSpy opened(m_client.get(), &PlainWebSocket::connected);
    QSignalSpy ended(m_client.get(), &PlainWebSocket::disconnected);
    // Only the scheme changes. Host and port stay those of the HTTP server, so the handshake gets
    // a 404 where a 101 is needed.
    QUrl address = http.url("/channel");
    address.setScheme(QStringLiteral("ws"));
    m_client->open(address);
    QTRY_COMPARE_WITH_TIMEOUT(ended.size(), 1, 5000);
    QVERIFY(opened.isEmpty());
    QVERIFY(m_client->errorString().contains(QLatin1String("404")));
}

void PlainWebSocketTest::refused()
{
    // Read before close(), because serverPort() gives 0 once the server no longer listens.
    const quint16 port = m_server->serverPort();
    m_server->close();
    QSignalSpy ended(m_client.get(), &PlainWebSocket::disconnected);
    m_client->open(QUrl(QStringLiteral("ws://127.0.0.1:%1/channel").arg(port)));
    QTRY_COMPARE_WITH_TIMEOUT(ended.size(), 1, 5000);
    QVERIFY(!m_client->errorString().isEmpty());
}

QTEST_GUILESS_MAIN(PlainWebSocketTest)
#include "PlainWebSocketTest.moc"
