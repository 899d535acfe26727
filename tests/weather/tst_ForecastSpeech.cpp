// What a screen reader reads of the forecasts: the sentences built from the values the session
// forecasts and the charts draw.
#include "weather/ForecastSpeech.h"

#include <QTest>

using namespace brisquel;

// Makes the type usable as a test table column. An empty optional stays distinct from 0, and the
// tables below need both.
Q_DECLARE_METATYPE(std::optional<int>)

namespace {

// Takes the translator's place: each template comes back as it is, so the expected texts are the
// English ones.
QString identity(const QString &text)
{
    return text;
}

// Holds the values as a panel shows them: no blank before the unit, the wind with a capital. The
// rain risks and the zone flag keep their defaults until a test sets them.
SessionSpeech race()
{
    SessionSpeech s;
    s.sessionName = QStringLiteral("Race");
    s.day = QStringLiteral("Sunday");
    s.time = QStringLiteral("14:00");
    s.temperature = QStringLiteral("21°C");
    s.wind = QStringLiteral("Fresh breeze");
    s.windSpeed = QStringLiteral("8.8m/s");
    return s;
}

// The shown text is made from the same number, so the two can't disagree: 14 gives "14°C".
ChartBlockSpeech block(const QString &label, double rain, double temperature)
{
    return ChartBlockSpeech{label, rain, temperature,
                            QString::number(temperature) + QStringLiteral("°C")};
}

} // namespace

class ForecastSpeechTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs the function ending in _data first, then calls its partner once for each row.
    void sessionSentence_data();
    void sessionSentence();
    void sessionSentenceIsTranslated();
    void quantitiesGetABlankBeforeTheirUnit_data();
    void quantitiesGetABlankBeforeTheirUnit();
    void hourChartNamesRainyHoursAndExtremes();
    void weekChartSaysOneSentenceADay();
};

void ForecastSpeechTest::sessionSentence_data()
{
    QTest::addColumn<std::optional<int>>("risk");
    QTest::addColumn<std::optional<int>>("previous");
    QTest::addColumn<bool>("trackTime");
    QTest::addColumn<QString>("expected");
    // Compared with race(), "21°C" has gained a blank and "Fresh breeze" its small letter.
    const QString head = QStringLiteral("Race, Sunday 14:00 track time: 21 °C, fresh breeze 8.8 m/s");
    // The 0 is a real earlier value, so the sentence must compare with it and not treat it as
    // missing.
    QTest::newRow("up") << std::optional<int>(100) << std::optional<int>(0) << true
                        << head + QStringLiteral(", rain risk 100 %, up from 0 %");
    QTest::newRow("down") << std::optional<int>(20) << std::optional<int>(60) << true
                          << head + QStringLiteral(", rain risk 20 %, down from 60 %");
    QTest::newRow("unchanged") << std::optional<int>(40) << std::optional<int>(40) << true
                               << head + QStringLiteral(", rain risk 40 %, unchanged");
    // Without an earlier value the risk is read alone, with no comparison, not even "unchanged".
    QTest::newRow("no previous fetch") << std::optional<int>(40) << std::optional<int>() << true
                                       << head + QStringLiteral(", rain risk 40 %");
    // Without a current risk the whole rain clause goes, although an earlier value of 40 is there.
    QTest::newRow("no risk") << std::optional<int>() << std::optional<int>(40) << true << head;
    QTest::newRow("user's zone") << std::optional<int>() << std::optional<int>() << false
                                 << QStringLiteral("Race, Sunday 14:00 your time: 21 °C, fresh breeze 8.8 m/s");
}

void ForecastSpeechTest::sessionSentence()
{
    QFETCH(std::optional<int>, risk);
    QFETCH(std::optional<int>, previous);
    QFETCH(bool, trackTime);
    QFETCH(QString, expected);
    SessionSpeech s = race();
    s.rainRisk = risk;
    s.previousRainRisk = previous;
    s.trackTime = trackTime;
    QCOMPARE(sessionSpeech(identity, s), expected);

    // Not available: the panel's own text after the session's name and time.
    s.notAvailable = QStringLiteral("Race forecast available in 3 day(s)");
    // section() returns what follows the first ": ". The colon in "14:00" has no blank after it,
    // so it doesn't split. This runs for each row, so a rain risk must not be added to the panel's
    // text either.
    QCOMPARE(sessionSpeech(identity, s).section(QStringLiteral(": "), 1), s.notAvailable);
}

void ForecastSpeechTest::sessionSentenceIsTranslated()
{
    // Knows two templates and returns others in English. The comparison is exact, so a changed
    // template in the speech code would make this test fail.
    const auto german = [](const QString &english) {
        if (english == QLatin1String("%1, %2 %3 track time"))
            return QStringLiteral("%1, %2 %3 Streckenzeit");
        if (english == QLatin1String(", rain risk %1 %"))
            return QStringLiteral(", Regenrisiko %1 %");
        return english;
    };
    SessionSpeech s = race();
    // Name, day and wind arrive already translated; only the sentence templates pass through the
    // translator.
    s.sessionName = QStringLiteral("Rennen");
    s.day = QStringLiteral("Sonntag");
    s.wind = QStringLiteral("Frische Brise");
    // Keeps the capital of "Frische Brise", which would otherwise be made small as in the English
    // sentences.
    s.lowerCaseWind = false;
    s.rainRisk = 30;
    QCOMPARE(sessionSpeech(german, s),
             QStringLiteral("Rennen, Sonntag 14:00 Streckenzeit: 21 °C, Frische Brise 8.8 m/s, Regenrisiko 30 %"));
}

void ForecastSpeechTest::quantitiesGetABlankBeforeTheirUnit_data()
{
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("spoken");
    QTest::newRow("celsius") << "21°C" << "21 °C";
    // The sign belongs to the number, as the decimal point does in the next row; the blank goes
    // after the last digit.
    QTest::newRow("negative fahrenheit") << "-4°F" << "-4 °F";
    QTest::newRow("decimal speed") << "8.8m/s" << "8.8 m/s";
    QTest::newRow("miles") << "12.5mp/h" << "12.5 mp/h";
    // A text that already has its blank must not get a second one.
    QTest::newRow("already spaced") << "21 °C" << "21 °C";
    QTest::newRow("no number") << "n/a" << "n/a";
}

void ForecastSpeechTest::quantitiesGetABlankBeforeTheirUnit()
{
    QFETCH(QString, shown);
    QFETCH(QString, spoken);
    QCOMPARE(spokenQuantity(shown), spoken);
}

void ForecastSpeechTest::hourChartNamesRainyHoursAndExtremes()
{
    // 1.25 is exact in binary and so a true half: it must read 1.3, not 1.2. The dry hour 13:00 is
    // not named, and 23 °C occurs twice to test the tie.
    const QList<ChartBlockSpeech> bars{block("13:00", 0, 19), block("14:00", 1.25, 23), block("15:00", 0.4, 23)};
    QList<ChartBlockSpeech> curve = bars;
    curve << block("16:00", 0, 17);
    // The bars give the rain, the curve (which goes on past the bars) the extremes; of equal
    // temperatures the earlier hour is named.
    QCOMPARE(hourChartSpeech(identity, bars, curve),
             QStringLiteral("Rain at 14:00 1.3 mm, 15:00 0.4 mm. Warmest 14:00 at 23 °C, coldest 16:00 at 17 °C."));
    // With a single hour, the same one is both warmest and coldest.
    const QList<ChartBlockSpeech> dry{block("13:00", 0, 19)};
    QCOMPARE(hourChartSpeech(identity, dry, dry),
             QStringLiteral("No rain expected. Warmest 13:00 at 19 °C, coldest 13:00 at 19 °C."));
}

void ForecastSpeechTest::weekChartSaysOneSentenceADay()
{
    // A label opens a day; the blocks after it without one belong to it.
    const QList<ChartBlockSpeech> blocks{block("Today", 0, 14), block("", 2.5, 21), block("Sunday 12-4", 0, 12),
                                         block("", 0, 18), block("Monday 13-4", 0.05, 9)};
    const QList<DaySpeech> days = daysOfWeekChart(blocks);
    // A failed QCOMPARE leaves the function, so days[0] is not reached with an empty list.
    QCOMPARE(days.size(), 3);
    QCOMPARE(days[0].rainMm, 2.5);
    // Monday has one block, so one temperature is read instead of a range. Its 0.05 mm reads as
    // 0.1 mm and not as dry; Sunday, with 0 in both blocks, is dry.
    QCOMPARE(weekChartSpeech(identity, days),
             QStringLiteral("Today: 14 °C to 21 °C, rain 2.5 mm. Sunday 12-4: 12 °C to 18 °C, dry. "
                            "Monday 13-4: 9 °C, rain 0.1 mm."));
    QCOMPARE(weekChartSpeech(identity, {}), QString());
}

// The functions tested here only build strings, so no application object is created.
QTEST_APPLESS_MAIN(ForecastSpeechTest)
#include "tst_ForecastSpeech.moc"
