// The rules of the radar's timeline: the frames' moments, their times in the user's or the
// track's zone, the marks of a weekend's sessions, the rows of the marks' names and the rings'
// distances.
#include "schedule/RaceData.h"
#include "weather/RadarTimeline.h"

#include <QDomDocument>
#include <QTest>
#include <QTimeZone>

using namespace brisquel;

namespace {

QDateTime utc(const QString &iso)
{
    return QDateTime::fromString(iso, Qt::ISODate).toUTC();
}

QString identity(const QString &text)
{
    return text;
}

/// The Austin weekend of 2015 at UTC-5: FP3 09:55 and FP4 13:30 on Saturday, Q1 14:10, Q2 14:35,
/// warm-up 08:40 and the race 14:00 on Sunday.
QList<WeekendSession> austin()
{
    return {{"FP1", utc("2015-04-10T14:55:00Z")}, {"FP2", utc("2015-04-10T19:05:00Z")},
            {"FP3", utc("2015-04-11T14:55:00Z")}, {"FP4", utc("2015-04-11T18:30:00Z")},
            {"Q1", utc("2015-04-11T19:10:00Z")},  {"Q2", utc("2015-04-11T19:35:00Z")},
            {"WUP", utc("2015-04-12T13:40:00Z")}, {"RACE", utc("2015-04-12T19:00:00Z")}};
}

QStringList names(const QList<TimelineMark> &marks)
{
    QStringList out;
    for (const TimelineMark &m : marks)
        out << m.name;
    return out;
}

} // namespace

class RadarTimelineTest : public QObject {
    Q_OBJECT
private slots:
    void framesLieTenMinutesApartFromTheLastWholeTen();
    void timesFollowTheZoneSetting();
    void marksNameTheSessionsOfAWeekendInProgress();
    void sessionsWeekendFileGivesTheirMoments();
    void marksLieOnTheAxis();
    void closeNamesTakeFurtherRows();
    void ringDistancesInTheUnitSetting();
};

void RadarTimelineTest::framesLieTenMinutesApartFromTheLastWholeTen()
{
    const QList<QDateTime> frames = radarFrameTimes(utc("2015-04-11T10:07:59Z"));
    QCOMPARE(frames.size(), 5);
    QCOMPARE(frames.first(), utc("2015-04-11T10:00:00Z"));
    QCOMPARE(frames.last(), utc("2015-04-11T09:20:00Z"));
    // On the minute itself that frame is the newest.
    QCOMPARE(radarFrameTimes(utc("2015-04-11T10:10:00Z")).first(), utc("2015-04-11T10:10:00Z"));
}

void RadarTimelineTest::timesFollowTheZoneSetting()
{
    // The tests run in Amsterdam (UTC+2 in April); Austin is UTC-5.
    const QDateTime moment = utc("2015-04-11T14:55:00Z");
    QCOMPARE(shownTime(moment, -300, DisplayZone::Device), QStringLiteral("16:55"));
    QCOMPARE(shownTime(moment, -300, DisplayZone::Track), QStringLiteral("09:55"));
    // Across midnight the track's day is another one; only the time is shown.
    QCOMPARE(shownTime(utc("2015-04-11T02:30:00Z"), -300, DisplayZone::Track), QStringLiteral("21:30"));
}

void RadarTimelineTest::marksNameTheSessionsOfAWeekendInProgress()
{
    // Saturday morning at the track: now, then the rest of the day and the warm-up within 24 h;
    // the Friday sessions are over and the race is more than a day ahead.
    const QDateTime now = utc("2015-04-11T14:00:00Z");
    const QList<TimelineMark> marks = timelineMarks(identity, now, radarFrameTimes(now), austin(), -300, DisplayZone::Track);
    QCOMPARE(names(marks), (QStringList{"Now 09:00", "FP3 09:55", "FP4 13:30", "Q1 14:10", "Q2 14:35", "WUP 08:40"}));
    QVERIFY(marks.first().isNow);
    // A session that began within the frames' span is still marked.
    const QDateTime duringFp3 = utc("2015-04-11T15:20:00Z");
    QVERIFY(names(timelineMarks(identity, duringFp3, radarFrameTimes(duringFp3), austin(), -300, DisplayZone::Track))
                    .contains(QStringLiteral("FP3 09:55")));
    const QDateTime afterFp3 = utc("2015-04-11T15:40:00Z");
    QVERIFY(!names(timelineMarks(identity, afterFp3, radarFrameTimes(afterFp3), austin(), -300, DisplayZone::Track))
                     .contains(QStringLiteral("FP3 09:55")));
    // In the user's zone the same marks read in Amsterdam time.
    QCOMPARE(names(timelineMarks(identity, now, radarFrameTimes(now), austin(), -300, DisplayZone::Device)).value(1),
             QStringLiteral("FP3 16:55"));
}

void RadarTimelineTest::sessionsWeekendFileGivesTheirMoments()
{
    QDomDocument doc;
    QVERIFY(doc.setContent(QStringLiteral(
            "<grandprix><gpDate start=\"2015-04-10\" offset=\"GMT-0500\" offsetminutes=\"-300\"/>"
            "<session1 start=\"2015-04-10\"/><session2 start=\"2015-04-11\"/><session3 start=\"2015-04-12\"/>"
            "<schedule fp1=\"09:55\" fp2=\"14:05\" fp3=\"09:55\" fp4=\"13:30\" q1=\"14:10\" q2=\"14:35\" wup=\"08:40\" rac=\"14:00\"/>"
            "</grandprix>")));
    const QList<WeekendSession> sessions = weekendSessions(RaceWeekend::fromElement(doc.documentElement()));
    QCOMPARE(sessions.size(), 8);
    QCOMPARE(sessions[2].label, QStringLiteral("FP3"));
    QCOMPARE(sessions[2].start, utc("2015-04-11T14:55:00Z"));
    QCOMPARE(sessions.last().label, QStringLiteral("RACE"));
}

void RadarTimelineTest::marksLieOnTheAxis()
{
    const QDateTime now = utc("2015-04-11T10:00:00Z");
    const QDateTime oldest = now.addSecs(-40 * 60);
    QCOMPARE(timelineX(oldest, oldest, now, 474), 0.0);
    QCOMPARE(timelineX(now.addSecs(24 * 3600), oldest, now, 474), 474.0);
    QCOMPARE(timelineX(now.addSecs(48 * 3600), oldest, now, 474), 474.0);
    QVERIFY(qAbs(timelineX(now, oldest, now, 474) - 474 * 40.0 / (24 * 60 + 40)) < 1e-9);
}

void RadarTimelineTest::closeNamesTakeFurtherRows()
{
    // FP4, Q1 and Q2 forty minutes apart on a day-wide axis crowd one place.
    QCOMPARE(labelRows({100, 200, 212, 224, 400}, {60, 50, 50, 50, 60}, 474, 3), (QList<int>{0, 0, 1, 2, 0}));
    // With no free row the last one takes it.
    QCOMPARE(labelRows({100, 101, 102}, {60, 60, 60}, 474, 2), (QList<int>{0, 1, 1}));
    // Names at the edges are kept on the axis before they are placed.
    QCOMPARE(labelRows({0, 20}, {60, 60}, 474, 2), (QList<int>{0, 1}));
}

void RadarTimelineTest::ringDistancesInTheUnitSetting()
{
    // 90 km over 474 px, rings 15 px apart.
    QCOMPARE(distanceText(radarRingSpacingKm(), false), QStringLiteral("2.8 km"));
    QCOMPARE(distanceText(radarRingSpacingKm(), true), QStringLiteral("1.8 mi"));
    QCOMPARE(distanceText(radarRingSpacingKm() * 7, false), QStringLiteral("19.9 km"));
    QCOMPARE(distanceText(radarRingSpacingKm() * 7, true), QStringLiteral("12.4 mi"));
}

QTEST_APPLESS_MAIN(RadarTimelineTest)
#include "tst_RadarTimeline.moc"
