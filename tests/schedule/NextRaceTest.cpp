/*
 * Checks which weekend counts as the next race at a given moment, and how a weekend becomes the
 * numbered fields of NextRace. The seasons are small XML texts that go through RaceData::parse(),
 * so these tests lean on the parser's rules too. Ends without an offset are read in the device's
 * zone, and endIsComparedAsAnInstant() needs that zone to be Amsterdam's.
 */
#include "schedule/NextRace.h"

#include <QTest>


using namespace brisquel;

namespace {

/// A season whose weekends end at the given gpDate end texts, in this order.
RaceData seasonEnding(const QStringList &ends)
{
    QString text = "<motogp><raceinfo>";
    for (const QString &end : ends)
        text += QString("<grandprix><gpDate end=\"%1\"/></grandprix>").arg(end);
    return RaceData::parse(text + "</raceinfo></motogp>");
}

QDateTime local(int y, int mo, int d, int h, int mi)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi), Qt::LocalTime);
}

} // namespace

class NextRaceTest : public QObject {
    Q_OBJECT

private slots:
    void findNextRace_data()
    {
        QTest::addColumn<QStringList>("ends");
        QTest::addColumn<QDateTime>("today");
        QTest::addColumn<int>("expected");
        const QStringList season{"2015-03-29 23:59", "2015-04-12 23:59", "2015-04-19 23:59"};
        QTest::newRow("before the season") << season << local(2015, 1, 1, 0, 0) << 0;
        QTest::newRow("one minute before the end") << season << local(2015, 4, 12, 23, 58) << 1;
        // An end has to lie strictly after today: at 23:59 the second weekend is already past and
        // index 2 follows.
        QTest::newRow("end equals today is past") << season << local(2015, 4, 12, 23, 59) << 2;
        QTest::newRow("between weekends") << season << local(2015, 4, 14, 12, 0) << 2;
        // After the last end the last index stays; -1 is the answer for a season without weekends.
        QTest::newRow("season over keeps the last") << season << local(2015, 12, 1, 0, 0) << 2;
        // The first weekend in the file whose end is still ahead wins, so May at index 0 comes
        // before April at index 1.
        QTest::newRow("document order over chronology")
                << QStringList{"2015-05-03 23:59", "2015-04-12 23:59"} << local(2015, 4, 1, 0, 0) << 0;
        QTest::newRow("date-only end is its midnight")
                << QStringList{"2015-04-12", "2015-04-19"} << local(2015, 4, 12, 0, 0) << 1;
        // The second weekend needs its readable end, as RaceData::parse() refuses a season in
        // which no end can be read.
        QTest::newRow("unreadable end never matches")
                << QStringList{"", "2015-04-19 23:59"} << local(2015, 4, 1, 0, 0) << 1;
        QTest::newRow("no weekend at all") << QStringList{} << local(2015, 4, 1, 0, 0) << -1;
    }
    void findNextRace()
    {
        QFETCH(QStringList, ends);
        QFETCH(QDateTime, today);
        QFETCH(int, expected);
        QCOMPARE(brisquel::findNextRace(seasonEnding(ends), today), expected);
    }

    void endIsComparedAsAnInstant()
    {
        // Today given in UTC is the same instant as 23:59 in Amsterdam summer time.
        const QDateTime today(QDate(2015, 4, 12), QTime(21, 59), Qt::UTC);
        // Compared by its fields, 21:59 would lie before 23:59 and give 0. As instants the two are
        // equal, which counts as past, so the answer is 1.
        QCOMPARE(brisquel::findNextRace(seasonEnding({"2015-04-12 23:59", "2015-04-19 23:59"}), today), 1);
    }

    void recordFields()
    {
        const RaceData data = RaceData::parse(R"(<motogp><raceinfo>
            <grandprix city="Assen" circuit="TT Circuit Assen" shortname="Assen" image="tt assen.png"
                       lat="52.96" lon="6.52">
              <gpDate start="2015-06-25" end="2015-06-27 23:59" offset="GMT+0200" offsetminutes="120"/>
              <session1 start="2015-06-26"/><session2 start="2015-06-27"/><session3 start="2015-06-28"/>
              <schedule fp1="09:55" fp3="10:05" q1="14:10" rac="14:00"/>
              <altdate fp1="2015-06-25"/>
              <gpinfo gpno="8" lapdistance="4.542" laps="26" distance="118.1" laprecord="1:34.548"
                      recorddriver="Marc Marquez" recorddate="2015" recordteam="Repsol"/>
              <yahooid woeid="12345"/>
              <weather yrnourl="place/Netherlands/Drenthe/Assen/"/>
            </grandprix></raceinfo></motogp>)");
        const NextRace r = NextRace::fromWeekend(data.weekend(0));
        // Day, hour and minute in June 2015. The expected values are the schedule's times less the
        // two hours of GMT+0200, as 09:55 gives 07:55.
        const auto utc = [](int d, int h, int m) {
            return QDateTime(QDate(2015, 6, d), QTime(h, m), Qt::UTC);
        };
        const QVariantList expected{
                "Assen", "TT Circuit Assen", "12345", "8",
                QDateTime(QDate(2015, 6, 25), QTime(0, 0), Qt::LocalTime),
                utc(26, 7, 55), // session1's day, not altdate
                utc(27, 8, 5),  // third practice, not qualifying
                utc(28, 12, 0),
                "4.542", "26", "118.1", "1:34.548", "Marc Marquez", "2015", "Repsol",
                "place/Netherlands/Drenthe/Assen/", "Assen", "tt assen.png", "52.96", "6.52"};
        // at() goes by position, so `expected` has to keep the field order. The size is checked
        // first because the loop indexes the list up to kFieldCount.
        QCOMPARE(expected.size(), NextRace::kFieldCount);
        for (int i = 0; i < NextRace::kFieldCount; ++i)
            QVERIFY2(r.at(i) == expected[i], qPrintable(QString("field %1: %2").arg(i).arg(r.at(i).toString())));
        // One past the last field gives an invalid QVariant rather than a read out of range.
        QVERIFY(!r.at(NextRace::kFieldCount).isValid());
        QCOMPARE(r.yrnourl, QString("place/Netherlands/Drenthe/Assen/"));
    }
};

QTEST_GUILESS_MAIN(NextRaceTest)
#include "NextRaceTest.moc"
