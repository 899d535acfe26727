// The main screen through scripts: the home panel's texts, the zoom, the slide menu, the
// calendar, the back-key chain and leaving the app.
#include "E2eRun.h"

#include "platform/LocalStore.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QProcess>
#include <QTest>

using brisquel::LocalStore;
using brisquel::StoreValue;

namespace {

const QString kBeforeAustin = QStringLiteral("2015-04-08T10:00:00Z"); // next: The Americas, no altdate
const QString kBeforeQatar = QStringLiteral("2015-03-24T10:00:00Z");  // next: Qatar, first practice on Thursday

// Gives the server the same instant the app gets from appArgs, and no season shift, so the 2015
// dates expected below hold whenever the tests run.
QStringList serverArgs(const QString &now)
{
    return {QStringLiteral("--now"), now, QStringLiteral("--season-shift"), QStringLiteral("none")};
}

// The store directory belongs to the caller: two runs given the same one behave as a first and a
// second start of one installation. Options in extra go last, after the common ones.
QStringList appArgs(const DataServer &server, const QString &store, const QString &now,
                    const QStringList &extra = {})
{
    return QStringList{QStringLiteral("--data-server"), server.base().toString(), QStringLiteral("--store-dir"),
                       store, QStringLiteral("--now"), now} + extra;
}

// The body starts only once loading has finished and the app is idle, and quit is added at the
// end. A test that must act during loading hands its lines to runApp itself, as
// keysWaitForTheScreen does.
QStringList script(const QStringList &body)
{
    return QStringList{QStringLiteral("wait finishedLoading 30000"), QStringLiteral("wait idle 30000")} + body
            + QStringList{QStringLiteral("quit")};
}

// Reads the first item of that name. With no such item the result is an empty string, so an
// expected "" is met by a missing text as well as by a blank one.
QString text(const QJsonObject &dump, const QString &name)
{
    return texts(dump, name).value(0);
}

// Writes units and time zone as if chosen in an earlier run. The LocalStore is local to this
// function, so it is gone before the app opens the same directory. The zone is "m" for device time
// or "t" for track time.
void presetZone(const QString &dir, const QString &zone)
{
    LocalStore store(dir, QStringLiteral("Brisquel"));
    store.save(QStringLiteral("degreeUnit"), StoreValue::text(QStringLiteral("c")));
    store.save(QStringLiteral("speedUnit"), StoreValue::text(QStringLiteral("k")));
    store.save(QStringLiteral("timeZone"), StoreValue::text(zone));
}

// Each box is shrunk by 2 px on every side first, so boxes that touch or share up to 4 px do not
// count. With one box ending at x 100, a neighbour starting at 97 passes (98 against 99) and one
// starting at 95 overlaps (98 against 97).
bool overlaps(const QJsonObject &a, const QJsonObject &b)
{
    const QRectF ra(a["x"].toDouble(), a["y"].toDouble(), a["w"].toDouble(), a["h"].toDouble());
    const QRectF rb(b["x"].toDouble(), b["y"].toDouble(), b["w"].toDouble(), b["h"].toDouble());
    return ra.adjusted(2, 2, -2, -2).intersects(rb.adjusted(2, 2, -2, -2));
}

} // namespace

// Each test starts its own server and uses its own temporary store, so the tests share no state
// and can run singly or in any order. Within a test, the steps of a script do build on each other.
class MainScreenTest : public QObject {
    Q_OBJECT
private slots:
    void homePanelTexts_data();
    void homePanelTexts();
    void zoomOpensOnTapAndClosesOnBack();
    void menuOpensAndCloses();
    void menuBottomEntries_data();
    void menuBottomEntries();
    void calendarOpensAtTheNextRace();
    void backKeyChainAndExit();
    void keysWaitForTheScreen();
    void radarEntryLoopsOverTheNextCircuit();
    void exitEntryEndsTheApp();
    void deactivateEndsTheApp();
    void smallScreenEndsCleanlyOverABackdropPanel_data();
    void smallScreenEndsCleanlyOverABackdropPanel();
    void homeScreenTextsDoNotOverlap_data();
    void homeScreenTextsDoNotOverlap();
};

// The expected lists must keep the order in which homePanelTexts reads the items. An empty second
// date means that the panel shows a single practice date.
void MainScreenTest::homePanelTexts_data()
{
    QTest::addColumn<QString>("now");
    QTest::addColumn<QString>("zone");
    QTest::addColumn<QStringList>("dates");  // practice, practice 2, qualifying, race
    QTest::addColumn<QStringList>("times");  // fp1 fp2 fp3 fp4 q q2 wup race
    QTest::addColumn<QString>("round");
    QTest::addColumn<QString>("track");

    // Austin is UTC-5 in April; the tests' device zone is Amsterdam, UTC+2 then.
    QTest::newRow("Austin, device time") << kBeforeAustin << "m"
            << QStringList{"Fri 10 April", "", "Sat 11 April", "Sun 12 April"}
            << QStringList{"16:55", "21:05", "16:55", "20:30", "21:10", "21:35", "16:40", "21:00"}
            << "2" << "CIRCUIT OF THE AMERICAS";
    // The same sessions as in the row above, seven hours earlier (UTC-5 against UTC+2): 16:55
    // becomes 09:55 and 21:00 becomes 14:00. No session crosses midnight in either zone, so the
    // dates are equal.
    QTest::newRow("Austin, track time") << kBeforeAustin << "t"
            << QStringList{"Fri 10 April", "", "Sat 11 April", "Sun 12 April"}
            << QStringList{"09:55", "14:05", "09:55", "13:30", "14:10", "14:35", "09:40", "14:00"}
            << "2" << "CIRCUIT OF THE AMERICAS";
    // Qatar: first practice on Thursday, and the device's summer time starts on race day.
    QTest::newRow("Qatar, device time across daylight saving") << kBeforeQatar << "m"
            << QStringList{"Thu 26 March", "Fri 27 March", "Sat 28 March", "Sun 29 March"}
            << QStringList{"17:55", "16:00", "18:55", "17:55", "18:35", "19:00", "16:00", "20:00"}
            << "1" << "LOSAIL INTERNATIONAL CIRCUIT";
}

// Checks one dump of the home panel after a start with a preset time zone. The first-start dialog
// is left open, as nothing here has to be tapped.
void MainScreenTest::homePanelTexts()
{
    QFETCH(QString, now);
    QFETCH(QString, zone);
    QFETCH(QStringList, dates);
    QFETCH(QStringList, times);
    QFETCH(QString, round);
    QFETCH(QString, track);
    DataServer server(serverArgs(now));
    QVERIFY(server.isRunning());
    QTemporaryDir store;
    // Has to come before runApp, so that the choice is already stored when the app starts.
    presetZone(store.path(), zone);
    const AppRun run = runApp(script({"dump DUMP"}), appArgs(server, store.path(), now));
    QVERIFY2(run.exitCode == 0, qPrintable(run.errorOutput));
    const QJsonObject &d = run.dump;
    QCOMPARE(text(d, "GPNo_txt"), round);
    QCOMPARE(text(d, "trackName_txt"), track);
    // Only the upper case is checked here; the rows do not name a country.
    QCOMPARE(text(d, "countryName_txt"), text(d, "countryName_txt").toUpper());
    QCOMPARE((QStringList{text(d, "practiceDate_txt"), text(d, "practice2Date_txt"), text(d, "qualifyDate_txt"),
                          text(d, "raceDate_txt")}),
             dates);
    // Gathered in the order of the times column: four practices, two qualifyings, warm-up, race.
    // One comparison then shows all eight times when any of them is wrong.
    QStringList shown;
    for (const char *name : {"fp1_txt", "fp2_txt", "fp3_txt", "fp4_txt", "q_txt", "q2_txt", "wup_txt", "race_txt"})
        shown << text(d, name);
    QCOMPARE(shown, times);
    // The track drawing keeps its proportions within the panel's rule.
    const QJsonObject drawing = firstItem(d, "trackImage");
    QVERIFY(!drawing.isEmpty());
    // Scaling that keeps proportions stops at the first limit it meets, so which one is hit
    // depends on the track's shape: a wide drawing is 205 across, a tall one 160 high.
    QVERIFY(qFuzzyCompare(drawing["w"].toDouble(), 205.0) || qFuzzyCompare(drawing["h"].toDouble(), 160.0));
}

// Two starts on one store: the first opens the zoom, the second opens it again and leaves it by
// the back key.
void MainScreenTest::zoomOpensOnTapAndClosesOnBack()
{
    DataServer server(serverArgs(kBeforeAustin));
    QTemporaryDir store;
    // The first button answers the dialog of a first start, which would otherwise stand in front
    // of the home panel when the tap comes.
    const AppRun run = runApp(script({"dialog-button 0", "tap-item upperSession", "wait idle", "dump DUMP"}),
                              appArgs(server, store.path(), kBeforeAustin));
    QVERIFY2(run.exitCode == 0, qPrintable(run.errorOutput));
    QVERIFY(!firstItem(run.dump, "condition_txt").isEmpty());

    // The second start finds the caches and no what's-new dialog.
    const AppRun back = runApp(script({"tap-item upperSession", "wait idle", "key back", "dump DUMP"}),
                               appArgs(server, store.path(), kBeforeAustin));
    QVERIFY2(back.exitCode == 0, qPrintable(back.errorOutput));
    // The condition text stands for the zoom, as the first start showed it there. Its absence
    // together with a present session item means that back led to the home panel and not out of
    // it.
    QVERIFY(firstItem(back.dump, "condition_txt").isEmpty());
    QVERIFY(!firstItem(back.dump, "upperSession").isEmpty());
    QCOMPARE(back.dump["dialogs"].toArray().size(), 0); // back closed the zoom: no exit question
}

// One run walks through ten states, and each step starts from the menu state left by the one
// before, so steps cannot be reordered or dropped without revising the expected list. The first
// four numbers of a drag are its start and end points.
void MainScreenTest::menuOpensAndCloses()
{
    DataServer server(serverArgs(kBeforeAustin));
    QTemporaryDir store;
    // Steps 2 and 7 make the same tap with opposite results, because the menu was opened by button
    // in one and by swipe in the other. Steps 8 and 9 each break one condition only: 8 moves 150
    // px without drift but starts at x 100, while 9 starts at 20 and moves 130 px but drifts 60
    // px.
    const AppRun run = runApp(
            script({"dialog-button 0",
                    "tap-item menuButton", "wait idle", "dump DUMP",          // 1 open by the button
                    "tap 460 400", "wait idle", "dump DUMP",                  // 2 dimmed area inert
                    "key back", "wait idle", "dump DUMP",                     // 3 back closes
                    "key menu", "wait idle", "dump DUMP",                     // 4 menu key opens
                    "drag 300 400 200 400 200", "wait idle", "dump DUMP",     // 5 leftward swipe closes
                    "drag 99 300 201 349 200", "wait idle", "dump DUMP",      // 6 102 right, 49 drift: opens
                    "tap 460 400", "wait idle", "dump DUMP",                  // 7 dimmed area closes a swiped menu
                    "drag 100 300 250 300 200", "wait idle", "dump DUMP",     // 8 starts at 100: stays closed
                    "drag 20 300 150 360 200", "wait idle", "dump DUMP",      // 9 60 px drift: stays closed
                    "key menu", "wait idle", "tap-item button4", "wait idle", "dump DUMP"}), // 10 choice
            appArgs(server, store.path(), kBeforeAustin));
    QVERIFY2(run.exitCode == 0, qPrintable(run.errorOutput));
    QCOMPARE(run.dumps.size(), 10);
    // Entry i belongs to dump i + 1 of the script's numbering. The last is false because choosing
    // an entry closes the menu.
    const QList<bool> open{true, true, false, true, false, true, false, false, false, false};
    for (int i = 0; i < open.size(); ++i)
        QVERIFY2(run.dumps[i]["menuOpen"].toBool() == open[i], qPrintable(QStringLiteral("dump %1").arg(i + 1)));
    QCOMPARE(run.dumps[9]["panel"].toString(), QStringLiteral("_calendarPanel"));
    // Analytics hits pile up over the run, so the last one is that of the menu choice made just
    // before the dump.
    const QJsonArray hits = run.dumps[9]["analytics"].toArray();
    QCOMPARE(hits.last()["label"].toString(), QStringLiteral("Calendar"));
    QCOMPARE(hits.last()["action"].toString(), QStringLiteral("Page"));
}

void MainScreenTest::menuBottomEntries_data()
{
    QTest::addColumn<QString>("screen");
    QTest::addColumn<double>("settingsY");
    QTest::addColumn<double>("exitY");
    // Both entries hang from the bottom edge: settings 104 px above it (800 - 696, 854 - 750) and
    // exit 52 px above it (800 - 748, 854 - 802). The 54 px of extra height therefore move both
    // down by 54.
    QTest::newRow("800") << "480x800" << 696.0 << 748.0;
    QTest::newRow("854") << "480x854" << 750.0 << 802.0;
}

void MainScreenTest::menuBottomEntries()
{
    QFETCH(QString, screen);
    QFETCH(double, settingsY);
    QFETCH(double, exitY);
    DataServer server(serverArgs(kBeforeAustin));
    QTemporaryDir store;
    const AppRun run = runApp(script({"dialog-button 0", "key menu", "wait idle", "dump DUMP"}),
                              appArgs(server, store.path(), kBeforeAustin, {"--screen", screen}));
    QVERIFY2(run.exitCode == 0, qPrintable(run.errorOutput));
    QCOMPARE(firstItem(run.dump, "button10")["y"].toDouble(), settingsY);
    QCOMPARE(firstItem(run.dump, "button12")["y"].toDouble(), exitY);
}

// Works on a private copy of the server's data, as one weekend has to be altered and the bundled
// files must stay as they are for the other tests.
void MainScreenTest::calendarOpensAtTheNextRace()
{
    // The bundled world with one weekend (Argentina, round 3) stripped of its country code.
    QTemporaryDir data;
    const QString bundled = QDir(qEnvironmentVariable("BRISQUEL_SOURCE_DIR")).filePath(QStringLiteral("dataserver/data"));
    // The trailing "/." copies the folder's contents and not the folder itself, so that MotoGP
    // lies directly under the temporary path.
    QVERIFY(QProcess::execute(QStringLiteral("cp"), {QStringLiteral("-r"), bundled + "/.", data.path()}) == 0);
    QFile season(data.filePath(QStringLiteral("MotoGP/raceData_2015.xml")));
    QVERIFY(season.open(QIODevice::ReadOnly));
    QByteArray xml = season.readAll();
    season.close();
    // Guards the flag checks at the end: if the season held no AR code, the replacement would
    // change nothing and the test would prove nothing about a blank one.
    QVERIFY(xml.contains("ccode=\"AR\""));
    xml.replace("ccode=\"AR\"", "ccode=\"\"");
    // The new text is two bytes shorter for each code removed, so the old content has to be cut
    // off; otherwise its tail would stay behind the closing tag.
    QVERIFY(season.open(QIODevice::WriteOnly | QIODevice::Truncate));
    season.write(xml);
    // Closing writes out what is still buffered, so the file is complete before the server starts.
    season.close();

    DataServer server(serverArgs(kBeforeAustin) + QStringList{QStringLiteral("--data"), data.path()});
    QVERIFY(server.isRunning());
    QTemporaryDir store;
    const AppRun run = runApp(script({"dialog-button 0", "key menu", "wait idle", "tap-item button4",
                                      "wait idle", "sleep 300", "dump DUMP"}),
                              appArgs(server, store.path(), kBeforeAustin));
    QVERIFY2(run.exitCode == 0, qPrintable(run.errorOutput));
    QCOMPARE(run.dump["panel"].toString(), QStringLiteral("_calendarPanel"));
    QCOMPARE(run.dump["menuOpen"].toBool(), false);
    // Austin is round 2: its tile sits at the top of the scroll area, under the header.
    const QJsonObject tile = firstItem(run.dump, "tile_1");
    // Tile names count from 0, hence tile_1 for round 2.
    QCOMPARE(tile["y"].toDouble(), 64.0);
    QVERIFY(texts(run.dump, "trackName_txt").contains(QStringLiteral("CIRCUIT OF THE AMERICAS")));
    // Flags are requested for the weekends with a country code only.
    const QStringList targets = server.loggedTargets();
    // The Spanish flag shows that flags were requested at all, which gives the two empty results
    // below their meaning. A blank code put into the path would give "/img/flags/.png".
    QVERIFY(!targets.filter(QStringLiteral("/img/flags/ES.png")).isEmpty());
    QVERIFY(targets.filter(QStringLiteral("/img/flags/.png")).isEmpty());
    QVERIFY(targets.filter(QStringLiteral("/img/flags/AR.png")).isEmpty());
}

// Each press of back undoes one layer: menu, then calendar, then the question whether to leave.
// Only the answer Yes ends the app, and the script can still take a dump after that.
void MainScreenTest::backKeyChainAndExit()
{
    DataServer server(serverArgs(kBeforeAustin));
    QTemporaryDir store;
    const AppRun run = runApp(
            script({"dialog-button 0",
                    "key menu", "wait idle", "key back", "wait idle",          // 1: closes the menu
                    "key menu", "wait idle", "tap-item button4", "wait idle",  // calendar via the menu
                    "key back", "wait idle",                                   // 10: home
                    "key back",                                                // 9: exit question
                    "dialog-button 1",                                         // No: stays
                    "key back", "dialog-button 0",                             // Yes: ends
                    "dump DUMP"}),
            appArgs(server, store.path(), kBeforeAustin));
    QVERIFY2(run.exitCode == 0, qPrintable(run.errorOutput));
    const QJsonArray dialogs = run.dump["dialogs"].toArray();
    // Answered dialogs stay in the list: the first-start dialog, the exit question answered with
    // No, and the one answered with Yes. A back press that skipped the menu or the calendar would
    // change this count.
    QCOMPARE(dialogs.size(), 3);
    QCOMPARE(dialogs[1]["title"].toString(), QStringLiteral("Exit"));
    QCOMPARE(dialogs[1]["message"].toString(), QStringLiteral("This will close the app<br />Are you sure?"));
    QCOMPARE(stringList(dialogs[1]["buttons"].toArray()), (QStringList{"Yes", "No"}));
    QCOMPARE(run.dump["exited"].toBool(), true);
    QCOMPARE(run.dump["panel"].toString(), QStringLiteral("UpcomingPanel_m"));
}

// Early keys have to be dropped and not saved up: a menu key kept until loading is over would
// leave the menu open in the dump.
void MainScreenTest::keysWaitForTheScreen()
{
    DataServer server(serverArgs(kBeforeAustin));
    QTemporaryDir store;
    // Pressed while the first loading screen is up, before anything is there to navigate.
    const AppRun run = runApp({"key back", "key menu", "wait finishedLoading 30000", "wait idle 30000", "dump DUMP", "quit"},
                              appArgs(server, store.path(), kBeforeAustin));
    QVERIFY2(run.exitCode == 0, qPrintable(run.errorOutput));
    QCOMPARE(run.dump["menuOpen"].toBool(), false);
    QCOMPARE(text(run.dump, "trackName_txt"), QStringLiteral("CIRCUIT OF THE AMERICAS"));
    // Compares the whole list, so an additional, missing or reordered event fails too.
    QCOMPARE(stringList(run.dump["events"].toArray()),
             (QStringList{"MainViewportReady", "UpcomingPanelReady", "finishedLoading"}));
}

// Opens the radar twice in one run, then leaves it by back, and compares the requests the server
// logged and the analytics hits with two full openings.
void MainScreenTest::radarEntryLoopsOverTheNextCircuit()
{
    DataServer server(serverArgs(kBeforeAustin));
    QTemporaryDir store;
    // Four script lines in one string, so that the whole sequence can stand twice in the script as
    // a single entry.
    const QString openRadar = QStringLiteral("key menu\nwait idle\ntap-item button5\nwait idle 20000");
    const AppRun run = runApp(script({"dialog-button 0", openRadar, "sleep 1300", "dump DUMP", openRadar, "dump DUMP",
                                      "key back", "wait idle", "dump DUMP"}),
                              appArgs(server, store.path(), kBeforeAustin));
    QVERIFY2(run.exitCode == 0, qPrintable(run.errorOutput));
    QCOMPARE(run.dumps.size(), 3);
    QCOMPARE(run.dumps[0]["panel"].toString(), QStringLiteral("RadarLoader"));
    QCOMPARE(text(run.dumps[0], "titlefield"), QStringLiteral("Switch infrared satellite / visible satellite"));
    // The moving frames must lie exactly over the base image. Its width below is the 474 px that
    // the requests ask for, so the picture is shown unscaled.
    QCOMPARE(firstItem(run.dumps[0], "frameLayer")["y"].toDouble(), firstItem(run.dumps[0], "baseImage")["y"].toDouble());
    QCOMPARE(firstItem(run.dumps[0], "baseImage")["w"].toDouble(), 474.0);
    const QStringList radar = server.loggedTargets().filter(QStringLiteral("/cgi-bin/WUBLAST?"));
    // The second opening fetches its six images again and takes none from the first.
    QCOMPARE(radar.size(), 12); // opened twice: six images each
    // Position, radius, size and satellite key have to be the same in all twelve requests; what
    // follows the last "&" is left open, as it may differ from image to image.
    for (const QString &target : radar)
        QVERIFY2(target.startsWith(QStringLiteral("/cgi-bin/WUBLAST?lat=30.1328&lon=-97.6411&radius=45&width=474&height=693&key=sat_ir4&")),
                 qPrintable(target));
    QCOMPARE(run.dumps[1]["panel"].toString(), QStringLiteral("RadarLoader"));
    QCOMPARE(run.dumps[2]["panel"].toString(), QStringLiteral("UpcomingPanel_m"));
    QStringList radarHits;
    for (const QJsonValue &hit : run.dump["analytics"].toArray()) {
        // A page view is recognised by its page and a menu event by its label, so both fields are
        // looked at.
        if (hit["page"].toString() == QLatin1String("Radar") || hit["label"].toString() == QLatin1String("Radar"))
            radarHits << hit["type"].toString();
    }
    // Each opening gives a page view followed by the menu event, in this order.
    QCOMPARE(radarHits, (QStringList{"pageview", "event", "pageview", "event"}));
}

// Unlike the back key, the menu entry asks nothing: the script answers no question between the tap
// and the dump, and the app has ended all the same.
void MainScreenTest::exitEntryEndsTheApp()
{
    DataServer server(serverArgs(kBeforeAustin));
    QTemporaryDir store;
    const AppRun run = runApp(script({"dialog-button 0", "key menu", "wait idle", "tap-item button12", "dump DUMP"}),
                              appArgs(server, store.path(), kBeforeAustin));
    QVERIFY2(run.exitCode == 0, qPrintable(run.errorOutput));
    QCOMPARE(run.dump["exited"].toBool(), true);
    const QJsonArray hits = run.dump["analytics"].toArray();
    QCOMPARE(hits.last()["label"].toString(), QStringLiteral("Exit app through menu"));
}

// The first-start dialog is still open here, so losing activation ends the app even with a dialog
// up and without an exit question.
void MainScreenTest::deactivateEndsTheApp()
{
    DataServer server(serverArgs(kBeforeAustin));
    QTemporaryDir store;
    const AppRun run = runApp(script({"deactivate", "dump DUMP"}), appArgs(server, store.path(), kBeforeAustin));
    QVERIFY2(run.exitCode == 0, qPrintable(run.errorOutput));
    QCOMPARE(run.dump["exited"].toBool(), true);
}

// Two ways into the teardown with the calendar still open: the script's own quit, and the exit
// entry of the menu.
void MainScreenTest::smallScreenEndsCleanlyOverABackdropPanel_data()
{
    QTest::addColumn<QStringList>("ending");
    QTest::newRow("script ends") << QStringList{};
    QTest::newRow("exit entry") << QStringList{"key menu", "wait idle", "tap-item button12"};
}

void MainScreenTest::smallScreenEndsCleanlyOverABackdropPanel()
{
    // The calendar lays the small-screen backdrop beneath the scroll area; the scene's teardown
    // must not delete it a second time.
    QFETCH(QStringList, ending);
    DataServer server(serverArgs(kBeforeAustin));
    QTemporaryDir store;
    // The dump is taken before the ending, which is why it still names the calendar panel. What
    // the ending did shows only in the exit code, where a crash during teardown would appear.
    const AppRun run = runApp(script(QStringList{"dialog-button 0", "key menu", "wait idle", "tap-item button4",
                                                 "wait idle", "dump DUMP"} + ending),
                              appArgs(server, store.path(), kBeforeAustin, {"--screen", "320x480", "--dpi", "160"}));
    QVERIFY2(run.exitCode == 0, qPrintable(run.errorOutput));
    QCOMPARE(run.dump["panel"].toString(), QStringLiteral("_calendarPanel"));
}

void MainScreenTest::homeScreenTextsDoNotOverlap_data()
{
    QTest::addColumn<QString>("screen");
    QTest::addColumn<QString>("now");
    QTest::newRow("800") << "480x800" << kBeforeAustin;
    QTest::newRow("854") << "480x854" << kBeforeAustin;
    // The day before: the session charts are hourly, their hour labels under the top of the scale.
    QTest::newRow("hourly charts") << "480x800" << QStringLiteral("2015-04-09T12:00:00Z");
}

// Compares the boxes of all visible texts on the home screen pair by pair, at two screen heights
// and with hourly charts.
void MainScreenTest::homeScreenTextsDoNotOverlap()
{
    QFETCH(QString, screen);
    QFETCH(QString, now);
    DataServer server(serverArgs(now));
    QTemporaryDir store;
    // Kept in the store's temporary directory, so it is removed together with it.
    const QString shot = store.filePath(QStringLiteral("home.png"));
    const AppRun run = runApp(script({"dialog-button 0", "wait idle", "dump DUMP", "screenshot " + shot}),
                              appArgs(server, store.path(), now, {"--screen", screen}));
    QVERIFY2(run.exitCode == 0, qPrintable(run.errorOutput));
    QList<QJsonObject> shownTexts;
    for (const QJsonValue &v : run.dump["items"].toArray()) {
        const QJsonObject o = v.toObject();
        // Blank texts are left out, since nobody sees their boxes overlap.
        if (o["type"].toString() == QLatin1String("text") && !o["text"].toString().trimmed().isEmpty())
            shownTexts << o;
    }
    // Without a minimum, a dump with few or no texts would pass the loop below unnoticed.
    QVERIFY(shownTexts.size() > 20);
    // The texts drawn into the charts are among them.
    QVERIFY(!texts(run.dump, "chartLabel").isEmpty());
    for (int i = 0; i < shownTexts.size(); ++i) {
        // Starting at i + 1 takes each pair once and keeps a text from being compared with itself.
        for (int j = i + 1; j < shownTexts.size(); ++j) {
            QVERIFY2(!overlaps(shownTexts[i], shownTexts[j]),
                     qPrintable(shownTexts[i]["name"].toString() + " overlaps " + shownTexts[j]["name"].toString()));
        }
    }
    // A file that is missing or unreadable gives a null image of size 0 x 0, so this also checks
    // that the screenshot was written.
    QVERIFY(QImage(shot).size() == QSize(480, screen.endsWith("854") ? 854 : 800));
}

// This process needs no GUI application of its own: the screen belongs to the app started by
// runApp, and QImage reads a file without one.
QTEST_GUILESS_MAIN(MainScreenTest)
#include "test_mainscreen.moc"
