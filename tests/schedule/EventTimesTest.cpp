/*
 * Checks how season and forecast texts become moments, how a track time is turned into the time
 * shown, and how moments are printed. A slot ending in _data fills a table, and QtTest runs the
 * slot of the same name once per row. Expected moments are given as device-local fields or in UTC;
 * QDateTime compares instants, so either form may stand for the same moment. Rows that set the two
 * against each other hold just when the process runs in Amsterdam's time zone.
 */
#include "schedule/EventTimes.h"

#include <QTest>


using namespace brisquel;

// Lets QVariant carry a DisplayZone, which the `zone` column of toDisplayTime_data() needs. The
// macro has to stand outside a namespace, hence the full name.
Q_DECLARE_METATYPE(brisquel::DisplayZone)

namespace {

// Reads the fields in the device's zone, so the instant depends on where the test runs: 14:00 on
// 12 April 2015 is 12:00 UTC in Amsterdam.
QDateTime local(int y, int mo, int d, int h, int mi, int s = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::LocalTime);
}

QDateTime utc(int y, int mo, int d, int h, int mi)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi), Qt::UTC);
}

} // namespace

/// The device is in Amsterdam: +60 in winter, +120 from the last Sunday of March.
class EventTimesTest : public QObject {
    Q_OBJECT

private slots:
    void parseWallClock_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDateTime>("expected");
        QTest::newRow("forecast form") << "2015-04-12T14:00:00" << local(2015, 4, 12, 14, 0);
        // A Z normally means UTC, which would be 16:00 in Amsterdam; the expected 14:00 shows that
        // the fields are taken as they stand.
        QTest::newRow("trailing Z ignored") << "2015-04-12T14:00:00Z" << local(2015, 4, 12, 14, 0);
        QTest::newRow("seconds kept") << "2015-10-25T23:59:30" << local(2015, 10, 25, 23, 59, 30);
        QTest::newRow("bare digits") << "20150412140000" << local(2015, 4, 12, 14, 0);
        // Amsterdam skips 02:00-03:00 on 29 March 2015: the period moves on with the clocks.
        QTest::newRow("skipped hour") << "2015-03-29T02:30:00"
                                      << QDateTime(QDate(2015, 3, 29), QTime(1, 30), Qt::UTC);
        // 02:30 comes twice that night, at 00:30 and at 01:30 UTC. The expected value goes through
        // local(), so the row asks for the one QDateTime picks itself.
        QTest::newRow("repeated hour") << "2015-10-25T02:30:00" << local(2015, 10, 25, 2, 30);
        QTest::newRow("no such day") << "2015-02-30T10:00:00" << QDateTime();
        QTest::newRow("hour 25") << "2015-04-12T25:00:00" << QDateTime();
        // A date alone is no wall clock here, while parseSeasonMoment() reads it as local
        // midnight.
        QTest::newRow("date only") << "2015-04-12" << QDateTime();
        QTest::newRow("letters") << "yyyy-mm-ddThh:mm:ss" << QDateTime();
        QTest::newRow("empty") << "" << QDateTime();
    }
    void parseWallClock()
    {
        QFETCH(QString, text);
        QFETCH(QDateTime, expected);
        const QDateTime actual = brisquel::parseWallClock(text);
        QCOMPARE(actual.isValid(), expected.isValid());
        if (expected.isValid())
            QCOMPARE(actual, expected);
    }

    void parseSeasonMoment_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDateTime>("expected");
        QTest::newRow("date alone is local midnight") << "2015-04-10" << local(2015, 4, 10, 0, 0);
        QTest::newRow("date and time local") << "2015-04-12 23:59" << local(2015, 4, 12, 23, 59);
        QTest::newRow("skipped hour") << "2015-03-29 02:00" << utc(2015, 3, 29, 1, 0);
        // The offset is subtracted from the written time: 14:00 at -5:00 is 19:00 UTC, and 16:00
        // at +10:30 in the next row is 05:30 UTC.
        QTest::newRow("west offset") << "2015-04-12 14:00 GMT-0500" << utc(2015, 4, 12, 19, 0);
        QTest::newRow("half-hour east offset") << "2015-10-18 16:00 GMT+1030" << utc(2015, 10, 18, 5, 30);
        QTest::newRow("zero offset") << "2015-07-12 14:00 GMT+0000" << utc(2015, 7, 12, 14, 0);
        QTest::newRow("bad date") << "2015-13-01" << QDateTime();
        QTest::newRow("bad time") << "2015-04-12 24:30" << QDateTime();
        QTest::newRow("bad designator") << "2015-04-12 14:00 CEST" << QDateTime();
        QTest::newRow("extra text") << "2015-04-12 14:00 GMT+0200 x" << QDateTime();
        QTest::newRow("empty") << "" << QDateTime();
    }
    void parseSeasonMoment()
    {
        QFETCH(QString, text);
        QFETCH(QDateTime, expected);
        const QDateTime actual = brisquel::parseSeasonMoment(text);
        QCOMPARE(actual.isValid(), expected.isValid());
        if (expected.isValid())
            QCOMPARE(actual, expected);
    }

    // Of the values tried, lowercase "m" alone picks the device's zone; an empty or unknown one
    // falls back to the track's.
    void displayZoneSetting()
    {
        QCOMPARE(displayZoneFromSetting("t"), DisplayZone::Track);
        QCOMPARE(displayZoneFromSetting("m"), DisplayZone::Device);
        QCOMPARE(displayZoneFromSetting(""), DisplayZone::Track);
        QCOMPARE(displayZoneFromSetting("M"), DisplayZone::Track);
    }

    // With Device, the track offset in minutes is taken off the wall clock and the result is read
    // in the device's zone. With Track, the wall clock comes back unchanged, so its `instant` is
    // the track's fields read in the device's zone, not the moment the session starts.
    void toDisplayTime_data()
    {
        QTest::addColumn<QDateTime>("wallClock");
        QTest::addColumn<int>("trackOffset");
        QTest::addColumn<DisplayZone>("zone");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QDateTime>("instant");
        // Track +120, device +60 (January): 14:00 at the track is 13:00 here.
        QTest::newRow("worked example, my zone") << local(2015, 1, 18, 14, 0) << 120 << DisplayZone::Device
                                                 << "13:00" << utc(2015, 1, 18, 12, 0);
        QTest::newRow("worked example, track zone") << local(2015, 1, 18, 14, 0) << 120 << DisplayZone::Track
                                                    << "14:00" << local(2015, 1, 18, 14, 0);
        QTest::newRow("same zone, my zone") << local(2015, 6, 28, 14, 0) << 120 << DisplayZone::Device
                                            << "14:00" << utc(2015, 6, 28, 12, 0);
        QTest::newRow("same zone, track zone") << local(2015, 6, 28, 14, 0) << 120 << DisplayZone::Track
                                               << "14:00" << local(2015, 6, 28, 14, 0);
        // 20:00 at -300 minutes is 01:00 UTC the next day, which is 03:00 in Amsterdam. The shown
        // text can't tell the day, so the instant is checked as well.
        QTest::newRow("far west track, day changes") << local(2015, 4, 12, 20, 0) << -300 << DisplayZone::Device
                                                     << "03:00" << utc(2015, 4, 13, 1, 0);
        QTest::newRow("track zone ignores the device") << local(2015, 4, 12, 20, 0) << -300 << DisplayZone::Track
                                                       << "20:00" << local(2015, 4, 12, 20, 0);
        // A +120 track over the night the device moves from +60 to +120 (29 March 2015).
        QTest::newRow("before the change") << local(2015, 3, 28, 14, 0) << 120 << DisplayZone::Device
                                           << "13:00" << utc(2015, 3, 28, 12, 0);
        // 12:00 UTC in this row and the one before, yet shown an hour apart: the device's offset
        // is that of the moment itself, +60 on the 28th and +120 on the 29th.
        QTest::newRow("after the change") << local(2015, 3, 29, 14, 0) << 120 << DisplayZone::Device
                                          << "14:00" << utc(2015, 3, 29, 12, 0);
        // The same track when the device falls back to +60 (25 October 2015).
        QTest::newRow("before falling back") << local(2015, 10, 24, 14, 0) << 120 << DisplayZone::Device
                                             << "14:00" << utc(2015, 10, 24, 12, 0);
        QTest::newRow("after falling back") << local(2015, 10, 25, 14, 0) << 120 << DisplayZone::Device
                                            << "13:00" << utc(2015, 10, 25, 12, 0);
    }
    void toDisplayTime()
    {
        QFETCH(QDateTime, wallClock);
        QFETCH(int, trackOffset);
        QFETCH(DisplayZone, zone);
        QFETCH(QString, shown);
        QFETCH(QDateTime, instant);
        const QDateTime result = brisquel::toDisplayTime(wallClock, trackOffset, zone);
        QCOMPARE(normalTime(result), shown);
        QCOMPARE(result, instant);
    }

    void invalidMomentStaysInvalid()
    {
        QVERIFY(!brisquel::toDisplayTime(QDateTime(), 120, DisplayZone::Device).isValid());
        QCOMPARE(normalTime(QDateTime()), QString());
        QCOMPARE(dayLabel(QDateTime(), {"Sun"}, {"January"}), QString());
    }

    void labels()
    {
        // QDate counts days from 1 for Monday to 7 for Sunday, so that number can index this list
        // directly; Sunday is found at 7 and also at 0.
        const QStringList days{"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
        const QStringList months{"January", "February", "March", "April", "May", "June", "July",
                                 "August", "September", "October", "November", "December"};
        QCOMPARE(dayLabel(local(2015, 4, 12, 14, 0), days, months), QString("Sun 12 April"));
        QCOMPARE(dayLabel(local(2015, 4, 4, 9, 0), days, months), QString("Sat 4 April"));
        QCOMPARE(dayLabel(local(2015, 12, 7, 9, 0), days, months), QString("Mon 7 December"));
        QCOMPARE(normalTime(local(2015, 4, 12, 9, 5)), QString("09:05"));
        QCOMPARE(normalTime(utc(2015, 4, 12, 22, 30)), QString("00:30")); // read in the device zone
    }
};

QTEST_GUILESS_MAIN(EventTimesTest)
#include "EventTimesTest.moc"
