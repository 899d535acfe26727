/*
 * Turns forecast periods and session times into the choices, texts and measures that session
 * forecasts and their charts use, keeping no state between calls. For a session, the hour periods
 * near it are counted to pick a mode, searchSession scores the periods, and dayCheck tells whether
 * the one it returns falls on the session's day; daysUntilForecast and notAvailableText word the
 * other case. For a chart, selectPeriods returns positions in the period list, and the width,
 * colour and label functions then work block by block. Unreadable times arrive as invalid
 * QDateTime values, which the period searches pass over when choosing.
 */
#include "weather/ForecastRules.h"

#include "app/base/Numbers.h"

#include <QUrl>

#include <algorithm>
#include <cmath>

namespace brisquel {

namespace {

constexpr qint64 kHourMs = 3600 * 1000;
constexpr qint64 kDayMs = 24 * kHourMs;
constexpr int kMaxBars = 8;
constexpr int kBarsDroppedPastMax = 6;

constexpr QRgb kBlue = 0x33B5E5;
constexpr QRgb kHourPurple = 0xAA66CC;
constexpr QRgb kWeekPurple = 0x9933CC;
constexpr QRgb kOrange = 0xFF8800;
constexpr QRgb kRed = 0xCC0000;

// Shared by countHourWindow and selectPeriods, so the count that picks the mode and the hours that
// are drawn follow the same limits. For a session at 14:00 the window runs from 09:00 to 23:00.
bool insideHourWindow(const QDateTime &start, const QDateTime &sessionStart)
{
    return start.isValid() && start >= sessionStart.addMSecs(-5 * kHourMs)
        && start <= sessionStart.addMSecs(9 * kHourMs);
}

bool onSessionDay(const PeriodSpan &p, const QDateTime &sessionStart)
{
    if (!p.start.isValid())
        return false;
    const QDate day = sessionStart.date();
    const QDate start = p.start.date();
    if (start.year() != day.year() || start.month() != day.month())
        return false;
    // Testing the end as well takes in a period that runs into the session's day: 11 April 18:00
    // to 12 April 00:00 counts for a session on 12 April.
    return start.day() == day.day() || (p.end.isValid() && p.end.date().day() == day.day());
}

/// Rain colour chain shared by both charts; only the purple differs.
QRgb rainColour(double rainMm, QRgb purple)
{
    // Each limit belongs to the higher band: 2.5 mm is already purple and 14 mm already red.
    if (rainMm < 2.5)
        return kBlue;
    if (rainMm < 10)
        return purple;
    if (rainMm < 14)
        return kOrange;
    return kRed;
}

std::optional<std::pair<int, int>> dayMonthKey(const QDateTime &moment)
{
    if (!moment.isValid())
        return std::nullopt;
    return std::pair{moment.date().day(), moment.date().month()};
}

} // namespace

QString modeName(ForecastMode mode)
{
    return mode == ForecastMode::Hour ? QStringLiteral("hour") : QStringLiteral("day");
}

ForecastMode modeFromName(const QString &name)
{
    return name == QLatin1String("hour") ? ForecastMode::Hour : ForecastMode::Day;
}

int countHourWindow(const QList<PeriodSpan> &hourPeriods, const QDateTime &sessionStart)
{
    return int(std::count_if(hourPeriods.begin(), hourPeriods.end(), [&](const PeriodSpan &p) {
        return insideHourWindow(p.start, sessionStart);
    }));
}

ForecastMode modeForCount(int count)
{
    return count > 1 ? ForecastMode::Hour : ForecastMode::Day;
}

SessionMatch searchSession(const QList<PeriodSpan> &periods, const QDateTime &sessionStart,
                           const QDateTime &sessionEnd)
{
    SessionMatch result;
    for (int i = 0; i < periods.size(); ++i) {
        const PeriodSpan &p = periods[i];
        // Stored before any period is skipped, so after the loop it holds the start of the last
        // period even if that one is unreadable or lies after the session.
        result.lastStart = p.start;
        if (!p.start.isValid() || !p.end.isValid() || p.start >= sessionEnd)
            continue;
        // Positive for every period that gets here, because the start is before the session end.
        // With bestMs still 0, the first such period therefore passes the test below.
        const qint64 startToSessionEnd = p.start.msecsTo(sessionEnd);
        if (startToSessionEnd <= result.bestMs)
            continue;
        if (sessionEnd < p.end) {
            result.bestMs = startToSessionEnd;
            result.match = i;
        } else if (sessionEnd > p.end) {
            // Negative while the period ends before the session starts, which lets a later period
            // replace it. For a session from 14:00 to 16:00 and hourly periods from 12:00, the
            // score goes from -1 h (12:00) to 0 (13:00) to 1 h (14:00); the 15:00 period has 1 h
            // to the session end, does not exceed that score, and the 14:00 one stays.
            result.bestMs = sessionStart.msecsTo(p.end);
            result.match = i;
        }
    }
    return result;
}

bool dayCheck(const QDateTime &sessionStart, const QDateTime &sessionEnd,
              const PeriodSpan &period)
{
    const auto a = dayMonthKey(period.start);
    const auto b = dayMonthKey(period.end);
    for (const auto &session : {dayMonthKey(sessionEnd), dayMonthKey(sessionStart)}) {
        // Two empty optionals compare equal, so without the first test an unreadable session time
        // would match an unreadable period time.
        if (session && (session == a || session == b))
            return true;
    }
    return false;
}

int daysUntilForecast(const QDateTime &sessionStart, const QDateTime &lastPeriodStart)
{
    if (!lastPeriodStart.isValid() || !sessionStart.isValid())
        return 0;
    // A gap of 36 hours is 1.5 days and gives 2. The result is negative when the session starts
    // well before the last period, and notAvailableText treats zero and below as passed.
    return int(roundHalfUp(double(lastPeriodStart.msecsTo(sessionStart)) / double(kDayMs)));
}

// The name and the number are joined outside the translated pieces, so each translation has to
// bring its own blanks, as the English pieces do.
QString notAvailableText(const Translate &tr, const QString &sessionName, int days)
{
    if (days > 0)
        return sessionName + tr(QStringLiteral(" forecast available in ")) + QString::number(days)
            + tr(QStringLiteral(" day(s)"));
    return sessionName + tr(QStringLiteral(" has passed. Forecast not available"));
}

QString noForecastText(const QString &sessionName)
{
    return sessionName + QStringLiteral(" \u2014");
}

QString weatherImagePath(const QString &symbolName)
{
    // Blanks are removed before encoding; afterwards they would be "%20" and no longer found.
    const QString name = QString(symbolName).remove(QLatin1Char(' '));
    return QStringLiteral("img/states/") + QString::fromLatin1(QUrl::toPercentEncoding(name))
        + QStringLiteral(".png");
}

bool periodHasRain(double rainMm, std::optional<double> maxMm)
{
    return rainMm > 0 || (maxMm && *maxMm > 0.2);
}

std::optional<int> rainRiskPercent(const QList<PeriodSpan> &periods, const QList<bool> &rain,
                                   const QDateTime &sessionStart, const QDateTime &sessionEnd)
{
    int covered = 0, wet = 0;
    for (int i = 0; i < periods.size(); ++i) {
        const PeriodSpan &p = periods[i];
        // The interval is half open at both ends of the session: a period that ends exactly when
        // the session starts, or starts exactly when it ends, is not counted.
        if (!p.start.isValid() || !p.end.isValid() || p.start >= sessionEnd || p.end <= sessionStart)
            continue;
        ++covered;
        // value() yields false past the end of the list, so a `rain` list shorter than `periods`
        // counts the remaining periods as dry.
        wet += rain.value(i) ? 1 : 0;
    }
    if (covered == 0)
        return std::nullopt;
    // floor(100 * wet / covered + 0.5) in whole numbers.
    return (200 * wet + covered) / (2 * covered);
}

RainTrend rainTrend(std::optional<int> risk, std::optional<int> previous)
{
    if (!risk || !previous || *risk == *previous)
        return RainTrend::None;
    return *risk > *previous ? RainTrend::Up : RainTrend::Down;
}

QString rainTrendName(RainTrend trend)
{
    switch (trend) {
    case RainTrend::Up:
        return QStringLiteral("up");
    case RainTrend::Down:
        return QStringLiteral("down");
    case RainTrend::None:
        break;
    }
    return QStringLiteral("none");
}

QString rainRiskLabel(const Translate &tr, int risk)
{
    return tr(QStringLiteral("%1%")).arg(risk);
}

QString rainRiskSentence(const Translate &tr, std::optional<int> risk, std::optional<int> previous)
{
    if (!risk)
        return {};
    // Up and Down are returned only when both values are present, so those two cases may
    // dereference `previous`. None also stands for a missing previous value, which is why it is
    // tested again after the switch.
    switch (rainTrend(risk, previous)) {
    case RainTrend::Up:
        return tr(QStringLiteral("Rain risk %1%, up from %2% at the previous forecast")).arg(*risk).arg(*previous);
    case RainTrend::Down:
        return tr(QStringLiteral("Rain risk %1%, down from %2% at the previous forecast")).arg(*risk).arg(*previous);
    case RainTrend::None:
        break;
    }
    if (previous)
        return tr(QStringLiteral("Rain risk %1%, unchanged since the previous forecast")).arg(*risk);
    return tr(QStringLiteral("Rain risk %1%")).arg(*risk);
}

ChartSelection selectPeriods(const QList<PeriodSpan> &periods, const QDateTime &sessionStart,
                             ForecastMode mode)
{
    ChartSelection selection;
    for (int i = 0; i < periods.size(); ++i) {
        const bool selected = mode == ForecastMode::Hour
            ? insideHourWindow(periods[i].start, sessionStart)
            : onSessionDay(periods[i], sessionStart);
        if (selected)
            selection.curve.append(i);
    }
    selection.bars = selection.curve;
    // resize() cuts from the end, so the earliest periods stay as bars: 8 selected periods give 8
    // bars, 9 give 3 and 14 give 8.
    if (selection.bars.size() > kMaxBars)
        selection.bars.resize(selection.bars.size() - kBarsDroppedPastMax);
    return selection;
}

double hourBlockWidth(int chartWidth, int bars)
{
    // A chart 263 wide with 8 bars gives blocks of 240 / 8 = 30 units, which blockShowsUnits still
    // counts as too narrow. Zero bars give 0 instead of a division by zero.
    return bars > 0 ? double(chartWidth - 23) / bars : 0;
}

bool blockShowsUnits(double blockWidth)
{
    return blockWidth > 30;
}

double barHeight(double mm, double fullScaleMm, double height)
{
    // `fullScaleMm` must not be zero and `height` must not be negative, since std::clamp needs its
    // lower limit to be no greater than its upper one. With 20 mm filling 165 units, 5 mm gives
    // 41.25.
    return std::clamp(mm * height / fullScaleMm, 0.0, height);
}

QRgb hourRainColour(double rainMm)
{
    return rainColour(rainMm, kHourPurple);
}

QRgb hourMaxColour(double rainMm, double maxMm)
{
    if (maxMm < 2)
        return kBlue;
    // Rain of 3 mm with a maximum of 20 mm stops here as purple; orange and red need at least 10
    // mm of rain.
    if (rainMm < 10)
        return kHourPurple;
    if (maxMm < 14)
        return kOrange;
    return kRed;
}

QRgb weekBarColour(double rainMm)
{
    return rainColour(rainMm, kWeekPurple);
}

QString hourLabel(const QDateTime &start, double blockWidth)
{
    if (!start.isValid())
        return {};
    return QString::number(start.time().hour())
        + (blockShowsUnits(blockWidth) ? QStringLiteral(":00") : QString());
}

QString hourAmountLabel(const QString &rainText, double blockWidth)
{
    return rainText + (blockShowsUnits(blockWidth) ? QStringLiteral("mm") : QString());
}

QString weekdayName(const QDateTime &moment, const QStringList &sundayFirstNames)
{
    if (!moment.isValid())
        return {};
    // Qt numbers Monday to Sunday as 1 to 7, so the remainder moves Sunday to 0 and leaves the
    // other days at 1 to 6. A table that is too short gives an empty name.
    const int index = moment.date().dayOfWeek() % 7;
    return index < sundayFirstNames.size() ? sundayFirstNames[index] : QString();
}

QString weekAmountLabel(const QString &rainText)
{
    return rainText + QStringLiteral("\n mm");
}

QString weekHourLabel(const QDateTime &start)
{
    return start.isValid() ? QString::number(start.time().hour()) + QStringLiteral(":00")
                           : QString();
}

QString weekDayLabel(int index, const QDateTime &start, const QStringList &fullDayNames,
                     const QString &today)
{
    // Tested before the start time, so the first block is labelled even when its start is
    // unreadable.
    if (index == 0)
        return today;
    if (!start.isValid())
        return {};
    return weekdayName(start, fullDayNames) + QLatin1Char(' ')
        + QString::number(start.date().day()) + QLatin1Char('-')
        + QString::number(start.date().month());
}

double weekStripWidth(int periods, std::optional<int> lastDayLabelIndex)
{
    const double blocks = periods * kWeekBlockWidth;
    if (!lastDayLabelIndex)
        return blocks;
    // With 10 periods the blocks take 350 units; a last label at index 8 reaches 280 + 100 = 380
    // and widens the strip, one at index 7 ends at 345 and does not.
    return std::max(blocks, *lastDayLabelIndex * kWeekBlockWidth + kWeekDayLabelWidth);
}

QPointF clearingShift(const QRectF &label, const QList<QRectF> &obstacles, const QRectF &bounds)
{
    const auto clear = [&](const QPointF &shift) {
        const QRectF moved = label.translated(shift);
        if (!bounds.contains(moved))
            return false;
        // QRectF::intersects is false for rectangles that merely share an edge, so a label moved
        // flush against an obstacle counts as clear.
        return std::none_of(obstacles.begin(), obstacles.end(),
                            [&](const QRectF &o) { return o.intersects(moved); });
    };
    if (clear(QPointF(0, 0)))
        return {};
    QList<QPointF> shifts;
    for (const QRectF &o : obstacles) {
        // Four candidates for each obstacle: flush to its left, right, top and bottom. Each is
        // later tested against all obstacles, since leaving one may run into another.
        shifts << QPointF(o.left() - label.right(), 0) << QPointF(o.right() - label.left(), 0)
               << QPointF(0, o.top() - label.bottom()) << QPointF(0, o.bottom() - label.top());
    }
    // One coordinate of each shift is zero, so the Manhattan length is the distance moved. The
    // stable sort settles ties by obstacle order and then left, right, up, down, which keeps the
    // result repeatable.
    std::stable_sort(shifts.begin(), shifts.end(), [](const QPointF &a, const QPointF &b) {
        return a.manhattanLength() < b.manhattanLength();
    });
    for (const QPointF &shift : shifts) {
        if (clear(shift))
            return shift;
    }
    return {};
}

bool opensNewDay(std::optional<int> previousDay, const QDateTime &start)
{
    return !previousDay || *previousDay != start.date().day();
}

} // namespace brisquel
