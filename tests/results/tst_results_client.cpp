// The results client: addresses as the service must receive them, the answer readers, and the
// track info panel's rules.
#include "app/utils/DefaultUtils.h"
#include "platform/Dialogs.h"
#include "platform/Stage.h"
#include "results/ResultsClient.h"
#include "results/TrackInfoRules.h"
#include "schedule/RaceData.h"

#include <QTest>
#include <QUrlQuery>

using namespace brisquel;

// Pins the text of the requests sent to the results service and the reading of what comes back,
// without a server: builders and readers are called directly and their results compared with
// literals. Requests are checked first as finished addresses, then field by field against a table
// of expected templates. The readers get hand-written or generated bodies, among them broken and
// oversized ones. The rest checks the texts derived from rows and from a race weekend. A
// DatasetRequest travels through QTest's data tables, which store their cells by metatype, hence
// this declaration.
Q_DECLARE_METATYPE(brisquel::DatasetRequest)

namespace {

/// The values as the service decodes them, in key order.
QList<QPair<QString, QString>> decodedQuery(const QUrl &url)
{
    // The query is split while still percent-encoded, so an ampersand inside a value, which is %26
    // at that point, does not start a new pair.
    QList<QPair<QString, QString>> items;
    for (const QString &pair : url.query(QUrl::FullyEncoded).split(QLatin1Char('&'))) {
        const QString key = pair.section(QLatin1Char('='), 0, 0);
        // Section 1 runs to the end of the text, so a further equals sign stays in the value.
        // Latin-1 loses nothing here, because a fully encoded query is plain ASCII.
        const QByteArray value = pair.section(QLatin1Char('='), 1).toLatin1();
        // The percent codes give bytes, not characters; only the whole byte sequence can be read
        // as UTF-8, since one letter may take several codes.
        items.append({key, QString::fromUtf8(QByteArray::fromPercentEncoding(value))});
    }
    return items;
}

} // namespace

class ResultsClientTest : public QObject {
    Q_OBJECT

private slots:
    // Decoding the address again proves that nothing was lost on the way out, while the checks on
    // the encoded text prove that the awkward characters were really escaped.
    void addressCarriesTheExactTexts()
    {
        const QUrl base(QStringLiteral("http://127.0.0.1:8080/"));
        const DatasetRequest request = RaceHistoryData::seasons(QStringLiteral("MGP"), QStringLiteral("Catalunya"));
        const QUrl url = datasetUrl(base, request);
        QCOMPARE(url.path(), QStringLiteral("/scrapers/scraper.php"));
        const auto query = decodedQuery(url);
        QCOMPARE(query.size(), 5);
        const QStringList keys{"id", "t", "r", "tb", "c"};
        // Compares the position as well as the name, so swapping two parameters fails although a
        // query parser would not mind.
        for (int i = 0; i < 5; ++i)
            QCOMPARE(query.at(i).first, keys.at(i));
        QCOMPARE(query.at(1).second, QStringLiteral("scrapers"));
        QCOMPARE(query.at(2).second, QStringLiteral("distinct season"));
        QCOMPARE(query.at(3).second, QStringLiteral("`MGP_sessionResults`"));
        QCOMPARE(query.at(4).second, QStringLiteral("circuit like '%Catalunya%'"));
        // "%Ca" would read as the byte 0xCA if the percent sign went out as it is.
        QVERIFY(url.toString(QUrl::FullyEncoded).contains(QStringLiteral("%25Catalunya%25")));
        QVERIFY(!url.toString(QUrl::FullyEncoded).contains(QLatin1Char(' ')));

        // A request without a condition leaves the c parameter out altogether instead of sending
        // it empty, which makes four pairs instead of five.
        const QUrl none = datasetUrl(base, RaceHistoryData::circuits(QStringLiteral("Moto2")));
        QVERIFY(!none.toString().contains(QStringLiteral("&c=")));
        QCOMPARE(decodedQuery(none).size(), 4);
        // The circuit name holds the query's own separators. Sent bare, the ampersand would cut
        // the condition after A+B and "c=1%'" would count as a sixth pair, so the size shows
        // whether it was escaped.
        const QUrl plus = datasetUrl(base, RaceHistoryData::seasons(QStringLiteral("MGP"), QStringLiteral("A+B&c=1")));
        QCOMPARE(decodedQuery(plus).size(), 5);
        QCOMPARE(decodedQuery(plus).at(4).second, QStringLiteral("circuit like '%A+B&c=1%'"));
    }

    void literalsAreEscaped()
    {
        // A quote inside an SQL text is written twice; single, it would end the text after the d.
        QCOMPARE(conditionLiteral(QStringLiteral("d'Ouest")), QStringLiteral("d''Ouest"));
        // Behind the C++ escapes the input is a\' or 1 and the result a\\'' or 1. Both characters
        // have to be doubled: with only the quote doubled, a database that reads backslash as an
        // escape would take \' as a letter and let the second quote end the text.
        QCOMPARE(conditionLiteral(QStringLiteral("a\\' or 1")), QStringLiteral("a\\\\'' or 1"));
        // The LIKE wildcards pass through unchanged, so the underscore in Le_Mans matches any one
        // character, a space included.
        QCOMPARE(conditionLiteral(QStringLiteral("Le_Mans%")), QStringLiteral("Le_Mans%"));
        const DatasetRequest request = RaceHistoryData::sessions(QStringLiteral("MGP"), QStringLiteral("d'Ouest"), "2015");
        QCOMPARE(request.id, QStringLiteral("MGP_Sessionsd'Ouest2015")); // the id takes the value unchanged
        QCOMPARE(*request.c, QStringLiteral("circuit like '%d''Ouest%' and season = '2015'"));
    }

    // Each row sets a builder's result beside the literal it must equal. The comparison is by
    // exact text, so a changed space, quote or sort order in a builder needs the same change here.
    void datasetTemplates_data()
    {
        QTest::addColumn<DatasetRequest>("request");
        QTest::addColumn<DatasetRequest>("expected");
        const QString results = QStringLiteral("`MGP_sessionResults`");
        const QString columns = QStringLiteral("gpname,rider,pos,bike,timegap,dnf");
        // The tracklist has no condition, which is nullopt and not an empty string.
        QTest::newRow("circuits") << RaceHistoryData::circuits("Moto3")
                                  << DatasetRequest{"Moto3_HistoryTracklist", "distinct circuit", "`Moto3_sessionResults`", std::nullopt};
        // The cast sorts places by number; sorted as text, 10 would come before 2.
        QTest::newRow("classification")
            << RaceHistoryData::classification("Moto2", "2014", "Jerez", "FP3")
            << DatasetRequest{"Moto2_RaceHistory_2014JerezFP3", columns, "`Moto2_sessionResults`",
                              "season = '2014' and circuit like '%Jerez%' and session = 'FP3' order by cast(pos as unsigned)"};
        // The opening request differs from the plain classification in its id, which has no class
        // in front: RaceHistory_ and not MGP_RaceHistory_.
        QTest::newRow("opening on the race")
            << RaceHistoryData::openingClassification("MGP", "2015", "Le_Mans", "RAC")
            << DatasetRequest{"RaceHistory_2015Le_MansRAC", columns, results,
                              "season = '2015' and circuit like '%Le_Mans%' and session = 'RAC' order by cast(pos as unsigned)"};
        // "Q results" stands for two sessions: the condition turns it into QP or Q2, while the id
        // keeps the words as given.
        QTest::newRow("opening on qualifying")
            << RaceHistoryData::openingClassification("MGP", "2015", "Le_Mans", "Q results")
            << DatasetRequest{"RaceHistory_2015Le_MansQ results", columns, results,
                              "season = '2015' and circuit like '%Le_Mans%' and session in ('QP', 'Q2') order by cast(pos as unsigned)"};
        // The flag only chooses the wording of the id, prev for false and thisYear for true; the
        // season in the condition comes from the first argument.
        QTest::newRow("track info qualifying")
            << TrackInfoData::qualifying(2014, "Le_Mans", false)
            << DatasetRequest{"MGP_TrackInfoPanelprevQuali2014Le_Mans", "`timeGap`, `rider`", results,
                              "season = 2014 and circuit like '%Le_Mans%' and pos in (1,2,3) and session in ('QP', 'Q2') order by pos asc"};
        // The padding makes text order agree with number order: 2 becomes 0000000002 and sorts
        // before 0000000010. The limit then keeps the first three rows, where qualifying picks its
        // places by number.
        QTest::newRow("track info race")
            << TrackInfoData::race(2015, "Le_Mans", true)
            << DatasetRequest{"MGP_TrackInfoPanelthisYearRace2015Le_Mans", "`timeGap`, `rider`", results,
                              "season = 2015 and circuit like '%Le_Mans%' and session = 'RAC' order by LPAD(pos,10,'0') limit 3"};
        // The season is quoted here but bare in the qualifying, race and conditions rows.
        QTest::newRow("fastest lap")
            << TrackInfoData::fastestLap(2015, "Le_Mans")
            << DatasetRequest{"MGP_TrackInfoPanelfastestLapLe_Mans", "`time`, `rider`, `lap`", "`MGP_fastestLap`",
                              "circuit like '%Le_Mans%' and season = '2015'"};
        QTest::newRow("circuit record")
            << TrackInfoData::circuitRecord(2014, "Le_Mans")
            << DatasetRequest{"MGP_TrackInfoPanelfastestLapLe_Mans", "`time`, `rider`, `date`", "`MGP_circuitRecord`",
                              "circuit like '%Le_Mans%' and season = '2014'"};
        QTest::newRow("conditions")
            << TrackInfoData::conditions(2014, "Le_Mans", false)
            << DatasetRequest{"MGP_TrackInfoPanelprevYearconditions2014Le_Mans", "*", "`MGP_weatherHistory`",
                              "season = 2014 and circuit like '%Le_Mans%' and session = 'RAC'"};
    }

    // Comparing the fields one at a time makes a failure name the part that differs. The condition
    // is compared as an optional, so a missing one does not equal an empty one.
    void datasetTemplates()
    {
        QFETCH(DatasetRequest, request);
        QFETCH(DatasetRequest, expected);
        QCOMPARE(request.id, expected.id);
        QCOMPARE(request.r, expected.r);
        QCOMPARE(request.tb, expected.tb);
        QCOMPARE(request.c, expected.c);
    }

    // A body counts only if it is a complete JSON array; what fails this gives no rows and no
    // values instead of an error.
    void readersTakeArraysOnly_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("rows");
        QTest::addColumn<QStringList>("values");
        QTest::newRow("empty array") << QByteArray("[]") << 0 << QStringList();
        QTest::newRow("empty body") << QByteArray() << 0 << QStringList();
        QTest::newRow("plain text") << QByteArray("Service unavailable") << 0 << QStringList();
        // The array inside the markup must not be picked out, as the body as a whole is no JSON.
        QTest::newRow("html") << QByteArray("<html><body>[{\"a\":\"1\"}]</body></html>") << 0 << QStringList();
        QTest::newRow("an object") << QByteArray("{\"error\":\"no\"}") << 0 << QStringList();
        // The first object is complete, yet it is dropped too: a truncated answer yields nothing
        // rather than a part that looks whole.
        QTest::newRow("cut short") << QByteArray("[{\"season\":\"2015\"},{\"sea") << 0 << QStringList();
        // Values are collected whatever their member is called, and the number 2013 comes out as
        // text like the others.
        QTest::newRow("any member name") << QByteArray("[{\"season\":\"2015\"},{\"x\":\"2014\"},{\"season\":2013}]") << 3
                                         << QStringList{"2015", "2014", "2013"};
        // Elements that are not objects are passed over without spoiling the rest, so four
        // elements leave one row.
        QTest::newRow("elements that are no objects") << QByteArray("[1,\"a\",{\"c\":\"Jerez\"},null]") << 1
                                                      << QStringList{"Jerez"};
        QTest::newRow("arrays of arrays") << QByteArray("[[\"2015\"],[{\"season\":\"2014\"}]]") << 0 << QStringList();
        QTest::newRow("nested past the reader's depth") << QByteArray(5000, '[') + QByteArray(5000, ']') << 0 << QStringList();
        // 45.3 read back with 17 digits would show as 45.299999999999997.
        QTest::newRow("numbers in their shortest form") << QByteArray("[{\"humidity\":45.3},{\"season\":2013}]") << 2
                                                        << QStringList{"45.3", "2013"};
    }

    void readersTakeArraysOnly()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, rows);
        QFETCH(QStringList, values);
        QCOMPARE(readRows(body).size(), rows);
        QCOMPARE(readValues(body), values);
    }

    // The same bound holds for rows and, separately, for the flattened values, so a body can be
    // within one and past the other.
    void answersAreCutAtTheBound_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("membersPerRow");
        QTest::addColumn<int>("keptRows");
        QTest::addColumn<int>("keptValues");
        QTest::addColumn<QString>("log");
        // Builds the log line exactly as it must appear, since it is matched as a whole. An empty
        // log column means that no cut is expected.
        const auto cut = [](int count, const char *what) {
            return QStringLiteral("results: %1 %2 past the first %3 cut").arg(count).arg(QLatin1String(what)).arg(kMaxResultRows);
        };
        QTest::newRow("at the bound") << kMaxResultRows << 1 << kMaxResultRows << kMaxResultRows << QString();
        QTest::newRow("past the bound") << kMaxResultRows + 5 << 1 << kMaxResultRows << kMaxResultRows << cut(5, "rows");
        QTest::newRow("one row of many values") << 1 << kMaxResultRows + 3 << 1 << kMaxResultRows << cut(3, "values");
        // Three rows of two fifths of the bound make six fifths, one fifth too many: with a bound
        // of 10 that is 3 times 4, or 12 values, of which 2 are cut. The integer divisions agree
        // only for a bound that is a multiple of five.
        QTest::newRow("values past the bound in a later row")
            << 3 << kMaxResultRows * 2 / 5 << 3 << kMaxResultRows << cut(kMaxResultRows / 5, "values");
    }

    // A peer that sends more than any panel needs: the first rows (and values) are kept, in order.
    void answersAreCutAtTheBound()
    {
        QFETCH(int, rows);
        QFETCH(int, membersPerRow);
        QFETCH(int, keptRows);
        QFETCH(int, keptValues);
        QFETCH(QString, log);
        QByteArray body = "[";
        for (int i = 0; i < rows; ++i) {
            body += i ? ",{" : "{";
            // Values are numbered through the whole body, so a value tells its place. Names are
            // padded to five digits because QJsonObject sorts its members by name: unpadded, "10"
            // would come before "2" and the values would be out of order.
            for (int m = 0; m < membersPerRow; ++m)
                body += (m ? ",\"" : "\"") + QByteArray::number(m).rightJustified(5, '0') + "\":\""
                    + QByteArray::number(i * membersPerRow + m) + '"';
            body += '}';
        }
        body += ']';
        // The rows' line comes from each reader; the values' line from readValues only.
        const bool rowsCut = log.contains(QStringLiteral(" rows "));
        // ignoreMessage covers one message and fails the test if it never comes, so it is set up
        // anew before each call that should log.
        if (rowsCut)
            QTest::ignoreMessage(QtInfoMsg, qPrintable(log));
        const QList<ResultRow> read = readRows(body);
        QCOMPARE(read.size(), keptRows);
        // The last kept row starts with the number of values before it: in the case of three rows,
        // twice the members of a row.
        QCOMPARE(read.last().first(), QString::number((keptRows - 1) * membersPerRow));
        if (!log.isEmpty())
            QTest::ignoreMessage(QtInfoMsg, qPrintable(log));
        const QStringList values = readValues(body);
        QCOMPARE(values.size(), keptValues);
        QCOMPARE(values.first(), QStringLiteral("0"));
        // Counting starts at 0, so the last value equals the size less one only if the cut came at
        // the end.
        QCOMPARE(values.last(), QString::number(keptValues - 1));
    }

    // The result has three places whatever the input holds. Names are put in capitals, an empty
    // time becomes N/A, and rows after the third are ignored.
    void topThreeFillsMissingPlaces()
    {
        const QList<ResultRow> six{{{"rider", "Ana Lopez"}, {"timeGap", "1:55.1"}}, {{"rider", "Bo Li"}, {"timeGap", ""}},
                                   {{"rider", "C D"}, {"timeGap", "+1"}}, {{"rider", "E F"}, {"timeGap", "+2"}},
                                   {{"rider", "G H"}}, {{"rider", "I J"}}};
        QCOMPARE(topThreePlaces(six), (QList<TopThreePlace>{{"ANA LOPEZ", "1:55.1"}, {"BO LI", "N/A"}, {"C D", "+1"}}));
        QCOMPARE(topThreePlaces(six.mid(0, 1)),
                 (QList<TopThreePlace>{{"ANA LOPEZ", "1:55.1"}, {"N/A", "N/A"}, {"N/A", "N/A"}}));
    }

    void recordTexts()
    {
        // A small number is a lap and gets the given word in front; a number like 2014 is a season
        // and stays bare.
        QCOMPARE(fastestLapColumn("12", "Runde"), QStringLiteral("Runde 12"));
        QCOMPARE(fastestLapColumn("200", "lap"), QStringLiteral("lap 200"));
        QCOMPARE(fastestLapColumn("2014", "lap"), QStringLiteral("2014"));
        QCOMPARE(recordName("Casey Stoner"), QStringLiteral("Stoner"));
        // The second word is taken, not the last; a name of one word stays whole, and an empty one
        // becomes N/A.
        QCOMPARE(recordName("Marc MARQUEZ ALENTA"), QStringLiteral("MARQUEZ"));
        QCOMPARE(recordName("Pedrosa"), QStringLiteral("Pedrosa"));
        QCOMPARE(recordName(""), QStringLiteral("N/A"));
        for (const char *missing : {"", "NaN", "nan", "inf", "-inf", "Infinity", "warm"})
            QVERIFY2(!isConditionReading(QString::fromLatin1(missing)), missing);
        for (const char *reading : {"0", "-3.5", "58", "1e2"})
            QVERIFY2(isConditionReading(QString::fromLatin1(reading)), reading);
        QCOMPARE(trackInfoCircuitKey("Phillip Island"), QStringLiteral("Phillip_Island"));
    }

    void scheduleTexts()
    {
        // The altdate entry moves the first practice alone to 24 June; the second stays on the
        // first session's day, the 25th. The schedule gives starting times only.
        const RaceData data = RaceData::parse(QStringLiteral(
            "<motogp><raceinfo><grandprix shortname='Assen'>"
            "<gpDate start='2015-06-25' end='2015-06-27 23:59' offset='GMT+0200' offsetminutes='120'/>"
            "<session1 start='2015-06-25'/><session2 start='2015-06-26'/><session3 start='2015-06-27'/>"
            "<schedule fp1='09:55' fp2='14:05' fp3='09:55' fp4='13:30' q1='14:10' q2='14:35' wup='09:40' rac='14:00'/>"
            "<altdate fp1='2015-06-24'/></grandprix></raceinfo></motogp>"));
        QVERIFY(data.isValid());
        // The root object is given pointers to the stage and the dialogs, so both are declared
        // first and outlive it.
        Stage stage{DeviceFacts{}};
        NativeDialogs dialogs;
        DefaultUtils root(&stage, &dialogs);
        const TrackInfoSchedule schedule = trackInfoSchedule(root, data.weekend(0));
        QCOMPARE(schedule.practiceDate, QStringLiteral("Wednesday 24 June"));
        QCOMPARE(schedule.practice2Date, QStringLiteral("Thursday 25 June"));
        QCOMPARE(schedule.qualifyDate, QStringLiteral("Friday 26 June"));
        QCOMPARE(schedule.raceDate, QStringLiteral("Saturday 27 June"));
        // The end times follow from the kind of session: 45 minutes for the first three practices,
        // 30 for the fourth, 15 for each qualifying part and 20 for the warm-up. The race shows
        // its start alone.
        QCOMPARE(schedule.times, (QStringList{"09:55 - 10:40", "14:05 - 14:50", "09:55 - 10:40", "13:30 - 14:00",
                                              "14:10 - 14:25", "14:35 - 14:50", "09:40 - 10:00", "14:00"}));
        // The document has no season entry, so the year can only come from its dates.
        QCOMPARE(trackInfoSeason(data.weekend(0)), 2015);
    }
};

QTEST_MAIN(ResultsClientTest)
#include "tst_results_client.moc"
