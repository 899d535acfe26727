/*
 * Checks how a season's XML is read into weekends: which texts are refused, how attributes are
 * copied, and how session days, times and offsets combine into moments. initTestCase() parses one
 * fixture season into m_season, which later tests read by weekend index and leave unchanged.
 * Weekend 0 is the full one, weekend 1 has a separate day for first practice, and weekend 2 lacks
 * many values. The tests on refusal and on the weekend limit build their own texts, and
 * readsTheServedSeason() puts a whole season file through the same readings.
 */
#include "schedule/RaceData.h"

#include "schedule/EventTimes.h"

#include <QFile>
#include <QTest>


using namespace brisquel;

// Lets the `session` column of sessionTable_data() hold a Session in a QVariant.
Q_DECLARE_METATYPE(brisquel::Session)

class RaceDataTest : public QObject {
    Q_OBJECT

    RaceData m_season;

private slots:
    // Runs once before the other tests; if it fails, QtTest runs none of them. BRISQUEL_SOURCE_DIR
    // has to name the root of the source tree, since the fixture's path is built on it.
    void initTestCase()
    {
        QFile file(qEnvironmentVariable("BRISQUEL_SOURCE_DIR") + "/tests/schedule/fixtures/season.xml");
        QVERIFY(file.open(QIODevice::ReadOnly));
        m_season = RaceData::parse(QString::fromUtf8(file.readAll()));
        QVERIFY2(m_season.isValid(), qPrintable(m_season.errorMessage()));
    }

    void rejectsWhatIsNoSeason_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << "";
        QTest::newRow("not xml") << "<html><body>502 Bad Gateway";
        QTest::newRow("no raceinfo") << "<motogp><appinfo><name>x</name></appinfo></motogp>";
        // Such a file would be cached for a day and leave the home screen empty.
        QTest::newRow("nested too deep")
                << "<motogp><raceinfo>" + QString("<x>").repeated(5000) + QString("</x>").repeated(5000)
                           + "<grandprix><gpDate end=\"2015-04-12 23:59\"/></grandprix></raceinfo></motogp>";
        QTest::newRow("no weekends") << "<motogp><appinfo/><raceinfo/></motogp>";
        // One end can't be read as a date and the other weekend has no gpDate at all, so neither
        // counts, though the XML itself is well formed.
        QTest::newRow("no weekend with a readable end")
                << "<motogp><raceinfo><grandprix city=\"A\"><gpDate end=\"soon\"/></grandprix>"
                   "<grandprix city=\"B\"/></raceinfo></motogp>";
    }
    void rejectsWhatIsNoSeason()
    {
        QFETCH(QString, text);
        const RaceData data = RaceData::parse(text);
        // A refused text leaves nothing half read: the count is 0 even for rows that contain
        // weekends, and weekend(0) is a null weekend, not a read out of range.
        QVERIFY(!data.isValid());
        QVERIFY(!data.errorMessage().isEmpty());
        QCOMPARE(data.weekendCount(), 0);
        QVERIFY(data.weekend(0).isNull());
    }

    void oneDatedWeekendIsEnough()
    {
        const RaceData data = RaceData::parse(
                "<motogp><raceinfo><grandprix city=\"A\"/>"
                "<grandprix city=\"B\"><gpDate end=\"2015-04-12 23:59\"/></grandprix></raceinfo></motogp>");
        QVERIFY2(data.isValid(), qPrintable(data.errorMessage()));
        // The undated weekend is kept as well, so indices still follow the order in the file.
        QCOMPARE(data.weekendCount(), 2);
    }

    void weekendsPastTheBoundAreCut()
    {
        const QString weekend = QStringLiteral("<grandprix city=\"C%1\"><gpDate end=\"2015-04-12 23:59\"/></grandprix>");
        QString weekends;
        for (int i = 0; i < kMaxRaceWeekends + 5; ++i)
            weekends += weekend.arg(i);
        // Has to come before parse(); the test fails if the message isn't logged. The text spells
        // out the limit of 100 and the 5 extra weekends, so a change of kMaxRaceWeekends needs a
        // change here and in "C99" below.
        QTest::ignoreMessage(QtInfoMsg, "race data: 5 weekends past the first 100 cut");
        const RaceData data = RaceData::parse("<motogp><raceinfo>" + weekends + "</raceinfo></motogp>");
        QVERIFY(data.isValid());
        QCOMPARE(data.weekendCount(), kMaxRaceWeekends);
        // Cities are numbered from 0, so C99 in the last place shows that the first hundred were
        // kept and the end was cut.
        QCOMPARE(data.weekend(kMaxRaceWeekends - 1).city, QStringLiteral("C99"));
    }

    void readsAppinfo()
    {
        QCOMPARE(m_season.appinfo("name"), QString("Brisquel"));
        QCOMPARE(m_season.appinfo("standingsxml"), QString("http://127.0.0.1:9000/standings/MotoGP.json"));
        // QCOMPARE takes a null and an empty QString as equal, so this doesn't tell a missing
        // element from an empty one.
        QCOMPARE(m_season.appinfo("playstoreurl"), QString());
        QCOMPARE(m_season.appinfo("gatracker"), QString());
        QCOMPARE(m_season.twitterRainText(), QString("Rain expected at the track this weekend?"));
    }

    void readsEveryAttributeOfAWeekend()
    {
        QCOMPARE(m_season.weekendCount(), 3);
        const RaceWeekend w = m_season.weekend(0);
        QVERIFY(!w.isNull());
        QCOMPARE(w.element.attribute("city"), QString("Austin"));
        // `actual` and `expected` run in parallel: a new attribute goes into both at the same
        // place. Values stay text as written in the file, "0.75" and "-300" included, and the
        // empty entry after the race time is altdateFp1.
        const QStringList actual{w.city, w.circuit, w.gpname, w.shortname, w.image, w.ccode, w.lat,
                                 w.lon, w.dateStart, w.dateEnd, w.dateOffset, w.dateOffsetMinutes,
                                 w.session1Start, w.session2Start, w.session3Start,
                                 w.session1Length, w.session2Length, w.session3Length,
                                 w.fp1, w.fp2, w.fp3, w.fp4, w.q1, w.q2, w.q, w.wup, w.rac,
                                 w.altdateFp1, w.gpno, w.lapdistance, w.laps, w.distance,
                                 w.laprecord, w.recorddriver, w.recorddate, w.recordteam,
                                 w.woeid, w.yrnourl};
        const QStringList expected{"Austin", "Circuit of the Americas", "Grand Prix of The Americas",
                                   "Las Americas Tx", "circuit of the americas.png", "US", "30.1328",
                                   "-97.6411", "2015-04-10", "2015-04-12 23:59", "GMT-0500", "-300",
                                   "2015-04-10", "2015-04-11", "2015-04-12", "0.75", "0.25", "0.75",
                                   "09:55", "14:05", "09:50", "13:30", "14:10", "14:35", "14:10",
                                   "09:40", "14:00", "", "2", "5.513", "21", "115.77", "2:03.575",
                                   "Marc Marquez", "2014", "Repsol Honda Team", "2357536",
                                   "place/United_States/Texas/Austin/"};
        QCOMPARE(actual, expected);
    }

    void missingElementsAndAttributesReadEmpty()
    {
        const RaceWeekend w = m_season.weekend(2);
        QCOMPARE(w.city, QString("Nowhere"));
        QCOMPARE(w.ccode, QString());
        QCOMPARE(w.dateEnd, QString());
        QCOMPARE(w.gpno, QString());
        QCOMPARE(w.yrnourl, QString());
        // A missing offset reads as 0, the same as a track on UTC. The day of first practice is
        // still found below, without an altdate.
        QCOMPARE(w.offsetMinutes(), 0);
        QVERIFY(!w.hasAltFirstPractice());
        QCOMPARE(w.sessionDayText(Session::FP1), QString("2015-09-11"));
        // The season has three weekends, so 3 is one past the end; it and -1 give a null weekend.
        QVERIFY(m_season.weekend(3).isNull());
        QVERIFY(m_season.weekend(-1).isNull());
    }

    // Shows which day a session falls on. For weekend 0, FP1 and FP2 are on the first day, FP3,
    // FP4, Q1 and Q2 on the second, and WUP and RAC on the third.
    void sessionTable_data()
    {
        QTest::addColumn<int>("race");
        QTest::addColumn<Session>("session");
        QTest::addColumn<QString>("day");
        QTest::addColumn<QString>("time");
        // Weekend 0 carries an empty altdate fp1: first practice stays on day one.
        QTest::newRow("fp1, empty altdate") << 0 << Session::FP1 << "2015-04-10" << "09:55";
        QTest::newRow("fp2") << 0 << Session::FP2 << "2015-04-10" << "14:05";
        QTest::newRow("fp3") << 0 << Session::FP3 << "2015-04-11" << "09:50";
        QTest::newRow("fp4") << 0 << Session::FP4 << "2015-04-11" << "13:30";
        QTest::newRow("q1") << 0 << Session::Q1 << "2015-04-11" << "14:10";
        QTest::newRow("q2") << 0 << Session::Q2 << "2015-04-11" << "14:35";
        QTest::newRow("wup") << 0 << Session::WUP << "2015-04-12" << "09:40";
        QTest::newRow("rac") << 0 << Session::RAC << "2015-04-12" << "14:00";
        // An altdate moves first practice alone: FP1 goes to 25 June, while FP2 stays on the 26th.
        QTest::newRow("fp1, altdate set") << 1 << Session::FP1 << "2015-06-25" << "09:55";
        QTest::newRow("fp2 beside altdate") << 1 << Session::FP2 << "2015-06-26" << "14:05";
    }
    void sessionTable()
    {
        QFETCH(int, race);
        QFETCH(Session, session);
        QFETCH(QString, day);
        QFETCH(QString, time);
        const RaceWeekend w = m_season.weekend(race);
        QCOMPARE(w.sessionDayText(session), day);
        QCOMPARE(w.sessionTimeText(session), time);
    }

    void altdatePresence()
    {
        // An altdate fp1 that is present but empty counts as none.
        QVERIFY(!m_season.weekend(0).hasAltFirstPractice());
        QVERIFY(m_season.weekend(1).hasAltFirstPractice());
    }

    void sessionReadings()
    {
        const RaceWeekend w = m_season.weekend(0);
        // Wall clock: the track's 14:00 shown by the device's fields, whatever the device's zone.
        QCOMPARE(w.sessionWallClock(Session::RAC), QDateTime(QDate(2015, 4, 12), QTime(14, 0), Qt::LocalTime));
        // The moment takes the track's offset into account: 14:00 at -300 minutes is 19:00 UTC,
        // whatever zone the device is in.
        QCOMPARE(w.sessionMoment(Session::RAC), QDateTime(QDate(2015, 4, 12), QTime(19, 0), Qt::UTC));
        // Both the day and the offset matter here: FP1 is on its altdate, 25 June, and 09:55 at
        // +120 minutes is 07:55 UTC.
        QCOMPARE(m_season.weekend(1).sessionMoment(Session::FP1),
                 QDateTime(QDate(2015, 6, 25), QTime(7, 55), Qt::UTC));
        QCOMPARE(w.offsetMinutes(), -300);
        QCOMPARE(m_season.weekend(1).offsetMinutes(), 120);
    }

    // The stand-in server's season file is the form the app reads: every weekend must give
    // every moment, and its designator must agree with offsetminutes.
    void readsTheServedSeason()
    {
        QFile file(qEnvironmentVariable("BRISQUEL_SOURCE_DIR") + "/dataserver/data/MotoGP/raceData_2015.xml");
        QVERIFY(file.open(QIODevice::ReadOnly));
        const RaceData season = RaceData::parse(QString::fromUtf8(file.readAll()));
        QVERIFY2(season.isValid(), qPrintable(season.errorMessage()));
        // Without a weekend the loop below would pass with nothing checked.
        QVERIFY(season.weekendCount() > 0);
        for (int i = 0; i < season.weekendCount(); ++i) {
            const RaceWeekend w = season.weekend(i);
            QVERIFY2(parseSeasonMoment(w.dateStart).isValid(), qPrintable(w.gpname));
            QVERIFY2(parseSeasonMoment(w.dateEnd).isValid(), qPrintable(w.gpname));
            for (Session s : {Session::FP1, Session::FP2, Session::FP3, Session::FP4, Session::Q1,
                              Session::Q2, Session::WUP, Session::RAC}) {
                const QDateTime wall = w.sessionWallClock(s);
                // Puts the wall clock's fields at the track's offset, which Qt takes in seconds:
                // -300 minutes become -18000. sessionMoment() has to give the same instant, so an
                // offset text that disagrees with offsetminutes fails here.
                const QDateTime expected(wall.date(), wall.time(), Qt::OffsetFromUTC, w.offsetMinutes() * 60);
                QVERIFY2(wall.isValid() && w.sessionMoment(s) == expected,
                         qPrintable(w.gpname + " " + w.sessionDayText(s) + " " + w.sessionTimeText(s)));
            }
        }
    }

    void derivedNames()
    {
        const RaceWeekend w = m_season.weekend(0);
        QCOMPARE(w.trackImageName(), QString("circuit-of-the-americas.png")); // three blanks, three hyphens
        // The blanks of the short name "Las Americas Tx" are dropped here, where the image name
        // above gets hyphens for them.
        QCOMPARE(w.hashtag(), QString("LasAmericasTx"));
        QCOMPARE(w.flagPath(), QString("img/flags/US.png"));
    }
};

QTEST_GUILESS_MAIN(RaceDataTest)
#include "RaceDataTest.moc"
