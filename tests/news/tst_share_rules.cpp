// What sharing and the rating prompt decide: the shared texts, the cut of a message, the
// screenshot's file name and the start counter.
#include "news/ShareRules.h"

#include <QTest>

using namespace brisquel;

// A slot ending in _data fills a table, and Qt Test runs the slot of the same name once for each
// of its rows, reporting a failure under the row's name.
class ShareRulesTest : public QObject {
    Q_OBJECT

private slots:
    void screenshotText()
    {
        QCOMPARE(screenshotShareText("Rain at the track?", "San Marino", "http://p/"),
                 QStringLiteral("Rain at the track? #SanMarino | http://p/"));
        // The number goes into the name unchanged. It is larger than a 32-bit integer can hold, so
        // the parameter must be 64 bits wide.
        QCOMPARE(screenshotFileName(1428753600209), QStringLiteral("Brisquel_screenshot1428753600209.png"));
        QVERIFY(screenshotFileName(1) != screenshotFileName(2));
    }

    void messageCut_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("kept"); // units of the message that are shared
        // 106 is what a limit of 139 units leaves: 139 less 3 for the two dots and the space, less
        // 30 for the address.
        QTest::newRow("200 units: cut to 106") << QString(200, 'a') << 106;
        QTest::newRow("100 units: whole") << QString(100, 'a') << 100;
        QTest::newRow("exactly the room") << QString(106, 'a') << 106;
        QTest::newRow("empty") << QString() << 0;
        // A character of two units across the cut is left out whole, never halved.
        QTest::newRow("pair across the cut") << QString(105, 'a') + QString::fromUtf8("\U0001F3C1") + "tail" << 105;
        // The pair takes units 105 and 106 here, so it just fits and only the tail goes.
        QTest::newRow("pair before the cut") << QString(104, 'a') + QString::fromUtf8("\U0001F3C1") + "tail" << 106;
    }

    void messageCut()
    {
        QFETCH(QString, message);
        QFETCH(int, kept);
        const QString url = QStringLiteral("http://127.0.0.1:8000/streams/");
        QCOMPARE(url.size(), 30); // suffix of 33 units: 106 left for the message
        const QString shared = streamShareText(message, url);
        // The dots follow the message even when nothing was cut, so an empty message gives just
        // the dots, a space and the address.
        QCOMPARE(shared, message.left(kept) + ".. " + url);
        QVERIFY(shared.size() <= 139);
        QVERIFY(shared.isValidUtf16());
    }

    void startCounter_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("store");
        QTest::addColumn<int>("pageviews");
        QTest::addColumn<bool>("write");
        QTest::addColumn<bool>("prompt");
        const QString page = QStringLiteral("http://store/brisquel");
        QTest::newRow("first count") << "0" << page << 1 << true << false;
        // The new count decides, not the stored one: 9 becomes 10 and prompts, while a stored 10
        // becomes 11 and does not.
        QTest::newRow("tenth counted start") << "9" << page << 10 << true << true;
        QTest::newRow("left at 10 passes it") << "10" << page << 11 << true << false;
        QTest::newRow("unreadable count starts again") << "many" << page << 1 << true << false;
        // Without a store page the stored number comes back as it was, with nothing to write.
        QTest::newRow("no store page: not counted") << "9" << "" << 9 << false << false;
        QTest::newRow("no store page at 10: no prompt") << "10" << "" << 10 << false << false;
    }

    void startCounter()
    {
        QFETCH(QString, stored);
        QFETCH(QString, store);
        QFETCH(int, pageviews);
        QFETCH(bool, write);
        QFETCH(bool, prompt);
        const RateCount count = countStart(stored, store);
        QCOMPARE(count.pageviews, pageviews);
        QCOMPARE(count.store, write);
        QCOMPARE(count.showPrompt, prompt);
    }
};

QTEST_GUILESS_MAIN(ShareRulesTest)
#include "tst_share_rules.moc"
