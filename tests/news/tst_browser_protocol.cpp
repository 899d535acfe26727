// The line protocol between the app and its browser program: messages come whole whatever pieces
// the pipe delivers, and a stream that breaks the protocol stays broken.
#include "news/BrowserProtocol.h"

#include <QTest>

using namespace brisquel;
using BrowserProtocol::LineReader;

// Feeds a LineReader byte pieces as a pipe might deliver them and checks both what it returns and
// which messages it appends. The table covers whole, joined, split and malformed input with a
// fresh reader per row; a separate test keeps one reader across a failure to show that the error
// lasts.
class BrowserProtocolTest : public QObject {
    Q_OBJECT
private slots:
    void reading_data();
    void reading();
    void brokenStreamStaysBroken();
};

void BrowserProtocolTest::reading_data()
{
    QTest::addColumn<QList<QByteArray>>("pieces");
    QTest::addColumn<QStringList>("types"); ///< the messages read, in order
    QTest::addColumn<bool>("whole");
    const QByteArray ready = BrowserProtocol::line(QJsonObject{{"type", "ready"}, {"window", "42"}});
    const QByteArray back = BrowserProtocol::line("backKey");
    QTest::newRow("one message") << QList<QByteArray>{ready} << QStringList{"ready"} << true;
    QTest::newRow("two in one piece") << QList<QByteArray>{ready + back} << QStringList{"ready", "backKey"} << true;
    // The cuts fall inside both messages: the second piece ends the first message and brings three
    // bytes of the next, so the reader must keep the rest between calls.
    QTest::newRow("split mid-line") << QList<QByteArray>{ready.left(5), ready.mid(5) + back.left(3), back.mid(3)}
                                    << QStringList{"ready", "backKey"} << true;
    // Only the last byte, the line end, is missing. An unfinished line is no error: the read
    // succeeds and yields nothing.
    QTest::newRow("line not ended yet") << QList<QByteArray>{ready.chopped(1)} << QStringList{} << true;
    QTest::newRow("not JSON") << QList<QByteArray>{"Fontconfig warning\n"} << QStringList{} << false;
    QTest::newRow("not an object") << QList<QByteArray>{"[1,2]\n"} << QStringList{} << false;
    // A message completed before the bad line is still handed over, although the same read reports
    // failure.
    QTest::newRow("good, then bad") << QList<QByteArray>{back + "{\n"} << QStringList{"backKey"} << false;
    // One byte over the limit and no line end: the reader must give up instead of buffering
    // further.
    const QByteArray huge = QByteArray(BrowserProtocol::kMaxLineBytes + 1, 'x');
    QTest::newRow("endless line") << QList<QByteArray>{huge} << QStringList{} << false;
    const QByteArray longTitle = BrowserProtocol::line(QJsonObject{{"type", "titleChanged"}, {"title", QString(huge)}});
    QTest::newRow("overlong message") << QList<QByteArray>{longTitle} << QStringList{} << false;
}

void BrowserProtocolTest::reading()
{
    QFETCH(QList<QByteArray>, pieces);
    QFETCH(QStringList, types);
    QFETCH(bool, whole);
    LineReader reader;
    QList<QJsonObject> messages;
    bool ok = true;
    for (const QByteArray &piece : pieces)
        ok = reader.read(piece, messages) && ok;
    QCOMPARE(ok, whole);
    QStringList read;
    for (const QJsonObject &message : messages)
        read << message["type"].toString();
    QCOMPARE(read, types);
}

void BrowserProtocolTest::brokenStreamStaysBroken()
{
    LineReader reader;
    QList<QJsonObject> messages;
    QVERIFY(!reader.read("junk\n", messages));
    // This line is valid by itself, yet the same reader refuses it and adds no message after the
    // junk.
    QVERIFY(!reader.read(BrowserProtocol::line("backKey"), messages));
    QVERIFY(messages.isEmpty());
}

QTEST_APPLESS_MAIN(BrowserProtocolTest)
#include "tst_browser_protocol.moc"
