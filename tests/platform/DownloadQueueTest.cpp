/*
 * Runs a DownloadQueue against an HttpResponder on the loopback interface and checks what the
 * queue stores, signals and counts. The tests that download give the server its answers first,
 * then append items, attach signal spies and call start(); results arrive only while the event
 * loop runs, which is why they wait on completed. Failures are driven by a table, while timeouts,
 * parallel limits, progress, cancelling and the image budget have tests of their own.
 * activeDownloads() is static and counts across queues, so a reply left running by one test would
 * upset the counts in a later one.
 */
#include "platform/DownloadQueue.h"

#include "HttpResponder.h"

#include <QBuffer>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>

using namespace brisquel;
using brisquel::test::HttpResponder;

namespace {

// Encodes a plain red image in memory, so no picture files are needed. The default of 4 by 3 is
// not square, so a mix-up of width and height would show when the decoded size is compared.
QByteArray pngBytes(QSize size = QSize(4, 3))
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

/// A loopback port that refuses connections.
quint16 closedPort()
{
    // With no port given, listen() lets the system pick a free one, so no fixed number can clash
    // with a running service. The number is read before the destructor closes the socket.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    return probe.serverPort(); // closed again when probe goes
}

} // namespace

// Qt Test runs each private slot as a test, except that a slot ending in _data fills the table for
// its namesake: failingItems() runs once for each row of failingItems_data().
class DownloadQueueTest : public QObject {
    Q_OBJECT
private slots:
    void itemsArriveByKind();
    void failingItems_data();
    void failingItems();
    void serverThatNeverAnswersTimesOut();
    void tricklingServerMissesTheDeadline();
    void parallelConnectionsAreLimited();
    void progressRisesToOne();
    void emptyQueueCompletesFromEventLoop();
    void cancelIsSilent();
    void activeDownloadsCountsRunningReplies();
    void imagesHeldTogetherAreBounded();
};

// Sends one item of each kind through a single queue and reads it back by name with the accessor
// that suits its kind.
void DownloadQueueTest::itemsArriveByKind()
{
    HttpResponder server;
    server.answer("/text", {200, "plain text é"});
    server.answer("/xml", {200, "<weatherdata><forecast/></weatherdata>"});
    server.answer("/img", {200, pngBytes()});
    // The explicit length is needed because the first byte is zero: built from the bare literal,
    // the array would end there and be empty.
    server.answer("/bin", {200, QByteArray("\0\1\2", 3)});

    DownloadQueue queue(QStringLiteral("Application data"));
    QCOMPARE(queue.name(), QStringLiteral("Application data"));
    queue.append(QStringLiteral("t"), server.url("/text"));
    queue.append(QStringLiteral("x"), server.url("/xml"), DownloadQueue::Kind::Xml, 23000);
    queue.append(QStringLiteral("i"), server.url("/img"), DownloadQueue::Kind::Image);
    queue.append(QStringLiteral("b"), server.url("/bin"), DownloadQueue::Kind::Binary);
    QSignalSpy done(&queue, &DownloadQueue::itemCompleted);
    QSignalSpy failed(&queue, &DownloadQueue::itemFailed);
    QSignalSpy completed(&queue, &DownloadQueue::completed);
    queue.start();
    QVERIFY(queue.isRunning());
    QVERIFY(completed.wait(5000));
    // Lets the event loop run on after completion, so that a second completed or a late item
    // signal would be caught by the counts below.
    QTest::qWait(50);

    QCOMPARE(completed.size(), 1);
    QCOMPARE(failed.size(), 0);
    QCOMPARE(done.size(), 4);
    QVERIFY(!queue.isRunning());
    // The é travels as two UTF-8 bytes, so this holds only if text() decodes the body as UTF-8;
    // read as Latin-1 it would become two characters.
    QCOMPARE(queue.text(QStringLiteral("t")), QStringLiteral("plain text é"));
    QCOMPARE(queue.content(QStringLiteral("x")), QByteArray("<weatherdata><forecast/></weatherdata>"));
    QCOMPARE(queue.image(QStringLiteral("i")).size(), QSize(4, 3));
    QCOMPARE(queue.content(QStringLiteral("b")), QByteArray("\0\1\2", 3));
    QVERIFY(queue.succeeded(QStringLiteral("x")));
    // A name that was never appended is a legal question: it gives false and an empty body.
    QVERIFY(!queue.succeeded(QStringLiteral("never queued")));
    QVERIFY(queue.content(QStringLiteral("never queued")).isEmpty());
    // The XML body is 38 bytes against an estimate of 23000, so progress must end at 1 even when
    // far less arrives than was expected.
    QCOMPARE(queue.progress(), 1.0);
    for (const auto &request : server.requests()) {
        QCOMPARE(request.method, QByteArray("GET"));
        // Header names may come in either case, so the whole block is lowered before the search.
        QVERIFY(!request.headers.toLower().contains("cookie"));
        QVERIFY(!request.headers.toLower().contains("authorization"));
    }
}

// Each row makes the first of two items fail in a different way. The rows with status 200 matter
// most, since there the transfer itself can succeed and the queue has to reject the address, the
// size or the content.
void DownloadQueueTest::failingItems_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("address"); // instead of the server's, when set
    QTest::addColumn<QString>("reason");  // part of the failure text
    QTest::addColumn<qint64>("cap");      // the item's body cap; 0 for its kind's
    QTest::addColumn<bool>("sendLength");
    const int text = int(DownloadQueue::Kind::Text);
    const int image = int(DownloadQueue::Kind::Image);
    QTest::newRow("404") << 404 << QByteArray("gone") << text << QString() << "404" << qint64(0) << true;
    QTest::newRow("500") << 500 << QByteArray("oops") << text << QString() << "500" << qint64(0) << true;
    QTest::newRow("bad XML") << 200 << QByteArray("<weatherdata><unclosed>") << int(DownloadQueue::Kind::Xml)
                             << QString() << "not XML" << qint64(0) << true;
    // 5000 nested elements with matching end tags are well-formed XML, so only a limit on depth
    // can turn them down. That is why the expected reason differs from the row above.
    QTest::newRow("XML nested too deep") << 200 << (QByteArray("<a>").repeated(5000) + QByteArray("</a>").repeated(5000))
                                         << int(DownloadQueue::Kind::Xml) << QString() << "nested deeper" << qint64(0) << true;
    QTest::newRow("empty XML") << 200 << QByteArray() << int(DownloadQueue::Kind::Xml) << QString() << "not XML" << qint64(0) << true;
    QTest::newRow("bad image") << 200 << QByteArray("not a png") << int(DownloadQueue::Kind::Image) << QString()
                               << "not an image" << qint64(0) << true;
    // The reason is left empty because contains() is true for an empty string: this row asks only
    // that the item fails, whatever the text.
    QTest::newRow("refused") << 200 << QByteArray() << text
                             << QStringLiteral("http://127.0.0.1:%1/x").arg(closedPort()) << "" << qint64(0) << true;
    QTest::newRow("local file") << 200 << QByteArray() << text << QStringLiteral("file:///etc/hostname")
                                << "not a web address" << qint64(0) << true;
    // 3000 bytes against a cap of 1000, with the length announced, so the excess can be known
    // before the body is read. The next row withholds the length, and there only the bytes that
    // arrive can show it.
    QTest::newRow("over its cap, announced") << 200 << QByteArray(3000, 'x') << text << QString()
                                             << "larger than 1000 bytes" << qint64(1000) << true;
    QTest::newRow("over its cap, unannounced") << 200 << QByteArray(3000, 'x') << text << QString()
                                               << "larger than 1000 bytes" << qint64(1000) << false;
    // One pixel over the side limit but only 2 pixels high, so the total area stays small and a
    // check on area alone would let it through. The next row does the same for height.
    QTest::newRow("image wider than a screen") << 200 << pngBytes(QSize(DownloadQueue::kMaxImageSide + 1, 2))
                                               << image << QString() << "too large" << qint64(0) << true;
    QTest::newRow("image taller than a screen") << 200 << pngBytes(QSize(2, DownloadQueue::kMaxImageSide + 1))
                                                << image << QString() << "too large" << qint64(0) << true;
}

// Queues the failing item together with a good one and checks that the failure stays its own: the
// neighbour still arrives, completed is still emitted and progress still reaches 1.
void DownloadQueueTest::failingItems()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(int, kind);
    QFETCH(QString, address);
    QFETCH(QString, reason);
    QFETCH(qint64, cap);
    QFETCH(bool, sendLength);
    HttpResponder server;
    HttpResponder::Answer answer{status, body};
    answer.sendLength = sendLength;
    answer.pieces = 3;
    server.answer("/item", answer);
    server.answer("/ok", {200, "fine"});

    DownloadQueue queue(QStringLiteral("Application data"));
    queue.append(QStringLiteral("forecasts"), address.isEmpty() ? server.url("/item") : QUrl(address),
                 DownloadQueue::Kind(kind), 23000, cap);
    queue.append(QStringLiteral("hourforecast"), server.url("/ok"), DownloadQueue::Kind::Text, 11000);
    QSignalSpy failed(&queue, &DownloadQueue::itemFailed);
    QSignalSpy done(&queue, &DownloadQueue::itemCompleted);
    QSignalSpy completed(&queue, &DownloadQueue::completed);
    // This must come before start(). Qt Test also fails the test if the announced message never
    // appears, so the line checks that the failure is logged with the names of queue and item.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^download Application data / forecasts failed")));
    queue.start();
    QVERIFY(completed.wait(5000));

    QCOMPARE(failed.size(), 1);
    QCOMPARE(failed.first().at(0).toString(), QStringLiteral("forecasts"));
    QVERIFY2(failed.first().at(1).toString().contains(reason), qPrintable(failed.first().at(1).toString()));
    QCOMPARE(done.size(), 1);
    QCOMPARE(done.first().at(0).toString(), QStringLiteral("hourforecast"));
    // A failed item keeps nothing, even when a body did arrive, such as the "gone" sent along with
    // the 404.
    QVERIFY(queue.content(QStringLiteral("forecasts")).isEmpty());
    QVERIFY(!queue.succeeded(QStringLiteral("forecasts")));
    QVERIFY(queue.image(QStringLiteral("forecasts")).isNull());
    QCOMPARE(queue.progress(), 1.0);
}

void DownloadQueueTest::serverThatNeverAnswersTimesOut()
{
    HttpResponder server;
    HttpResponder::Answer silent;
    silent.never = true;
    server.answer("/silent", silent);

    DownloadQueue queue(QStringLiteral("Weather Forecasts"));
    queue.setTimeoutMs(300);
    queue.append(QStringLiteral("raceDataXML"), server.url("/silent"), DownloadQueue::Kind::Xml);
    QSignalSpy failed(&queue, &DownloadQueue::itemFailed);
    QSignalSpy completed(&queue, &DownloadQueue::completed);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("raceDataXML failed: timed out")));
    QElapsedTimer clock;
    clock.start();
    queue.start();
    QVERIFY(completed.wait(5000));
    // The lower bound shows that the item really waited for its 300 ms and did not fail at once;
    // 50 ms are left as slack for coarse timers.
    QVERIFY(clock.elapsed() >= 250);
    QCOMPARE(failed.size(), 1);
    QCOMPARE(failed.first().at(1).toString(), QStringLiteral("timed out"));
    QCOMPARE(DownloadQueue::activeDownloads(), 0);
}

void DownloadQueueTest::tricklingServerMissesTheDeadline()
{
    // A byte every 50 ms never trips the inactivity timeout; the deadline ends it.
    HttpResponder server;
    // 60 pieces with 50 ms between them take about 3 seconds in all, well past the 600 ms
    // deadline, while each gap stays far below the 1000 ms timeout.
    HttpResponder::Answer trickle{200, QByteArray(60, 'x')};
    trickle.pieces = 60;
    trickle.pieceGapMs = 50;
    server.answer("/trickle", trickle);

    DownloadQueue queue(QStringLiteral("Weather Forecasts"));
    queue.setTimeoutMs(1000);
    queue.setDeadlineMs(600);
    queue.append(QStringLiteral("raceDataXML"), server.url("/trickle"), DownloadQueue::Kind::Xml);
    QSignalSpy failed(&queue, &DownloadQueue::itemFailed);
    QSignalSpy completed(&queue, &DownloadQueue::completed);
    // Sixty x's are not XML either, so the item would fail in the end anyway; matching the
    // deadline's own text proves which rule stopped it.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("raceDataXML failed: not complete after 600 ms")));
    QElapsedTimer clock;
    clock.start();
    queue.start();
    QVERIFY(completed.wait(5000));
    // The bound lies below the 3 seconds of the full body, so passing it means the transfer was
    // cut short.
    QVERIFY2(clock.elapsed() < 2500, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(failed.size(), 1);
    QCOMPARE(DownloadQueue::activeDownloads(), 0);
}

void DownloadQueueTest::parallelConnectionsAreLimited()
{
    HttpResponder server;
    HttpResponder::Answer slow{200, "data"};
    // The delay keeps replies open long enough to overlap; instant answers could finish before a
    // second request was seen.
    slow.delayMs = 150;
    server.answer("/slow", slow);

    DownloadQueue queue(QStringLiteral("Application data"));
    queue.setMaxConnections(2);
    for (int i = 0; i < 5; ++i)
        queue.append(QStringLiteral("item%1").arg(i), server.url("/slow"));
    QSignalSpy done(&queue, &DownloadQueue::itemCompleted);
    QSignalSpy completed(&queue, &DownloadQueue::completed);
    queue.start();
    // start() opens connections before it returns, up to the limit, so the count is 2 without any
    // turn of the event loop.
    QCOMPARE(DownloadQueue::activeDownloads(), 2);
    QVERIFY(completed.wait(5000));
    QCOMPARE(done.size(), 5);
    QCOMPARE(server.requests().size(), 5);
    // Equality checks both sides: more than 2 would break the limit, and 1 would mean the items
    // ran one after the other. The other three items start only as earlier ones finish.
    QCOMPARE(server.mostAtOnce(), 2);
}

// Both estimates are wrong on purpose: 40000 bytes against 23000, and 6000 of unannounced length
// against 11000. Dividing bytes by estimates would give 46000 / 34000, about 1.35, so the queue
// has to correct its totals and still never step back.
void DownloadQueueTest::progressRisesToOne()
{
    HttpResponder server;
    HttpResponder::Answer big{200, QByteArray(40000, 'x')};
    big.pieces = 8;
    server.answer("/big", big); // bigger than its estimate
    HttpResponder::Answer unsized{200, QByteArray(6000, 'y')};
    unsized.pieces = 4;
    unsized.sendLength = false;
    server.answer("/unsized", unsized);

    DownloadQueue queue(QStringLiteral("Application data"));
    queue.append(QStringLiteral("forecasts"), server.url("/big"), DownloadQueue::Kind::Text, 23000);
    queue.append(QStringLiteral("hourforecast"), server.url("/unsized"), DownloadQueue::Kind::Text, 11000);
    QList<double> seen;
    connect(&queue, &DownloadQueue::progressChanged, this, [&seen](double f) { seen << f; });
    QSignalSpy completed(&queue, &DownloadQueue::completed);
    queue.start();
    QVERIFY(completed.wait(5000));

    // Two finished items could account for two values; a third means progress is also reported
    // while a body is still arriving.
    QVERIFY(seen.size() >= 3);
    for (qsizetype i = 0; i < seen.size(); ++i) {
        QVERIFY2(seen[i] > 0 && seen[i] <= 1, qPrintable(QString::number(seen[i])));
        // The comparison is strict, so reporting the same value twice fails as well.
        if (i > 0)
            QVERIFY2(seen[i] > seen[i - 1], qPrintable(QStringLiteral("%1 after %2").arg(seen[i]).arg(seen[i - 1])));
    }
    QCOMPARE(seen.last(), 1.0);
    QCOMPARE(queue.progress(), 1.0);
}

void DownloadQueueTest::emptyQueueCompletesFromEventLoop()
{
    DownloadQueue queue(QStringLiteral("Application data"));
    QSignalSpy completed(&queue, &DownloadQueue::completed);
    queue.start();
    // Nothing may be emitted inside start() itself, so a caller's code after start() runs before
    // its completed handler, even with an empty queue.
    QCOMPARE(completed.size(), 0);
    QVERIFY(completed.wait(1000));
    QTest::qWait(20);
    QCOMPARE(completed.size(), 1);
}

void DownloadQueueTest::cancelIsSilent()
{
    HttpResponder server;
    HttpResponder::Answer slow{200, "data"};
    slow.delayMs = 200;
    server.answer("/slow", slow);

    DownloadQueue queue(QStringLiteral("Application data"));
    queue.append(QStringLiteral("a"), server.url("/slow"));
    queue.append(QStringLiteral("b"), server.url("/slow"));
    QSignalSpy done(&queue, &DownloadQueue::itemCompleted);
    QSignalSpy failed(&queue, &DownloadQueue::itemFailed);
    QSignalSpy completed(&queue, &DownloadQueue::completed);
    queue.start();
    // Waits until both requests have reached the server, so that cancel() meets replies in flight
    // and not requests still unsent.
    QTRY_COMPARE(server.requests().size(), 2);
    queue.cancel();
    QVERIFY(!queue.isRunning());
    // The count has to drop inside cancel() itself, since no event loop has run in between.
    QCOMPARE(DownloadQueue::activeDownloads(), 0);
    // Twice the server's 200 ms delay, so answers to the cancelled requests would have had time to
    // come in and raise a signal.
    QTest::qWait(400);
    QCOMPARE(done.size() + failed.size() + completed.size(), 0);

    // After cancel() and empty() the same object can be started again, and the names of its old
    // items no longer hold content.
    queue.empty();
    QVERIFY(queue.content(QStringLiteral("a")).isEmpty());
    queue.start(); // nothing left: completes at once
    QVERIFY(completed.wait(1000));
}

void DownloadQueueTest::activeDownloadsCountsRunningReplies()
{
    HttpResponder server;
    HttpResponder::Answer slow{200, "data"};
    slow.delayMs = 100;
    server.answer("/slow", slow);

    DownloadQueue first(QStringLiteral("Weather Forecasts"));
    DownloadQueue second(QStringLiteral("Application data"));
    first.append(QStringLiteral("a"), server.url("/slow"));
    second.append(QStringLiteral("b"), server.url("/slow"));
    second.append(QStringLiteral("c"), server.url("/slow"));
    QSignalSpy firstDone(&first, &DownloadQueue::completed);
    QSignalSpy secondDone(&second, &DownloadQueue::completed);
    first.start();
    second.start();
    // One reply from the first queue and two from the second: the count spans both queues and is
    // complete as soon as start() returns.
    QCOMPARE(DownloadQueue::activeDownloads(), 3);
    QVERIFY(firstDone.wait(5000));
    // The second queue may already have completed during the wait above. A spy's wait() would then
    // sit out its timeout for a signal that has passed, so the count is polled instead.
    QTRY_COMPARE(secondDone.size(), 1);
    QCOMPARE(DownloadQueue::activeDownloads(), 0);
}

void DownloadQueueTest::imagesHeldTogetherAreBounded()
{
    // Three images of half the largest size: two fit the queue's pixels, the third does not.
    HttpResponder server;
    server.answer("/half", {200, pngBytes(QSize(DownloadQueue::kMaxImageSide, DownloadQueue::kMaxImageSide / 2))});
    DownloadQueue queue(QStringLiteral("pictures"));
    // With one connection the images arrive in the order a, b, c, which fixes c as the one that no
    // longer fits.
    queue.setMaxConnections(1);
    for (const char *name : {"a", "b", "c"})
        queue.append(QString::fromLatin1(name), server.url("/half"), DownloadQueue::Kind::Image);
    QSignalSpy failed(&queue, &DownloadQueue::itemFailed);
    QSignalSpy completed(&queue, &DownloadQueue::completed);
    queue.start();
    QVERIFY(completed.wait(10000));
    // With side S each image has S × S / 2 pixels: two make S × S and are kept, three would make
    // 1.5 × S × S. No single image breaks the side limit, so only the sum can cause this failure.
    QCOMPARE(failed.size(), 1);
    QCOMPARE(failed.first().first().toString(), QStringLiteral("c"));
    QVERIFY(failed.first().at(1).toString().startsWith(QLatin1String("images of more than")));
    QVERIFY(queue.succeeded(QStringLiteral("a")) && queue.succeeded(QStringLiteral("b")));
}

// No window system is needed, as QImage works without a GUI application. The moc include below is
// required because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(DownloadQueueTest)
#include "DownloadQueueTest.moc"
