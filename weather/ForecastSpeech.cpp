/*
 * Builds the sentences a screen reader speaks for session forecasts and for the hourly and week
 * charts. Chart data starts in blockSpeech, which turns a forecast period into a block with a
 * comparable temperature and its shown text. Hourly blocks go straight to hourChartSpeech; week
 * blocks are first grouped by daysOfWeekChart, whose days weekChartSpeech then words. Quantities
 * pass through spokenQuantity or spokenMillimetres on the way into a sentence, and the wording
 * goes through the Translate function handed in by the caller.
 */
#include "weather/ForecastSpeech.h"

#include "app/base/AppRoot.h"
#include "app/base/Numbers.h"
#include "schedule/EventTimes.h"
#include "weather/Forecast.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <cmath>

namespace brisquel {

QString spokenQuantity(const QString &shown)
{
    // Accepts a point or a comma as decimal sign and any blanks before the unit, so "-3,5  °C"
    // becomes "-3,5 °C". Text that does not begin with a number is returned trimmed. Being static,
    // the expression is built once.
    static const QRegularExpression numberThenUnit(QStringLiteral("^(-?[0-9]+(?:[.,][0-9]+)?)\\s*(\\S.*)$"));
    const QRegularExpressionMatch m = numberThenUnit.match(shown.trimmed());
    return m.hasMatch() ? m.captured(1) + QLatin1Char(' ') + m.captured(2) : shown.trimmed();
}

namespace {

QString lowerFirst(QString text)
{
    // An empty string has no first character to index. The argument is a copy, so the caller's
    // text keeps its capital.
    if (!text.isEmpty())
        text[0] = text[0].toLower();
    return text;
}

// The result begins with a comma because sessionSpeech appends it directly to the wind speed;
// without a risk it is empty and the sentence simply ends there.
QString rainRiskWords(const Translate &tr, std::optional<int> risk, std::optional<int> previous)
{
    if (!risk)
        return {};
    QString words = tr(QStringLiteral(", rain risk %1 %")).arg(*risk);
    switch (rainTrend(risk, previous)) {
    case RainTrend::Up: words += tr(QStringLiteral(", up from %1 %")).arg(*previous); break;
    case RainTrend::Down: words += tr(QStringLiteral(", down from %1 %")).arg(*previous); break;
    case RainTrend::None:
        if (previous)
            words += tr(QStringLiteral(", unchanged"));
        break;
    }
    return words;
}

} // namespace

QString sessionSpeech(const Translate &tr, const SessionSpeech &s)
{
    // Passing the three strings to one arg() call fills the places in a single pass, so a "%2"
    // inside a session name would not be taken for a place marker.
    const QString head = tr(s.trackTime ? QStringLiteral("%1, %2 %3 track time") : QStringLiteral("%1, %2 %3 your time"))
                                 .arg(s.sessionName, s.day, s.time);
    // The not-available text replaces the whole weather part; temperature, wind and rain risk are
    // not read in this case.
    if (!s.notAvailable.isEmpty())
        return head + QStringLiteral(": ") + s.notAvailable;
    const QString wind = s.lowerCaseWind ? lowerFirst(s.wind) : s.wind;
    return head + QStringLiteral(": ") + spokenQuantity(s.temperature) + QStringLiteral(", ") + wind
           + QLatin1Char(' ') + spokenQuantity(s.windSpeed) + rainRiskWords(tr, s.rainRisk, s.previousRainRisk);
}

QString spokenMillimetres(double mm)
{
    // Rounding comes first because sums of doubles carry tiny errors: 0.1 + 0.2 would otherwise be
    // read out with all its trailing digits instead of as 0.3.
    return shortestDecimal(roundDecimal(mm, 1)) + QStringLiteral(" mm");
}

QString spokenBlockLabel(ForecastMode mode, const QDateTime &start, const QStringList &fullDayNames)
{
    const QString hour = normalTime(start);
    if (mode == ForecastMode::Hour)
        return hour;
    // The remainder maps Qt's Sunday, 7, to the first name in the table. value() gives an empty
    // name if the table is too short.
    return fullDayNames.value(start.date().dayOfWeek() % 7) + QLatin1Char(' ') + hour;
}

// The temperature is converted twice: as a number, for finding the warmest and coldest block, and
// as text, for reading out exactly what is shown.
ChartBlockSpeech blockSpeech(const AppRoot &root, const ForecastPeriod &period, const QString &label)
{
    const QString degree = QStringLiteral("degree");
    return ChartBlockSpeech{label, period.rainMm(),
                            root.unit(degree, period.temperature, {}, true).toDouble(),
                            root.unit(degree, period.temperature).toString()};
}

QString hourChartSpeech(const Translate &tr, const QList<ChartBlockSpeech> &bars,
                        const QList<ChartBlockSpeech> &curve)
{
    QStringList rainy;
    for (const ChartBlockSpeech &b : bars) {
        if (b.rainMm > 0)
            rainy << b.label + QLatin1Char(' ') + spokenMillimetres(b.rainMm);
    }
    QString text = rainy.isEmpty() ? tr(QStringLiteral("No rain expected."))
                                   : tr(QStringLiteral("Rain at %1.")).arg(rainy.join(QStringLiteral(", ")));
    // Needed before the searches below: on an empty list they return the end iterator, which must
    // not be dereferenced.
    if (curve.isEmpty())
        return text;
    // The first of equal temperatures counts: the earlier hour.
    const auto warmest = std::max_element(curve.cbegin(), curve.cend(), [](const auto &a, const auto &b) {
        return a.temperature < b.temperature;
    });
    const auto coldest = std::min_element(curve.cbegin(), curve.cend(), [](const auto &a, const auto &b) {
        return a.temperature < b.temperature;
    });
    return text + QLatin1Char(' ')
           + tr(QStringLiteral("Warmest %1 at %2, coldest %3 at %4."))
                     .arg(warmest->label, spokenQuantity(warmest->temperatureText), coldest->label,
                          spokenQuantity(coldest->temperatureText));
}

QList<DaySpeech> daysOfWeekChart(const QList<ChartBlockSpeech> &blocks)
{
    QList<DaySpeech> days;
    // Run parallel to `days`, one entry for each day, because DaySpeech holds its temperatures as
    // text and text cannot be compared by size.
    QList<double> lows, highs;
    for (const ChartBlockSpeech &b : blocks) {
        // The first block opens a day even without a label, so days.last() below always has an
        // element. Rain starts at 0 here because the same block's amount is added further down.
        if (!b.label.isEmpty() || days.isEmpty()) {
            days.append(DaySpeech{b.label, b.temperatureText, b.temperatureText, 0});
            lows.append(b.temperature);
            highs.append(b.temperature);
        }
        // Taken after the append, which may move the list's elements. Blocks of 12, 21 and 15
        // degrees labelled "Today", "" and "" end up as one day from 12 to 21.
        DaySpeech &day = days.last();
        day.rainMm += b.rainMm;
        if (b.temperature < lows.last()) {
            lows.last() = b.temperature;
            day.lowest = b.temperatureText;
        }
        if (b.temperature > highs.last()) {
            highs.last() = b.temperature;
            day.highest = b.temperatureText;
        }
    }
    return days;
}

QString weekChartSpeech(const Translate &tr, const QList<DaySpeech> &days)
{
    QStringList sentences;
    for (const DaySpeech &d : days) {
        // Compares the shown texts, not the numbers, so two temperatures that look the same on the
        // chart are read as one value and not as a range from a value to itself.
        const QString range = d.lowest == d.highest
                ? spokenQuantity(d.lowest)
                : tr(QStringLiteral("%1 to %2")).arg(spokenQuantity(d.lowest), spokenQuantity(d.highest));
        sentences << (d.rainMm > 0 ? tr(QStringLiteral("%1: %2, rain %3.")).arg(d.label, range, spokenMillimetres(d.rainMm))
                                   : tr(QStringLiteral("%1: %2, dry.")).arg(d.label, range));
    }
    return sentences.join(QLatin1Char(' '));
}

} // namespace brisquel
