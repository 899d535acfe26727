// The radar's timeline end to end on a weekend in progress: the frames' times in the user's
// zone and, after the setting changes, in track time; the marks of the sessions to come; play
// and pause from the keyboard; and the picture's description naming the frame it shows.
#include "E2eRun.h"

#include <QJsonArray>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Saturday morning in Austin (UTC-5): FP3 is at 09:55 track time.
const QString kSaturday = QStringLiteral("2015-04-11T10:00:00Z");

const QStringList kOpenRadar{"key menu", "wait idle", "tap-item button5", "wait idle 30000", "sleep 1200"};

QStringList shownTimes(const QJsonObject &dump)
{
    QStringList out;
    for (const QJsonValue &f : dump["radar"]["frames"].toArray())
        out << f["shown"].toString();
    return out;
}

QStringList markNames(const QJsonObject &dump)
{
    QStringList out;
    for (const QJsonValue &m : dump["radar"]["marks"].toArray())
        out << m["name"].toString();
    return out;
}

QJsonObject radarNode(const QJsonObject &tree)
{
    for (const QJsonValue &v : tree["children"].toArray()) {
        if (v["role"].toString() == QLatin1String("Graphic"))
            return v.toObject();
    }
    return {};
}

} // namespace

class RadarTimelineTest : public QObject {
    Q_OBJECT
private slots:
    void timelineFollowsTheZoneSettingAndTheWeekend();
};

void RadarTimelineTest::timelineFollowsTheZoneSettingAndTheWeekend()
{
    DataServer server(pinnedServerArgs(kSaturday));
    QTemporaryDir store;
    const QStringList script = QStringList{"wait finishedLoading 30000", "wait idle 30000", "dialog-dismiss"} + kOpenRadar
            // Page Down brings the timeline under the picture into view.
            + QStringList{"key PgDown", "sleep 300", "dump DUMP", "dump-accessible DUMP", "key Space", "sleep 100", "dump DUMP", "key Space", "sleep 100", "dump DUMP",
                          // Times in track time from the settings screen, then the radar again.
                          "key menu", "wait idle", "tap-item button10", "wait idle", "tap-item timeZone_row",
                          "key back", "wait finishedLoading 30000", "wait idle 30000"}
            + kOpenRadar + QStringList{"dump DUMP", "quit"};
    const AppRun run = runApp(script, pinnedAppArgs(server, store.path(), kSaturday, QStringLiteral("480x800")));
    QVERIFY2(run.exitCode == 0, qPrintable(run.errorOutput));
    QCOMPARE(run.dumps.size(), 4);
    const QJsonObject mine = run.dumps[0], paused = run.dumps[1], resumed = run.dumps[2], track = run.dumps[3];

    // Frame 0 is the newest, on the whole ten minutes; Amsterdam is UTC+2.
    QCOMPARE(mine["radar"]["frames"][0]["utc"].toString(), QStringLiteral("2015-04-11T10:00:00Z"));
    QCOMPARE(mine["radar"]["frames"][4]["utc"].toString(), QStringLiteral("2015-04-11T09:20:00Z"));
    QCOMPARE(shownTimes(mine), (QStringList{"12:00", "11:50", "11:40", "11:30", "11:20"}));
    // Now, and the sessions of the next 24 hours: the rest of Saturday (Sunday's warm-up is 27 h
    // away).
    QCOMPARE(markNames(mine).mid(1), (QStringList{"FP3 16:55", "FP4 20:30", "Q1 21:10", "Q2 21:35"}));
    QVERIFY(markNames(mine).first().startsWith(QStringLiteral("Now 12:0")));
    QVERIFY(texts(mine, "radarFrame_txt").contains(QStringLiteral("11:20")));

    // Space with nothing focused plays and pauses.
    QVERIFY(mine["radar"]["playing"].toBool());
    QVERIFY(!paused["radar"]["playing"].toBool());
    QVERIFY(resumed["radar"]["playing"].toBool());

    // The picture says which frame it shows.
    const QString description = radarNode(run.accessible.value(0))["description"].toString();
    const int shown = mine["radar"]["shownFrame"].toInt();
    QVERIFY(shown >= 0);
    QVERIFY2(description.contains(shownTimes(mine).value(shown)), qPrintable(description));

    // In track time every time moves to Austin's clock; the moments stay.
    QCOMPARE(track["radar"]["frames"][0]["utc"].toString().left(13), QStringLiteral("2015-04-11T10"));
    QCOMPARE(shownTimes(track).value(0), QStringLiteral("05:00"));
    QCOMPARE(markNames(track).mid(1, 2), (QStringList{"FP3 09:55", "FP4 13:30"}));
}

QTEST_GUILESS_MAIN(RadarTimelineTest)
#include "test_radar_timeline.moc"
