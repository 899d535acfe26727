// The weather history's charts and the standings' rows in words, from the values they draw.
#include "history/ui/WeatherHistoryRules.h"
#include "results/RaceHistoryRules.h"

#include <QTest>

using namespace brisquel;

namespace {

// Stands in for the translator, so the expected sentences are the untranslated English ones.
QString identity(const QString &text)
{
    return text;
}

// Both values are text, which lets a row carry a temperature that is no number, such as "n/a".
ResultRow row(const QString &season, const QString &air)
{
    ResultRow r;
    r.insert(QStringLiteral("season"), season);
    r.insert(QStringLiteral("airTemp"), air);
    return r;
}

} // namespace

class HistorySpeechTest : public QObject {
    Q_OBJECT
private slots:
    void lineChartReadsEachSeasonAndTheExtremes();
    void pieReadsTheConditionsMostFrequentFirst();
    void standingsRowReadsPositionRiderAndPoints();
};

void HistorySpeechTest::lineChartReadsEachSeasonAndTheExtremes()
{
    // A season without a number is left out as the chart leaves it out; values in the user's unit.
    const QList<ResultRow> rows{row("2012", "20"), row("2013", "n/a"), row("2014", "25.04"), row("2015", "18")};
    // The conversion runs on doubles, so 25.04 becomes 77.072 and is spoken as 77.1; 18 becomes
    // 64.4.
    const QList<SeasonValue> fahrenheit = seasonValues(rows, QStringLiteral("airTemp"), [](double c) { return c * 9 / 5 + 32; });
    QCOMPARE(fahrenheit.size(), 3);
    QCOMPARE(historyLineSpeech(identity, fahrenheit, QStringLiteral("°F")),
             QStringLiteral("2012: 68 °F, 2014: 77.1 °F, 2015: 64.4 °F. Highest 77.1 °F in 2014, lowest 64.4 °F in 2015."));
    // Without values there is no sentence at all, not even one about the extremes.
    QCOMPARE(historyLineSpeech(identity, {}, QStringLiteral("%")), QString());
}

void HistorySpeechTest::pieReadsTheConditionsMostFrequentFirst()
{
    // The blank condition gets no entry of its own but still counts as a season: 3 + 1 + 1 named,
    // out of 6.
    QCOMPARE(historyPieSpeech(identity, {"Wet", "Dry", "Dry", "", "Wet-Dry", "Dry"}),
             QStringLiteral("Dry: 3 of 6 seasons, Wet: 1 of 6 seasons, Wet-Dry: 1 of 6 seasons."));
    // A lone blank leaves nothing to name, so the result is empty.
    QCOMPARE(historyPieSpeech(identity, {""}), QString());
}

void HistorySpeechTest::standingsRowReadsPositionRiderAndPoints()
{
    QCOMPARE(standingsRowSpeech(identity, "1", "Gino DAVANDO", "25"), QStringLiteral("1. Gino DAVANDO, 25 points"));
    // Matches only the whole pattern with its placeholders, so the row must be translated before
    // position, rider and points are filled in; a sentence filled first would come back in English
    // and fail the comparison.
    const auto dutch = [](const QString &english) {
        return english == QLatin1String("%1. %2, %3 points") ? QStringLiteral("%1. %2, %3 punten") : english;
    };
    QCOMPARE(standingsRowSpeech(dutch, "2", "Bruno TORARD", "20"), QStringLiteral("2. Bruno TORARD, 20 punten"));
}

QTEST_APPLESS_MAIN(HistorySpeechTest)
#include "tst_history_speech.moc"
