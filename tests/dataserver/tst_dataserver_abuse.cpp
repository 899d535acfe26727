// The stand-in server under abuse, on the loopback: clients that send junk, send slowly, do not
// read, or come in crowds. It keeps answering others, holds bounded memory and closes what it
// must. Counts and times are kept small so the whole test takes seconds.
#include "DataServer.h"
#include "HttpServer.h"
#include "WebSocketFrames.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>
#include <sys/resource.h>

using namespace dataserver;

namespace {

using Sockets = std::vector<std::unique_ptr<QTcpSocket>>;

std::unique_ptr<QTcpSocket> connectTo(quint16 port)
{
    auto socket = std::make_unique<QTcpSocket>();
    socket->connectToHost(QHostAddress::LocalHost, port);
    return socket;
}

/// Runs the event loop until every socket has the whole answer and is closed; the answers.
QList<QByteArray> answersOf(const Sockets &sockets, int timeoutMs)
{
    QList<QByteArray> answers(qsizetype(sockets.size()));
    (void)QTest::qWaitFor([&] {
        bool allClosed = true;
        for (size_t i = 0; i < sockets.size(); ++i) {
            answers[qsizetype(i)] += sockets[i]->readAll();
            allClosed = allClosed && sockets[i]->state() == QAbstractSocket::UnconnectedState;
        }
        return allClosed;
    }, timeoutMs);
    for (size_t i = 0; i < sockets.size(); ++i)
        answers[qsizetype(i)] += sockets[i]->readAll();
    return answers;
}

int statusOf(const QByteArray &answer)
{
    return answer.startsWith("HTTP/1.1 ") ? answer.mid(9, 3).toInt() : 0;
}

QByteArray get(const QByteArray &target)
{
    return "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
}

/// A server whose every answer is "ok", after `delayMs`, counting how many it holds at once.
struct EchoServer {
    explicit EchoServer(int delayMs = 0)
        : http([this, delayMs](const Request &request, ReplyFunction reply) {
              ++inFlight;
              mostInFlight = std::max(mostInFlight, inFlight);
              QTimer::singleShot(delayMs, &http, [this, request, reply] {
                  --inFlight;
                  reply(textResponse(request.parseError ? request.parseError : 200, "ok"));
              });
          })
    {
        QString error;
        listening = http.listen(0, &error);
    }
    HttpServer http;
    bool listening = false;
    int inFlight = 0;
    int mostInFlight = 0;
};

// AddressSanitizer keeps freed memory in quarantine, up to 256 MB, and it counts as resident.
#ifdef BRISQUEL_SANITIZE
constexpr qint64 kQuarantineBytes = 256LL << 20;
#else
constexpr qint64 kQuarantineBytes = 0;
#endif

qint64 residentBytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong() * 1024;
    }
    return -1;
}

double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
            + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

int openDescriptors()
{
    return int(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).size());
}

/// CPU seconds the process spends in a second in which it may open only two more descriptors;
/// `whileShort` runs at its end, before the limit is lifted.
double cpuWhileShortOfDescriptors(const std::function<void()> &whileShort = {})
{
    rlimit saved{};
    if (getrlimit(RLIMIT_NOFILE, &saved) != 0)
        return -1;
    rlimit tight = saved;
    tight.rlim_cur = rlim_t(openDescriptors() + 2);
    if (setrlimit(RLIMIT_NOFILE, &tight) != 0)
        return -1;
    const double cpuBefore = cpuSeconds();
    QTest::qWait(1000);
    const double busy = cpuSeconds() - cpuBefore;
    if (whileShort)
        whileShort();
    setrlimit(RLIMIT_NOFILE, &saved);
    qInfo("out of descriptors: %.3f s of CPU in 1 s", busy);
    return busy;
}

/// A client's frame: masked and final unless told.
QByteArray clientFrame(quint8 frameOpcode, const QByteArray &payload, bool final = true, bool masked = true)
{
    QByteArray frame = serverFrame(frameOpcode, payload);
    frame.chop(payload.size()); // the header, its length field as a client writes it
    if (!final)
        frame[0] = char(frame[0] & 0x7F);
    if (!masked)
        return frame + payload;
    frame[1] = char(frame[1] | 0x80);
    const QByteArray mask("\x11\x22\x33\x44", 4);
    QByteArray body = payload;
    for (qsizetype i = 0; i < body.size(); ++i)
        body[i] = char(body[i] ^ mask[i % 4]);
    return frame + mask + body;
}

/// The stand-in in this process, and raw WebSocket clients of its push channel.
struct PushServer {
    PushServer()
    {
        ServerOptions options;
        options.dataDir = qEnvironmentVariable("BRISQUEL_SOURCE_DIR") + QStringLiteral("/dataserver/data");
        options.shift = ServerOptions::Shift::None;
        server = std::make_unique<DataServer>(options);
        QString error;
        started = server->start(&error);
        port = quint16(QUrl(QString::fromUtf8(server->baseAddress())).port());
    }
    QByteArray get(const QByteArray &target)
    {
        Sockets one;
        one.push_back(connectTo(port));
        one.back()->write(::get(target));
        return answersOf(one, 5000).first();
    }
    QString registerApp(const QByteArray &app = "com.brisquel.app")
    {
        const QByteArray answer = get("/push/register?app=" + app + "&sender=123456789012");
        return QJsonDocument::fromJson(answer.mid(answer.indexOf("\r\n\r\n") + 4)).object().value("registrationId").toString();
    }
    // A channel of the registration, its handshake answered.
    std::unique_ptr<QTcpSocket> channel(const QString &id, int timeoutMs = 5000)
    {
        auto socket = connectTo(server->notifyServices().push().channelPort());
        socket->write("GET /channel?r=" + id.toLatin1() + " HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\n"
                      "Connection: Upgrade\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
                      "Sec-WebSocket-Version: 13\r\n\r\n");
        QByteArray head;
        (void)QTest::qWaitFor([&] {
            head += socket->read(1); // the head only: frames after it stay unread
            return head.endsWith("\r\n\r\n")
                   || (socket->state() == QAbstractSocket::UnconnectedState && socket->bytesAvailable() == 0);
        }, timeoutMs);
        return head.startsWith("HTTP/1.1 101") ? std::move(socket) : nullptr;
    }
    std::unique_ptr<DataServer> server;
    quint16 port = 0;
    bool started = false;
};

/// The close code the server sent before closing, once it has closed (0 for none).
int closeCodeOf(QTcpSocket &socket, int timeoutMs)
{
    QByteArray bytes;
    (void)QTest::qWaitFor([&] {
        bytes += socket.readAll();
        return socket.state() == QAbstractSocket::UnconnectedState;
    }, timeoutMs);
    bytes += socket.readAll();
    if (socket.state() != QAbstractSocket::UnconnectedState)
        return -1;
    const qsizetype at = bytes.indexOf(char(0x88));
    return at < 0 || at + 3 >= bytes.size() ? 0 : quint8(bytes[at + 2]) << 8 | quint8(bytes[at + 3]);
}

} // namespace

class DataServerAbuseTest : public QObject
{
    Q_OBJECT
private slots:
    void junkIsAnsweredAndOthersStillServed_data();
    void junkIsAnsweredAndOthersStillServed();
    void silentAndTricklingClientsAreDropped();
    void crowdsWaitTheirTurn();
    void clientsThatDoNotReadHoldLittleMemory();
    void outOfDescriptorsPausesAccepting();
    void frameReader_data();
    void frameReader();
    void pushPortOutOfDescriptorsPausesAccepting();
    void pushChannelsAreBounded();
    void pushClientsThatDoNotReadAreDropped();
    void registrationsPerApplicationAreBounded();
    void radarDrawingHoldsNoOneUp();
};

void DataServerAbuseTest::junkIsAnsweredAndOthersStillServed_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("status");
    QTest::newRow("NUL bytes") << QByteArray("GET /\0 HTTP/1.1\r\n\r\n", 20) << 400;
    QTest::newRow("two spaces") << QByteArray("GET  / HTTP/1.1\r\n\r\n") << 400;
    QTest::newRow("absolute target") << QByteArray("GET http://127.0.0.1/ HTTP/1.1\r\n\r\n") << 400;
    QTest::newRow("not HTTP") << QByteArray("GET / SPDY/3\r\n\r\n") << 400;
    QTest::newRow("control character in the target") << QByteArray("GET /a\x7f HTTP/1.1\r\n\r\n") << 400;
    QTest::newRow("bare line feeds") << QByteArray("GET / HTTP/1.1\n\n") << 200;
    QTest::newRow("target of 9000 bytes") << get("/" + QByteArray(9000, 'a')) << 431;
    QTest::newRow("header of 9000 bytes") << "GET / HTTP/1.1\r\nX-Big: " + QByteArray(9000, 'b') + "\r\n\r\n" << 431;
    QTest::newRow("endless head") << QByteArray(64 * 1024, 'h') << 431;
}

void DataServerAbuseTest::junkIsAnsweredAndOthersStillServed()
{
    QFETCH(QByteArray, bytes);
    EchoServer server;
    QVERIFY(server.listening);
    Sockets sockets;
    sockets.push_back(connectTo(server.http.port()));
    sockets.push_back(connectTo(server.http.port()));
    QVERIFY(sockets[0]->waitForConnected(5000) && sockets[1]->waitForConnected(5000));
    sockets[0]->write(bytes);
    sockets[1]->write(get("/"));
    const QList<QByteArray> answers = answersOf(sockets, 5000);
    QTEST(statusOf(answers[0]), "status");
    QCOMPARE(statusOf(answers[1]), 200);
}

void DataServerAbuseTest::silentAndTricklingClientsAreDropped()
{
    EchoServer server;
    QVERIFY(server.listening);
    server.http.setClientTimeoutMs(400);
    Sockets idle;
    for (int i = 0; i < 10; ++i)
        idle.push_back(connectTo(server.http.port()));
    // One sends a head a byte at a time, slower than the timeout allows in total.
    auto trickler = connectTo(server.http.port());
    QVERIFY(trickler->waitForConnected(5000));
    QTimer drip;
    const QByteArray head = get("/slow");
    qsizetype sent = 0;
    connect(&drip, &QTimer::timeout, this, [&] {
        if (sent < head.size() && trickler->state() == QAbstractSocket::ConnectedState)
            trickler->write(head.mid(sent++, 1));
    });
    drip.start(100);

    Sockets prompt;
    prompt.push_back(connectTo(server.http.port()));
    QVERIFY(prompt[0]->waitForConnected(5000));
    prompt[0]->write(get("/"));
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(statusOf(answersOf(prompt, 5000).first()), 200);
    QVERIFY2(clock.elapsed() < 300, qPrintable(QString::number(clock.elapsed())));

    QVERIFY(QTest::qWaitFor([&] { return trickler->state() == QAbstractSocket::UnconnectedState; }, 5000));
    QVERIFY(sent < head.size());
    for (const auto &socket : idle)
        QVERIFY(QTest::qWaitFor([&] { return socket->state() == QAbstractSocket::UnconnectedState; }, 5000));
    QVERIFY(QTest::qWaitFor([&] { return server.http.openConnections() == 0; }, 2000));
}

void DataServerAbuseTest::crowdsWaitTheirTurn()
{
    EchoServer server(50);
    QVERIFY(server.listening);
    server.http.setMaxConnections(8);
    Sockets crowd;
    for (int i = 0; i < 60; ++i) {
        crowd.push_back(connectTo(server.http.port()));
        crowd.back()->write(get("/"));
    }
    const QList<QByteArray> answers = answersOf(crowd, 20000);
    for (qsizetype i = 0; i < answers.size(); ++i)
        QVERIFY2(statusOf(answers[i]) == 200, qPrintable(QStringLiteral("client %1 unanswered").arg(i)));
    QVERIFY2(server.mostInFlight <= 8, qPrintable(QString::number(server.mostInFlight)));
    QVERIFY(QTest::qWaitFor([&] { return server.http.openConnections() == 0; }, 2000));
}

void DataServerAbuseTest::clientsThatDoNotReadHoldLittleMemory()
{
    // Forty clients ask for a 15 MB file and read nothing: sending it whole to each would hold
    // 600 MB. Sent as they read, each holds the socket's bounded buffer at most.
    QTemporaryDir data;
    QFile big(data.filePath(QStringLiteral("big.bin")));
    QVERIFY(big.open(QIODevice::WriteOnly));
    const QByteArray block(1024 * 1024, 'z');
    for (int i = 0; i < 15; ++i)
        big.write(block);
    big.close();
    ServerOptions options;
    options.dataDir = data.path();
    options.shift = ServerOptions::Shift::None;
    DataServer server(options);
    QString error;
    QVERIFY2(server.start(&error), qPrintable(error));
    const quint16 port = quint16(QUrl(QString::fromLatin1(server.baseAddress())).port());

    const qint64 before = residentBytes();
    Sockets readers;
    for (int i = 0; i < 40; ++i) {
        readers.push_back(connectTo(port));
        readers.back()->setReadBufferSize(1); // takes nothing from the kernel's buffer
        readers.back()->write(get("/big.bin"));
    }
    QTest::qWait(1500);
    const qint64 grown = residentBytes() - before;
    QVERIFY2(grown < (120LL << 20) + kQuarantineBytes, qPrintable(QStringLiteral("grew by %1 MB").arg(grown >> 20)));

    // And a client that reads gets the whole file.
    readers.clear();
    Sockets one;
    one.push_back(connectTo(port));
    one[0]->write(get("/big.bin"));
    const QByteArray answer = answersOf(one, 20000).first();
    QCOMPARE(statusOf(answer), 200);
    QCOMPARE(answer.size() - answer.indexOf("\r\n\r\n") - 4, 15 * block.size());
}

void DataServerAbuseTest::outOfDescriptorsPausesAccepting()
{
    // The server holds every connection open (it answers only after the test), so nothing but
    // its own retry can take the clients it could not accept.
    EchoServer server(600000);
    QVERIFY(server.listening);
    // Three ordinary requests first: once the server has taken a connection, Qt's own accepting
    // reports no later failure, and only its own watch stops it from spinning.
    Sockets clients;
    for (int i = 0; i < 3; ++i) {
        clients.push_back(connectTo(server.http.port()));
        clients.back()->write(get("/"));
    }
    QVERIFY(QTest::qWaitFor([&] { return server.inFlight == 3; }, 5000));
    // Twenty clients are connected (the kernel queues them) before the process may open only
    // two more descriptors: the server cannot accept most of them.
    for (int i = 0; i < 20; ++i) {
        clients.push_back(connectTo(server.http.port()));
        QVERIFY(clients.back()->waitForConnected(5000));
        clients.back()->write(get("/"));
    }
    int acceptedWhileShort = 0;
    const double busy = cpuWhileShortOfDescriptors([&] { acceptedWhileShort = server.http.openConnections(); });
    QVERIFY2(busy >= 0 && busy < 0.5, qPrintable(QStringLiteral("%1 s of CPU in 1 s").arg(busy)));
    QVERIFY(acceptedWhileShort < 23);

    // With descriptors free again the server takes every client and reads its request.
    QVERIFY(QTest::qWaitFor([&] { return server.inFlight == 23; }, 5000));
    QCOMPARE(server.http.openConnections(), 23);
}

void DataServerAbuseTest::frameReader_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("messages"); // read whole before the end or the failure
    QTest::addColumn<int>("failure");  // the close code, 0 for none
    const QByteArray piece(16 * 1024, 'x');
    QTest::newRow("text") << clientFrame(opcode::text, "hello") << 1 << 0;
    QTest::newRow("fragments and a ping between")
            << clientFrame(opcode::text, "he", false) + clientFrame(opcode::ping, "p")
                       + clientFrame(opcode::continuation, "llo")
            << 2 << 0;
    QTest::newRow("64 KB in four fragments")
            << clientFrame(opcode::binary, piece, false) + clientFrame(opcode::continuation, piece, false)
                       + clientFrame(opcode::continuation, piece, false) + clientFrame(opcode::continuation, piece)
            << 1 << 0;
    QTest::newRow("fragments past 64 KB")
            << clientFrame(opcode::binary, piece, false) + clientFrame(opcode::continuation, piece, false)
                       + clientFrame(opcode::continuation, piece, false) + clientFrame(opcode::continuation, piece + "x")
            << 0 << 1009;
    QByteArray huge = clientFrame(opcode::text, "x");
    huge[1] = char(0x80 | 127);
    huge.insert(2, QByteArray("\x00\x00\x00\x00\x40\x00\x00\x00", 8)); // announces 1 GB
    QTest::newRow("one frame of 1 GB announced") << huge << 0 << 1009;
    QTest::newRow("unmasked") << clientFrame(opcode::text, "hello", true, false) << 0 << 1002;
    QTest::newRow("reserved bit") << QByteArray(1, char(0xC1)) + clientFrame(opcode::text, "x").mid(1) << 0 << 1002;
    QTest::newRow("unknown opcode") << clientFrame(0x3, "x") << 0 << 1002;
    QTest::newRow("continuation first") << clientFrame(opcode::continuation, "x") << 0 << 1002;
    QTest::newRow("new message inside one")
            << clientFrame(opcode::text, "a", false) + clientFrame(opcode::text, "b") << 0 << 1002;
    QTest::newRow("fragmented ping") << clientFrame(opcode::ping, "a", false) << 0 << 1002;
    QTest::newRow("long ping") << clientFrame(opcode::ping, QByteArray(126, 'p')) << 0 << 1002;
    QTest::newRow("close of one byte") << clientFrame(opcode::close, "x") << 0 << 1002;
    QTest::newRow("close 1000") << clientFrame(opcode::close, QByteArray("\x03\xe8", 2)) << 1 << 0;
}

void DataServerAbuseTest::frameReader()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, messages);
    QFETCH(int, failure);
    // Whole, and a byte at a time: the same messages.
    for (const qsizetype step : {bytes.size(), qsizetype(1)}) {
        ClientFrameReader reader;
        QList<ClientMessage> read;
        bool sound = true;
        for (qsizetype at = 0; at < bytes.size() && sound; at += step)
            sound = reader.read(bytes.mid(at, step), &read);
        QCOMPARE(read.size(), messages);
        QCOMPARE(int(reader.failureCode()), failure);
        QVERIFY(reader.heldBytes() <= ClientFrameReader::maxMessageBytes + 14);
    }
}

void DataServerAbuseTest::pushPortOutOfDescriptorsPausesAccepting()
{
    PushServer push;
    QVERIFY(push.started);
    const QString id = push.registerApp();
    std::vector<std::unique_ptr<QTcpSocket>> open;
    for (int i = 0; i < 3; ++i)
        open.push_back(push.channel(id));
    QTRY_COMPARE(push.server->notifyServices().push().openChannels(id), 3);
    Sockets waiting;
    for (int i = 0; i < 20; ++i) {
        waiting.push_back(connectTo(push.server->notifyServices().push().channelPort()));
        QVERIFY(waiting.back()->waitForConnected(5000));
    }
    const double busy = cpuWhileShortOfDescriptors();
    QVERIFY2(busy >= 0 && busy < 0.5, qPrintable(QStringLiteral("%1 s of CPU in 1 s").arg(busy)));
    // Descriptors free again, the waiting clients are taken: a channel opened now is answered.
    QVERIFY(push.channel(id));
}

void DataServerAbuseTest::pushChannelsAreBounded()
{
    PushServer push;
    QVERIFY(push.started);
    const QString id = push.registerApp();
    std::vector<std::unique_ptr<QTcpSocket>> channels;
    for (int i = 0; i < PushService::maxChannelsPerRegistration; ++i) {
        channels.push_back(push.channel(id));
        QVERIFY(channels.back());
    }
    QTRY_COMPARE(push.server->notifyServices().push().openChannels(id), PushService::maxChannelsPerRegistration);
    // One channel more for the registration is refused with "try again later", not "unknown".
    auto extra = push.channel(id);
    QVERIFY(extra);
    QCOMPARE(closeCodeOf(*extra, 5000), 1013);

    // An unterminated fragmented message, and an unmasked frame, close their channel.
    channels[0]->write(clientFrame(opcode::text, QByteArray(60000, 'x'), false));
    channels[0]->write(clientFrame(opcode::continuation, QByteArray(60000, 'x'), false));
    QCOMPARE(closeCodeOf(*channels[0], 5000), 1009);
    channels[1]->write(clientFrame(opcode::text, "hello", true, false));
    QCOMPARE(closeCodeOf(*channels[1], 5000), 1002);
    QTRY_COMPARE(push.server->notifyServices().push().openChannels(id), 2);

    // Beyond the process's bound further clients wait in the listen queue until one closes.
    push.server->notifyServices().push().setMaxChannels(8);
    Sockets crowd;
    for (int i = 0; i < 6; ++i)
        crowd.push_back(connectTo(push.server->notifyServices().push().channelPort()));
    QTest::qWait(300);
    QVERIFY(!push.channel(id, 1000));
    crowd.clear();
    QVERIFY(push.channel(id));
}

void DataServerAbuseTest::pushClientsThatDoNotReadAreDropped()
{
    PushServer push;
    QVERIFY(push.started);
    const QString id = push.registerApp();
    auto channel = push.channel(id);
    QVERIFY(channel);
    channel->setReadBufferSize(1024); // what the kernel holds for it fills, and then the server's queue
    const qint64 before = residentBytes();
    const QByteArray pings = clientFrame(opcode::ping, QByteArray(125, 'p')).repeated(1000);
    qint64 sent = 0;
    while (channel->state() == QAbstractSocket::ConnectedState && sent < (200LL << 20)) {
        if (channel->bytesToWrite() < (1 << 20)) {
            channel->write(pings);
            sent += pings.size();
        }
        QTest::qWait(1);
    }
    QCOMPARE(channel->state(), QAbstractSocket::UnconnectedState);
    QVERIFY2(sent < (100LL << 20), qPrintable(QString::number(sent)));
    QVERIFY(residentBytes() - before < (64LL << 20) + kQuarantineBytes);
    QTRY_COMPARE(push.server->notifyServices().push().openChannels(id), 0);
}

void DataServerAbuseTest::registrationsPerApplicationAreBounded()
{
    PushServer push;
    QVERIFY(push.started);
    QString first;
    for (int i = 0; i < PushService::maxRegistrationsPerApp; ++i) {
        const QString id = push.registerApp();
        QVERIFY(!id.isEmpty());
        first = first.isEmpty() ? id : first;
    }
    QCOMPARE(statusOf(push.get("/push/register?app=com.brisquel.app&sender=123456789012")), 429);
    // A device registered before still gets its id back; another application registers.
    QCOMPARE(statusOf(push.get("/push/register?app=com.brisquel.app&sender=123456789012&r=" + first.toLatin1())), 200);
    QVERIFY(!push.registerApp("com.brisquel.other").isEmpty());
}

void DataServerAbuseTest::radarDrawingHoldsNoOneUp()
{
    PushServer stand;
    QVERIFY(stand.started);
    const auto frame = [](int n) {
        return get("/cgi-bin/WUBLAST?lat=43.9&lon=11.3&radius=" + QByteArray::number(500 + n)
                   + "&width=2000&height=2000&key=sat_ir4&frame=0");
    };
    // Clients that ask for large frames and go at once get nothing drawn but the first.
    Sockets gone;
    for (int i = 0; i < 6; ++i) {
        gone.push_back(connectTo(stand.port));
        QVERIFY(gone.back()->waitForConnected(5000));
        gone.back()->write(frame(i));
        QVERIFY(gone.back()->waitForBytesWritten(5000));
    }
    QTest::qWait(200);
    gone.clear();
    QTRY_VERIFY_WITH_TIMEOUT(stand.server->radar().skipped() >= 5, 10000);
    QVERIFY(stand.server->radar().drawings() <= 1);

    // While large frames are drawn, other requests are answered at once.
    Sockets waiting;
    for (int i = 0; i < 3; ++i) {
        waiting.push_back(connectTo(stand.port));
        waiting.back()->write(frame(10 + i));
    }
    QTest::qWait(200);
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(statusOf(stand.get("/MotoGP/raceData_2015.xml")), 200);
    const qint64 waitedMs = clock.elapsed();
    qInfo("the season file took %lld ms while three large frames were drawn", waitedMs);
    QVERIFY2(waitedMs < 500, qPrintable(QString::number(waitedMs)));
    for (const QByteArray &answer : answersOf(waiting, 60000))
        QCOMPARE(statusOf(answer), 200);
}

QTEST_MAIN(DataServerAbuseTest)
#include "tst_dataserver_abuse.moc"
