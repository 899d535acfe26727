// The weekend's calendar file end to end: the home panel's calendar button and the one of a
// calendar tile's track info write the file into the documents folder and share it; the file is
// read back with Python's icalendar package.
#include "E2eRun.h"

#include "../schedule/IcsReader.h"

#include <QDir>
#include <QFileInfo>
#include <QTest>

namespace {

const QString kBeforeQatar = QStringLiteral("2015-03-20T10:00:00Z"); // the season's first weekend is next

// Every script needs the same frame: the data loaded, the app idle and the start dialog dismissed
// before the first tap, and a final quit so that the run ends. A body therefore holds only its own
// steps and must not quit itself.
QStringList script(const QStringList &body)
{
    return QStringList{QStringLiteral("wait finishedLoading 30000"), QStringLiteral("wait idle 30000"),
                       QStringLiteral("dialog-dismiss")}
        + body + QStringList{QStringLiteral("quit")};
}

// Keeps the order of the dump and gives an empty list when nothing matches. Comparing the result
// with a one-element list thus also proves that no second event of that action was recorded.
QStringList eventLabels(const QJsonObject &dump, const QString &action)
{
    QStringList labels;
    for (const QJsonValue &hit : dump["analytics"].toArray()) {
        if (hit["type"] == QLatin1String("event") && hit["action"] == action)
            labels << hit["label"].toString();
    }
    return labels;
}

// Gives one entry per event, in the file's order. An event without the member gives an empty
// string, so the same index means the same event whichever member is asked for.
QStringList eventsOf(const IcsReading &reading, const QString &member)
{
    QStringList values;
    for (const QJsonValue &event : reading.calendar["events"].toArray())
        values << event[member].toString();
    return values;
}

} // namespace

// Each case has its own server, store and home folder, so a file exported by one cannot be found
// by the other.
class CalendarExportTest : public QObject {
    Q_OBJECT
private slots:
    void homeAndTrackInfoShareTheWeekend()
    {
        DataServer server(pinnedServerArgs(kBeforeQatar));
        QVERIFY(server.isRunning());
        QTemporaryDir store, home;
        // One run makes three exports, with a dump after each: twice from the home panel, then
        // from the track info. The tiles count from zero, so tile_2 is the season's third round,
        // the r3 in the uid checked below.
        const AppRun run = runApp(
            script({"tap-item calendarButton", "wait idle", "dump DUMP",
                    "activate", "tap-item calendarButton", "wait idle", "dump DUMP",
                    "activate", "key menu", "wait idle", "tap-item button4", "wait idle", "tap-item tile_2",
                    "wait trackInfoReady 20000", "wait idle", "tap-item calendarButton", "wait idle", "dump DUMP"}),
            pinnedAppArgs(server, store.path(), kBeforeQatar, QStringLiteral("480x800")), 120000,
            {"HOME=" + home.path()});
        QVERIFY2(run.exitCode == 0, qPrintable(run.errorOutput));
        QCOMPARE(run.dumps.size(), 3);

        // The button's tap is the button's alone: the information block stays where it is.
        QCOMPARE(run.dumps[0]["panel"].toString(), QStringLiteral("UpcomingPanel_m"));
        const QString documents = QDir(home.path()).filePath(QStringLiteral("Documents"));
        const QJsonArray shares = run.dumps[0]["shares"].toArray();
        QCOMPARE(shares.size(), 1);
        const QString qatar = shares[0]["file"].toString();
        QCOMPARE(qatar, QDir(documents).filePath(QStringLiteral("Grand_Prix_of_Qatar_2015.ics")));
        QCOMPARE(shares[0]["text"].toString(), QStringLiteral("Grand Prix of Qatar 2015"));
        QCOMPARE(eventLabels(run.dumps[0], QStringLiteral("Button")), QStringList{"Calendar exported"});
        QCOMPARE(run.dumps[0]["exitRuleArmed"].toBool(), false); // the user is in the share sheet

        // A second export replaces the file: one file, shared again.
        QCOMPARE(run.dumps[1]["shares"].toArray().size(), 2);
        // The shares add up over the run, so index 1 is the second export and must name the same
        // path as the first.
        QCOMPARE(run.dumps[1]["shares"][1]["file"].toString(), qatar);

        QCOMPARE(run.dumps[2]["panel"].toString(), QStringLiteral("TrackInfoPanel_m"));
        QCOMPARE(run.dumps[2]["shares"].toArray().size(), 3);
        const QString argentina = run.dumps[2]["shares"][2]["file"].toString();
        // The file name is the event's name with accents dropped, spaces turned into underscores
        // and the year added: "República" becomes "Republica".
        QCOMPARE(QFileInfo(argentina).fileName(), QStringLiteral("Gran_Premio_de_la_Republica_Argentina_2015.ics"));
        // The whole folder is compared, so a numbered copy left by the second export would fail
        // here. QDir sorts by name, which puts "Gran_" before "Grand".
        QCOMPARE(QDir(documents).entryList(QDir::Files),
                 (QStringList{"Gran_Premio_de_la_Republica_Argentina_2015.ics", "Grand_Prix_of_Qatar_2015.ics"}));

        const IcsReading home_ = readIcs(qatar);
        // The skip comes after the checks of shares and file names, so these still count without
        // Python; only the files' contents go unread.
        if (!home_.parserFound)
            QSKIP("no python3 with the icalendar package (Debian: python3-icalendar)");
        QVERIFY2(home_.error.isEmpty(), qPrintable(home_.error));
        // First practice on its own day (Thursday), at night at the track: 19:55 at UTC+3.
        QCOMPARE(eventsOf(home_, QStringLiteral("start")),
                 (QStringList{"2015-03-26T16:55:00Z", "2015-03-27T15:00:00Z", "2015-03-28T17:55:00Z",
                              "2015-03-28T16:55:00Z", "2015-03-28T17:35:00Z", "2015-03-28T18:00:00Z",
                              "2015-03-29T14:00:00Z", "2015-03-29T18:00:00Z"}));
        // The uid is built from year, round, circuit and session, with nothing of the moment of
        // export. Calendar programs recognise an event by its uid, so it has to stay the same
        // between exports.
        QCOMPARE(eventsOf(home_, QStringLiteral("uid")).first(), QStringLiteral("2015-r1-losail-fp1@app.brisquel.com"));
        QCOMPARE(eventsOf(home_, QStringLiteral("summary")).last(), QStringLiteral("Race - Grand Prix of Qatar"));
        QCOMPARE(eventsOf(home_, QStringLiteral("location")).first(),
                 QStringLiteral("Losail International Circuit, Lusail, Qatar"));
        // The next race's forecast names the circuit's zone.
        QCOMPARE(home_.calendar["timezone"].toString(), QStringLiteral("Etc/GMT-3"));
        // Etc zone names carry the opposite sign, so Etc/GMT-3 is three hours ahead of UTC: the
        // race's start at 18:00Z above is 21:00 at the track.
        QCOMPARE(eventsOf(home_, QStringLiteral("description")).last(),
                 QStringLiteral("Track time 21:00 (UTC+03:00, Etc/GMT-3)"));

        const IcsReading other = readIcs(argentina);
        QVERIFY2(other.error.isEmpty(), qPrintable(other.error));
        // The count comes first because first() and last() below need a list that is not empty; a
        // failed comparison leaves the test at once.
        QCOMPARE(eventsOf(other, QStringLiteral("start")).size(), 8);
        QCOMPARE(eventsOf(other, QStringLiteral("start")).first(), QStringLiteral("2015-04-17T12:55:00Z"));
        QCOMPARE(eventsOf(other, QStringLiteral("uid")).last(), QStringLiteral("2015-r3-termas-rac@app.brisquel.com"));
        QCOMPARE(eventsOf(other, QStringLiteral("summary")).first(),
                 QStringLiteral("Free Practice 1 - Gran Premio de la República Argentina"));
        // The starts are still given in UTC without a zone, as the 12:55Z above shows.
        QCOMPARE(other.calendar["timezone"].toString(), QString()); // no forecast of that circuit
    }

    void unwritableDocumentsFolderGivesAToast()
    {
        DataServer server(pinnedServerArgs(kBeforeQatar));
        QVERIFY(server.isRunning());
        QTemporaryDir store, home;
        // A plain file of that name stops the folder from being made even for root, whom
        // permission bits would not hold back.
        QFile blocker(QDir(home.path()).filePath(QStringLiteral("Documents"))); // a file where the folder should be
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        const AppRun run = runApp(script({"tap-item calendarButton", "wait idle", "dump DUMP"}),
                                  pinnedAppArgs(server, store.path(), kBeforeQatar, QStringLiteral("480x800")),
                                  60000, {"HOME=" + home.path()});
        QVERIFY2(run.exitCode == 0, qPrintable(run.errorOutput));
        QVERIFY(run.dump["shares"].toArray().isEmpty());
        QCOMPARE(stringList(run.dump["toasts"].toArray()), QStringList{"The calendar file could not be written."});
        // Nothing was handed to a share sheet, so the rule stays armed, unlike after the
        // successful export above.
        QCOMPARE(run.dump["exitRuleArmed"].toBool(), true);
        QCOMPARE(run.dump["panel"].toString(), QStringLiteral("UpcomingPanel_m"));
    }
};

QTEST_GUILESS_MAIN(CalendarExportTest)
#include "test_calendar.moc"
