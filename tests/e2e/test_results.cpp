// The results screens end to end: track info from the menu and from a calendar tile, race
// history from a track info box and from the menu, and the back key's way through them.
#include "E2eRun.h"

#include <QTest>

namespace {

const QString kBeforeAustin = QStringLiteral("2015-04-08T10:00:00Z"); // Qatar raced, The Americas next

QStringList appArgs(const DataServer &server, const QString &store)
{
    return {QStringLiteral("--data-server"), server.base().toString(), QStringLiteral("--store-dir"), store,
            QStringLiteral("--now"), kBeforeAustin};
}

// Wraps the steps of one test. Each test here uses a new store, so the app makes a first start and
// opens a dialog; button 0 closes it, otherwise it would still be open when body begins. The
// closing quit is added here, so a body ends with its last dump.
QStringList script(const QStringList &body)
{
    return QStringList{QStringLiteral("wait finishedLoading 30000"), QStringLiteral("wait idle 30000"),
                       QStringLiteral("dialog-button 0")}
        + body + QStringList{QStringLiteral("quit")};
}

// Flattens the analytics hits into one list in the order they were sent: a pageview gives its
// page, another hit its label. Screen changes and button events can then be compared as a single
// sequence.
QStringList pages(const QJsonObject &dump)
{
    QStringList out;
    for (const QJsonValue &hit : dump["analytics"].toArray()) {
        const QJsonObject o = hit.toObject();
        out.append(o["type"] == QLatin1String("pageview") ? o["page"].toString() : o["label"].toString());
    }
    return out;
}

} // namespace

class ResultsScreensTest : public QObject {
    Q_OBJECT
private slots:
    void infoBlockOpensTrackInfo()
    {
        DataServer server({QStringLiteral("--now"), kBeforeAustin, QStringLiteral("--season-shift"), QStringLiteral("none")});
        QVERIFY(server.isRunning());
        QTemporaryDir store;
        // The wrapper has already closed the start dialog, so dialog-dismiss finds nothing open,
        // which the script allows.
        const AppRun run = runApp(script({"dialog-dismiss", "tap-item upcoming_panel", "wait trackInfoReady 20000",
                                          "wait idle", "dump DUMP"}),
                                  appArgs(server, store.path()), 120000);
        QVERIFY2(run.exitCode == 0, qPrintable(run.errorOutput));
        // The home screen's information block leads to the next race's track info.
        QCOMPARE(run.dump["panel"].toString(), QStringLiteral("TrackInfoPanel_m"));
    }

    void trackInfoLeadsToRaceHistoryAndBack()
    {
        DataServer server({QStringLiteral("--now"), kBeforeAustin, QStringLiteral("--season-shift"), QStringLiteral("none")});
        QVERIFY(server.isRunning());
        QTemporaryDir store;
        // Four dumps, in this order: track info, race history, track info again after the first
        // back key, and the home screen after the second. The indexes below follow that order, so
        // a dump added in between shifts them.
        const AppRun run = runApp(script({"key menu", "wait idle", "tap-item button1", "wait trackInfoReady 20000",
                                          "wait idle", "dump DUMP",
                                          "tap-item ps_raceresults_mc", "wait HistoryReady 20000", "wait idle", "dump DUMP",
                                          "key back", "wait trackInfoReady 20000", "wait idle", "dump DUMP",
                                          "key back", "wait idle", "dump DUMP"}),
                                  appArgs(server, store.path()), 120000);
        QVERIFY2(run.exitCode == 0, qPrintable(run.errorOutput));
        // A failed QCOMPARE leaves the test function, so the dumps below are not indexed when one
        // is missing.
        QCOMPARE(run.dumps.size(), 4);
        // The Americas are ahead: the previous season only.
        QCOMPARE(run.dumps[0]["panel"].toString(), QStringLiteral("TrackInfoPanel_m"));
        QCOMPARE(texts(run.dumps[0], "trackName_txt"), QStringList{"CIRCUIT OF THE AMERICAS"});
        QCOMPARE(texts(run.dumps[0], "prevSeason_txt"), QStringList{"2014 RESULTS:"});
        QVERIFY(!firstItem(run.dumps[0], "flagImage").isEmpty());
        QCOMPARE(run.dumps[1]["panel"].toString(), QStringLiteral("RaceHistory_m"));
        QCOMPARE(texts(run.dumps[1], "sessionLabel"), QStringList{"Session: RAC"});
        QCOMPARE(texts(run.dumps[1], "trackLabel"), QStringList{"Track: Americas - 2014"});
        QVERIFY(texts(run.dumps[1], "rider_txt").size() > 10);
        QCOMPARE(run.dumps[2]["panel"].toString(), QStringLiteral("TrackInfoPanel_m"));
        QCOMPARE(run.dumps[3]["panel"].toString(), QStringLiteral("UpcomingPanel_m"));
        const QStringList hits = pages(run.dump);
        QVERIFY(hits.contains("RaceHistory_viaTrackpanel"));
        // Everything reported after the race history opened: the first back key gives TrackInfo,
        // the second Return to home. An extra or repeated hit on the way back fails the
        // comparison.
        QCOMPARE(hits.mid(hits.indexOf("RaceHistory_viaTrackpanel") + 1),
                 (QStringList{"TrackInfo", "Return to home"}));
        // Twelve datasets per opening of track info, one classification and its sessions list.
        const QStringList targets = server.loggedTargets().filter(QStringLiteral("/scrapers/scraper.php"));
        // The second twelve belong to the back key's return to track info, which requests its
        // datasets again: 26 in all. If that return kept the data it had, the log would hold 14.
        QCOMPARE(targets.size(), 12 + 2 + 12);
    }

    void calendarTileOpensTrackInfoAndBackReturns()
    {
        DataServer server({QStringLiteral("--now"), kBeforeAustin, QStringLiteral("--season-shift"), QStringLiteral("none")});
        QTemporaryDir store;
        // The way in is menu, calendar, tile, track info, and the two back keys retrace it: first
        // the calendar, then the home screen. Here track info returns to the calendar it was
        // opened from, not straight home.
        const AppRun run = runApp(script({"key menu", "wait idle", "tap-item button4", "wait idle", "tap-item tile_1",
                                          "wait trackInfoReady 20000", "wait idle", "dump DUMP",
                                          "key back", "wait idle", "dump DUMP", "key back", "wait idle", "dump DUMP"}),
                                  appArgs(server, store.path()), 120000);
        QVERIFY2(run.exitCode == 0, qPrintable(run.errorOutput));
        QCOMPARE(run.dumps[0]["panel"].toString(), QStringLiteral("TrackInfoPanel_m"));
        QCOMPARE(texts(run.dumps[0], "trackName_txt"), QStringList{"CIRCUIT OF THE AMERICAS"});
        QCOMPARE(run.dumps[1]["panel"].toString(), QStringLiteral("_calendarPanel"));
        QCOMPARE(run.dumps[2]["panel"].toString(), QStringLiteral("UpcomingPanel_m"));
    }

    void conditionsBoxOpensWeatherHistory()
    {
        DataServer server({QStringLiteral("--now"), kBeforeAustin, QStringLiteral("--season-shift"), QStringLiteral("none")});
        QTemporaryDir store;
        // Weather history is opened twice in one run: from the conditions box of track info, then,
        // after a back key, from the menu. The dumps are the history, track info after back, and
        // the history again.
        const AppRun run = runApp(script({"key menu", "wait idle", "tap-item button1", "wait trackInfoReady 20000",
                                          "wait idle", "tap-item ps_conditions_mc", "wait HistoryReady 20000", "wait idle",
                                          "dump DUMP", "key back", "wait trackInfoReady 20000", "wait idle", "dump DUMP",
                                          "key menu", "wait idle", "tap-item button8", "wait HistoryReady 20000",
                                          "wait idle", "dump DUMP"}),
                                  appArgs(server, store.path()), 120000);
        QVERIFY2(run.exitCode == 0, qPrintable(run.errorOutput));
        QCOMPARE(run.dumps[0]["panel"].toString(), QStringLiteral("weatherHistory_m"));
        QCOMPARE(texts(run.dumps[0], "trackLabel"), QStringList{"Track: Americas"});
        QCOMPARE(texts(run.dumps[0], "title_txt").size(), 4);
        QCOMPARE(run.dumps[1]["panel"].toString(), QStringLiteral("TrackInfoPanel_m"));
        QCOMPARE(run.dumps[2]["panel"].toString(), QStringLiteral("weatherHistory_m"));
        const QStringList hits = pages(run.dump);
        // The label tells which way the screen was reached. contains compares whole entries and
        // respects case, so this hit cannot stand in for the menu's weatherHistory checked next.
        QVERIFY(hits.contains("WeatherHistory_viaTrackpanel"));
        QVERIFY(hits.contains("weatherHistory")); // the menu entry's event
    }

    void resultsEntryAsksForTheSession()
    {
        DataServer server({QStringLiteral("--now"), kBeforeAustin, QStringLiteral("--season-shift"), QStringLiteral("none")});
        QTemporaryDir store;
        // The menu entry opens a choice before any history loads. The first dump is taken while
        // that dialog is open; then row 0 is picked, button 0 confirms it, and the wait for
        // HistoryReady begins.
        const AppRun run = runApp(script({"key menu", "wait idle", "tap-item button6", "wait idle", "sleep 300",
                                          "dump DUMP", "dialog-pick 0", "dialog-button 0", "wait HistoryReady 20000",
                                          "wait idle", "dump DUMP"}),
                                  appArgs(server, store.path()), 120000);
        QVERIFY2(run.exitCode == 0, qPrintable(run.errorOutput));
        const QJsonArray dialogs = run.dumps[0]["dialogs"].toArray();
        // Closed dialogs stay in the dump's list, so the one from the first start comes before
        // this one. last() reads the dialog opened most recently.
        QCOMPARE(dialogs.last()["title"].toString(), QStringLiteral("Americas - 2014"));
        QCOMPARE(run.dumps[1]["panel"].toString(), QStringLiteral("RaceHistory_m"));
        QVERIFY(!texts(run.dumps[1], "rider_txt").isEmpty());
        QVERIFY(pages(run.dump).contains("RaceHistory"));
    }
};

// The class with Q_OBJECT is declared in this .cpp, so its generated moc code has to be included
// below, after the class.
QTEST_GUILESS_MAIN(ResultsScreensTest)
#include "test_results.moc"
