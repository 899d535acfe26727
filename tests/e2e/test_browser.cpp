// The in-app browser end to end: a news tile opens its article on the stand-in, the back key
// walks the browser's history and closes it, and the next back returns home.
#include "E2eRun.h"

#include <QJsonArray>
#include <QTemporaryDir>
#include <QTest>

class BrowserEndToEndTest : public QObject {
    Q_OBJECT
private slots:
    void tileOpensItsArticle();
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

QTEST_GUILESS_MAIN(BrowserEndToEndTest)
#include "test_browser.moc"
