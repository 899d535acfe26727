// The in-app browser end to end: a news tile opens its article on the stand-in, the back key
// walks the browser's history and closes it, and the next back returns home.
#include "E2eRun.h"

#include "MessageStream.h"

#include <QJsonArray>
#include <QTemporaryDir>
#include <QTest>

class BrowserEndToEndTest : public QObject {
    Q_OBJECT
private slots:
    void tileOpensItsArticle();
    void streamConversationOpensInTheBrowser();
};

void BrowserEndToEndTest::tileOpensItsArticle()
{
    const QString now = QStringLiteral("2015-04-08T10:00:00Z");
    DataServer server({"--now", now, "--season-shift", "none"});
    QTemporaryDir store;
    const AppRun run = runApp({"wait finishedLoading 30000", "wait idle 30000", "dialog-dismiss", "key menu",
                               "wait idle", "tap-item button3", "wait idle 30000", "tap-item newsTile_0",
                               "wait idle 30000", "dump DUMP", "key back", "wait idle", "dump DUMP", "key back",
                               "wait idle", "dump DUMP", "quit"},
                              {"--data-server", server.base().toString(), "--store-dir", store.path(), "--now", now},
                              90000, {"QTWEBENGINE_DISABLE_SANDBOX=1"}); // the engine runs as root here
    QVERIFY2(run.exitCode == 0, qPrintable(run.errorOutput));
    QCOMPARE(run.dumps.size(), 3);

    const QJsonObject browser = run.dumps[0]["browser"].toObject();
    QVERIFY2(browser["url"].toString().startsWith(server.base().toString() + "news/story/"),
             qPrintable(browser["url"].toString()));
    QCOMPARE(browser["loading"].toBool(), false);
    QCOMPARE(browser["canGoBack"].toBool(), false);
    QVERIFY(!browser["title"].toString().isEmpty());
    QVERIFY(!firstItem(run.dumps[0], "browserBack_btn").isEmpty());
    QVERIFY(!firstItem(run.dumps[0], "browserClose_btn").isEmpty());
    QString articleAsked;
    for (const QString &target : server.loggedTargets())
        articleAsked += target.startsWith("/news/story/") ? target : QString();
    QVERIFY(!articleAsked.isEmpty());

    // First page: back closes the browser over the news panel, then back goes home.
    QVERIFY(run.dumps[1]["browser"].isNull());
    QCOMPARE(run.dumps[1]["panel"].toString(), QStringLiteral("newsPanel"));
    QVERIFY(firstItem(run.dumps[1], "browserBack_btn").isEmpty());
    QCOMPARE(run.dumps[2]["panel"].toString(), QStringLiteral("UpcomingPanel_m"));
}

void BrowserEndToEndTest::streamConversationOpensInTheBrowser()
{
    // A moment just after a message that a quiet minute follows, so the newest row is known,
    // and among the rows on screen the newest one with a conversation.
    using dataserver::MessageStream;
    const QDateTime epoch(QDate(2015, 1, 1), QTime(0, 0), Qt::UTC); // the stream's start, season not shifted
    qint64 k = MessageStream::lastSentBy(epoch.secsTo(QDateTime(QDate(2015, 4, 11), QTime(12, 0), Qt::UTC))).value();
    while (MessageStream::sentOffsetSeconds(k + 1) - MessageStream::sentOffsetSeconds(k) < 60)
        ++k;
    const QString now = epoch.addSecs(MessageStream::sentOffsetSeconds(k) + 2).toString(Qt::ISODate);
    const MessageStream stream(epoch, {}, QByteArray());
    int row = 0;
    while (row < 7 && stream.message(k - row)["conversation"].toString() != "1")
        ++row;
    QVERIFY2(row < 7, "no conversation among the rows on screen");
    const int y = 64 + 87 * row + 43; // header, then the rows

    DataServer server({"--now", now, "--season-shift", "none"});
    QTemporaryDir store;
    const AppRun run = runApp({"wait finishedLoading 30000", "wait idle 30000", "dialog-dismiss", "key menu",
                               "wait idle", "tap-item button11", "wait idle 30000", "sleep 700",
                               QStringLiteral("tap 240 %1").arg(y), "wait idle",      // the row's options
                               QStringLiteral("tap 300 %1").arg(y), "wait idle 30000", // Conversation
                               "dump DUMP", "quit"},
                              {"--data-server", server.base().toString(), "--store-dir", store.path(), "--now", now},
                              90000, {"QTWEBENGINE_DISABLE_SANDBOX=1"});
    QVERIFY2(run.exitCode == 0, qPrintable(run.errorOutput));
    const QString url = run.dump["browser"].toObject()["url"].toString();
    QCOMPARE(url, server.base().toString() + "twitter/getConv.php?t=" + stream.tweetIdOf(k - row) + "&a=true");
    QVERIFY(server.loggedTargets().contains("/twitter/getConv.php?t=" + stream.tweetIdOf(k - row) + "&a=true"));
}

QTEST_GUILESS_MAIN(BrowserEndToEndTest)
#include "test_browser.moc"
