// The news panel end to end: from the menu against the stand-in's feed, its pages, the back
// key, and the news-region dialog whose choice reaches the next feed request.
#include "E2eRun.h"

#include <QJsonArray>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString kBeforeAustin = QStringLiteral("2015-04-08T10:00:00Z");

QStringList serverArgs()
{
    return pinnedServerArgs(kBeforeAustin);
}

// A tall screen, so that a whole page of tiles and its buttons can be tapped where they are.
QStringList appArgs(const DataServer &server, const QString &store)
{
    return pinnedAppArgs(server, store, kBeforeAustin, QStringLiteral("480x2560"));
}

// Opens the news panel from the menu; a first start closes the what's-new dialog first.
QStringList openNews(const QStringList &body, bool firstStart = true)
{
    // The script runs strictly in this order: load, close the dialog, open the menu, tap the news
    // entry, then the body. "quit" is appended here, so a body must not carry its own. Pass
    // firstStart as false for a store that an earlier run has already used.
    QStringList lines{"wait finishedLoading 30000", "wait idle 30000"};
    if (firstStart)
        lines << "dialog-button 0";
    return lines + QStringList{"key menu", "wait idle", "tap-item button3", "wait idle 30000"} + body
            + QStringList{"quit"};
}

QString feedRequest(const DataServer &server)
{
    // Returns the first match in the log, or an empty string when the app never asked for the
    // feed. The callers' startsWith and contains checks then fail instead of crashing.
    for (const QString &target : server.loggedTargets()) {
        if (target.startsWith(QLatin1String("/news/rss")))
            return target;
    }
    return {};
}

} // namespace

class NewsTest : public QObject {
    Q_OBJECT
private slots:
    void newsFromTheMenu();
    void regionChoiceReachesTheFeed();
};

void NewsTest::newsFromTheMenu()
{
    DataServer server(serverArgs());
    QTemporaryDir store;
    // The four dumps are, in order, the first page, the second page, the first page again and the
    // panel after the back key. The checks below index them by that order.
    const AppRun run = runApp(openNews({"dump DUMP", "tap-item newsNext_btn", "wait idle 30000", "dump DUMP",
                                        "tap-item newsPrevious_btn", "wait idle 30000", "dump DUMP", "key back",
                                        "wait idle", "dump DUMP"}),
                              appArgs(server, store.path()));
    QVERIFY2(run.exitCode == 0, qPrintable(run.errorOutput));
    QCOMPARE(run.dumps.size(), 4);

    // Compared as a prefix, because the digits after "0." are not fixed by the test. The uk region
    // here is what a new store asks for before any choice is made.
    QVERIFY2(feedRequest(server).startsWith("/news/rss?q=motogp&num=100&output=rss&ned=uk&hl=en&gl=en&scoring=&0."),
             qPrintable(feedRequest(server)));
    const QJsonObject first = run.dumps[0];
    QCOMPARE(first["panel"].toString(), QStringLiteral("newsPanel"));
    const QStringList headlines = texts(first, "newsHeader");
    // The request asks for 100 stories, but a page holds ten tiles, which is why there is
    // something to page through.
    QCOMPARE(headlines.size(), 10);
    for (const QString &headline : headlines) {
        QCOMPARE(headline, headline.toUpper());
        QVERIFY2(!headline.contains(QLatin1String(" - ")) || !texts(first, "newsPicture").isEmpty(), qPrintable(headline));
    }
    QCOMPARE(texts(first, "newsBody").size(), 10);
    for (const QString &extract : texts(first, "newsBody")) {
        QVERIFY2(extract.endsWith(QLatin1String("...")), qPrintable(extract));
        // A semicolon or an angle bracket would be left over from HTML: "&amp;amp;" half decoded,
        // for instance, still contains a semicolon.
        QVERIFY2(!extract.contains(QLatin1Char(';')) && !extract.contains(QLatin1Char('<')), qPrintable(extract));
    }
    QVERIFY(!firstItem(first, "newsNext_btn").isEmpty());
    // The first page has no way back, so the item must be missing altogether. The second dump
    // shows it once the panel has moved on.
    QVERIFY(firstItem(first, "newsPrevious_btn").isEmpty());
    QVERIFY(!firstItem(first, "newsPicture").isEmpty());
    QVERIFY(first["analytics"].toArray().contains(QJsonObject{{"type", "pageview"}, {"page", "News"}}));

    const QStringList second = texts(run.dumps[1], "newsHeader");
    QCOMPARE(second.size(), 10);
    QVERIFY(second != headlines);
    QVERIFY(!firstItem(run.dumps[1], "newsPrevious_btn").isEmpty());
    // Going back must give the same ten headlines in the same order, not just any first page.
    QCOMPARE(texts(run.dumps[2], "newsHeader"), headlines);

    // Back on the news panel opens the home panel.
    QCOMPARE(run.dumps[3]["panel"].toString(), QStringLiteral("UpcomingPanel_m"));
}

void NewsTest::regionChoiceReachesTheFeed()
{
    // Declared outside the inner block so that it outlives the first server and app run. The
    // second run finds the chosen region only because it opens this same store.
    QTemporaryDir store;
    {
        DataServer server(serverArgs());
        const AppRun run = runApp({"wait finishedLoading 30000", "wait idle 30000", "dialog-button 0", "news-region",
                                   "dump DUMP", "dialog-pick 11", "dialog-button 0", "dump DUMP", "quit"},
                                  appArgs(server, store.path()));
        QVERIFY2(run.exitCode == 0, qPrintable(run.errorOutput));
        const QJsonObject list = run.dumps[0]["dialogs"].toArray().last().toObject();
        QCOMPARE(list["kind"].toString(), QStringLiteral("list"));
        QCOMPARE(list["title"].toString(), QStringLiteral("Select news region (& language)"));
        const QStringList items = stringList(list["items"].toArray());
        QCOMPARE(items.size(), 71);
        QCOMPARE(items[15], QStringLiteral("Deutschland (German)"));
        QCOMPARE(stringList(list["buttons"].toArray()), QStringList{"OK"});
        // A missing "current" becomes -1, for which value() gives an empty string, so the check
        // fails cleanly rather than indexing out of range.
        QVERIFY2(items.value(list["current"].toInt(-1)).startsWith(QStringLiteral("U.K. (")), // the stored region
                 qPrintable(QString::number(list["current"].toInt(-1))));

        const QJsonObject after = run.dumps[1];
        // The stored value is a ready-made piece of the feed's query string. It turns up unchanged
        // in the request of the next run, directly before "&scoring=".
        QCOMPARE(after["store"]["newsLang"]["value"].toString(), QStringLiteral("&ned=es_cl&hl=es&gl=es"));
        QCOMPARE(after["store"]["fancyNewsLang"]["value"].toString(), QStringLiteral("Chile"));
        const QJsonArray dialogs = after["dialogs"].toArray();
        // The alert is the last dialog recorded, so the region list is the one before it.
        QCOMPARE(dialogs[dialogs.size() - 2]["current"].toInt(-1), 11); // the picked row
        const QJsonObject alert = dialogs.last().toObject();
        QCOMPARE(alert["title"].toString(), QStringLiteral("News language Changed"));
        QCOMPARE(stringList(alert["buttons"].toArray()), QStringList{"Ok, got it!"});
        QVERIFY(after["analytics"].toArray().contains(
                QJsonObject{{"type", "event"}, {"category", "Brisquel"}, {"action", "SettingChange"}, {"label", "language to Chile"}}));
    }
    // The next start asks the feed for that region, and its stories come in Spanish.
    DataServer server(serverArgs());
    const AppRun run = runApp(openNews({"dump DUMP"}, false), appArgs(server, store.path()));
    QVERIFY2(run.exitCode == 0, qPrintable(run.errorOutput));
    // This server was started after the first one was gone, so its log holds only requests of the
    // second run.
    QVERIFY2(feedRequest(server).contains("&ned=es_cl&hl=es&gl=es&scoring="), qPrintable(feedRequest(server)));
    QCOMPARE(run.dump["store"]["fancyNewsLang"]["value"].toString(), QStringLiteral("Chile"));
    const QString all = texts(run.dump, "newsHeader").join(' ') + texts(run.dump, "newsBody").join(' ');
    // Matching is case-sensitive and headlines are expected in capitals, so it is the extracts
    // that can supply these lower-case Spanish words.
    QVERIFY2(all.contains(QLatin1String(" el ")) || all.contains(QLatin1String(" de ")), qPrintable(all));
}

QTEST_GUILESS_MAIN(NewsTest)
#include "test_news.moc"
