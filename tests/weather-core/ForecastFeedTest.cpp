/*
 * Checks the functions that build forecast addresses, judge downloaded text and rate the age of a
 * cached copy. Slots whose names end in _data fill a table, and Qt Test runs the slot of the same
 * name without the suffix once for each row. Both time tests measure from one fixed instant,
 * 1428840000000 ms, so no result depends on the clock of the machine. A new row must follow the
 * column order declared at the top of its table.
 */
#include "weather/ForecastFeed.h"

#include <QTest>

#include <cmath>

using namespace brisquel;

class ForecastFeedTest : public QObject {
    Q_OBJECT

private slots:
    void addresses()
    {
        const QString yr = "http://127.0.0.1:9000/yr/";
        const QString day = dayDocumentAddress(yr, "a/b/");
        QCOMPARE(day, QString("http://127.0.0.1:9000/yr/a/b/forecast.xml"));
        QCOMPARE(hourDocumentAddress(yr, "a/b/"), QString("http://127.0.0.1:9000/yr/a/b/forecast_hour_by_hour.xml"));
        // The target address goes into the query unescaped, slashes and colons included, and the
        // encoded form is compared so that a change in escaping shows. Host and path must still be
        // those of the proxy, not of the address carried in the query.
        const QUrl request = proxyRequestAddress("http://127.0.0.1:9001/", day);
        QCOMPARE(request.toEncoded(),
                 QByteArray("http://127.0.0.1:9001/forecastCache/f.php?u=http://127.0.0.1:9000/yr/a/b/forecast.xml"));
        QCOMPARE(request.host(), QString("127.0.0.1"));
        QCOMPARE(request.path(), QString("/forecastCache/f.php"));
    }

    void acceptance_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<bool>("complete");
        const QString period = "<time from=\"2015-04-12T14:00:00\" to=\"2015-04-12T15:00:00\"/>";
        const auto document = [](const QString &tabular) {
            return "<weatherdata><forecast><tabular>" + tabular + "</tabular></forecast></weatherdata>";
        };
        // In these rows completion follows length alone: 30 characters fail and 31 pass, XML or
        // not. Acceptance needs a readable document with at least one usable period, so a text can
        // be complete and still be refused.
        QTest::newRow("empty") << "" << false << false;
        QTest::newRow("10 characters of XML") << "<a>xyz</a>" << false << false;
        QTest::newRow("11 characters of XML") << "<a>wxyz</a>" << false << false;
        QTest::newRow("11 characters, not XML") << "Bad Gateway" << false << false;
        QTest::newRow("30 characters of XML") << "<weatherdata>123</weatherdata>" << false << false;
        QTest::newRow("31 characters of XML") << "<weatherdata>1234</weatherdata>" << false << true;
        QTest::newRow("31 characters, not XML") << QString(31, 'x') << false << true;
        // Well-formed answers that are no forecast must not replace a good cache.
        QTest::newRow("error page") << "<html><body><h1>Service unavailable</h1></body></html>" << false << true;
        QTest::newRow("empty tabular") << document("") << false << true;
        QTest::newRow("periods without times") << document("<time/><time from=\"later\" to=\"\"/>") << false << true;
        QTest::newRow("one period") << document(period) << true << true;
        QTest::newRow("one period among broken ones") << document("<time/>" + period) << true << true;
        // The good period comes first, so a reader that stopped early would already hold it; the
        // 5000 nested elements must still get the whole document refused.
        QTest::newRow("period beside deep nesting")
                << document(period + QString("<x>").repeated(5000) + QString("</x>").repeated(5000)) << false << true;
        // Dropping the last character leaves the root's end tag unfinished after the period has
        // been read.
        QTest::newRow("period, not XML") << document(period).chopped(1) << false << true;
    }
    void acceptance()
    {
        QFETCH(QString, text);
        QFETCH(bool, accepted);
        QFETCH(bool, complete);
        const QString tag = QTest::currentDataTag();
        // A row at the length limit would prove nothing if its text had another length, so "30
        // characters of XML" is held to a text.size() of 30.
        if (tag.front().isDigit()) // the row names its own length
            QCOMPARE(text.size(), tag.section(' ', 0, 0).toInt());
        QCOMPARE(isAcceptedDownload(text), accepted);
        QCOMPARE(passesCompletionCheck(text), complete);
    }

    void cacheFreshness_data()
    {
        QTest::addColumn<std::optional<double>>("stamp");
        QTest::addColumn<qint64>("window");
        QTest::addColumn<bool>("fresh");
        const double now = 1428840000000.0; // 2015-04-12 12:00 UTC
        QTest::newRow("absent") << std::optional<double>() << kForecastWindowMs << false;
        // A stamp of 0 is present but lies 1428840000000 ms back, far outside the 86400000 ms of a
        // day.
        QTest::newRow("zero") << std::optional<double>(0) << kRaceDataWindowMs << false;
        // NaN compares false with every number, so a test written as "not too old" would let it
        // through; it has to come out stale.
        QTest::newRow("unreadable") << std::optional<double>(std::nan("")) << kRaceDataWindowMs << false;
        QTest::newRow("just now") << std::optional<double>(now) << kForecastWindowMs << true;
        QTest::newRow("29 minutes") << std::optional<double>(now - 29 * 60000.0) << kForecastWindowMs << true;
        // The end of the window belongs to it: an age of 1800000 ms is fresh, 1800001 ms is not.
        QTest::newRow("exactly 30 minutes") << std::optional<double>(now - 1800000.0) << kForecastWindowMs << true;
        QTest::newRow("30 minutes and 1 ms") << std::optional<double>(now - 1800001.0) << kForecastWindowMs << false;
        QTest::newRow("exactly 24 hours") << std::optional<double>(now - 86400000.0) << kRaceDataWindowMs << true;
        QTest::newRow("24 hours and 1 ms") << std::optional<double>(now - 86400001.0) << kRaceDataWindowMs << false;
        // A stamp after now (a clock set back) would otherwise stay fresh for ever.
        QTest::newRow("1 ms ahead") << std::optional<double>(now + 1) << kForecastWindowMs << false;
        QTest::newRow("a year ahead") << std::optional<double>(now + 365 * 86400000.0) << kRaceDataWindowMs << false;
    }
    void cacheFreshness()
    {
        QFETCH(std::optional<double>, stamp);
        QFETCH(qint64, window);
        QFETCH(bool, fresh);
        // Must equal the now of the data table, or the rows at the edges shift.
        const QDateTime now = QDateTime::fromMSecsSinceEpoch(1428840000000, Qt::UTC);
        QCOMPARE(isCacheFresh(stamp, now, window), fresh);
    }

    void forecastAge_data()
    {
        QTest::addColumn<std::optional<double>>("stamp");
        QTest::addColumn<QString>("text");
        const double now = 1428840000000.0;
        const double minute = 60000, hour = 60 * minute, day = 24 * hour;
        QTest::newRow("31 minutes") << std::optional<double>(now - 31 * minute) << "Forecast from 31 min ago";
        // Units are cut, not rounded: an age of 3599 s gives 59 min, and one of 239 min gives 3 h.
        QTest::newRow("59 min 59 s") << std::optional<double>(now - hour + 1000) << "Forecast from 59 min ago";
        QTest::newRow("one hour") << std::optional<double>(now - hour) << "Forecast from 1 h ago";
        QTest::newRow("3 h 59 min") << std::optional<double>(now - 4 * hour + minute) << "Forecast from 3 h ago";
        // Hours run on past a full day; at 48 h the text has changed to days.
        QTest::newRow("47 h") << std::optional<double>(now - 47 * hour) << "Forecast from 47 h ago";
        QTest::newRow("two days") << std::optional<double>(now - 2 * day) << "Forecast from 2 days ago";
        QTest::newRow("absent") << std::optional<double>() << "Forecast of unknown age";
        QTest::newRow("not a number") << std::optional<double>(std::nan("")) << "Forecast of unknown age";
        // The number is finite, but a 64-bit count of milliseconds cannot hold it, so it has to be
        // caught before a conversion to an integer.
        QTest::newRow("before the epoch") << std::optional<double>(-1e300) << "Forecast of unknown age";
        QTest::newRow("after now") << std::optional<double>(now + 1) << "Forecast of unknown age";
    }
    void forecastAge()
    {
        QFETCH(std::optional<double>, stamp);
        QFETCH(QString, text);
        const QDateTime now = QDateTime::fromMSecsSinceEpoch(1428840000000, Qt::UTC);
        // The translator hands the English text back, so the expected strings need no language
        // file.
        QCOMPARE(forecastAgeText(stamp, now, [](const QString &english) { return english; }), text);
    }
};

QTEST_GUILESS_MAIN(ForecastFeedTest)
#include "ForecastFeedTest.moc"
