#pragma once

#include "app/base/Taps.h"

#include <QColor>
#include <QDateTime>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace brisquel {

/// A period's start and end in the user's display zone (invalid where the document's text does
/// not parse).
struct PeriodSpan {
    QDateTime start;
    QDateTime end;
};

/// Which document a session forecast and its chart draw from.
enum class ForecastMode { Hour, Day };
QString modeName(ForecastMode mode);                 ///< "hour" / "day"
ForecastMode modeFromName(const QString &name);      ///< "hour" -> Hour, anything else Day

// --- Session forecast -------------------------------------------------------------------------

/// Hour-document periods starting inside [sessionStart - 5 h, sessionStart + 9 h], ends included.
int countHourWindow(const QList<PeriodSpan> &hourPeriods, const QDateTime &sessionStart);
/// More than one period near the session: the hour document; otherwise the day document.
ForecastMode modeForCount(int count);

/// Outcome of the period search for one session.
struct SessionMatch {
    int match = 0;                       ///< position of the chosen period (0 when none scored)
    qint64 bestMs = 0;                   ///< running score in milliseconds
    std::optional<QDateTime> lastStart;  ///< start of the document's last period; none when empty
};

/// The scored search over every period. The score stored is the part of the period inside the
/// session while the test compares the time from the period's start to the session end, so a
/// period ending exactly at the session end is never chosen.
SessionMatch searchSession(const QList<PeriodSpan> &periods, const QDateTime &sessionStart,
                           const QDateTime &sessionEnd);

/// Whether the chosen period lies on the session's day: the day and month (no year) of the
/// session end or start equals that of the period's start or end. Unreadable times never match.
bool dayCheck(const QDateTime &sessionStart, const QDateTime &sessionEnd,
              const PeriodSpan &period);

/// Whole days (rounded half up) from the last period start to the session start; 0 when the
/// last start is unreadable.
int daysUntilForecast(const QDateTime &sessionStart, const QDateTime &lastPeriodStart);

using Translate = std::function<QString(const QString &english)>;

/// "<name> forecast available in <days> day(s)" for days > 0, else "<name> has passed. Forecast
/// not available", each piece translated.
QString notAvailableText(const Translate &tr, const QString &sessionName, int days);
/// What a session shows when its document has no periods at all: no days can be counted, so
/// nothing but the session name and a dash.
QString noForecastText(const QString &sessionName);

/// Path of a weather image under the data server's base: "img/states/" + the symbol name
/// without blanks + ".png". The name comes from the forecast document, so it is kept to one
/// path segment (percent-encoded) and cannot point elsewhere on the server.
QString weatherImagePath(const QString &symbolName);

/// The tap limits of the session views: at most 300 ms and at most 30 px on either axis
/// between touch-down and touch-up.
inline constexpr TapLimits kSessionTap{300, 30, 30};

// --- Rain risk --------------------------------------------------------------------------------

/// Rain in a period: its precipitation above 0 mm, or its maximum, when given, above 0.2 mm.
bool periodHasRain(double rainMm, std::optional<double> maxMm);

/// The rain risk of a session in whole percent: the share of the periods overlapping
/// [sessionStart, sessionEnd) whose `rain` flag is set, rounded half up (1 of 8 is 13%). None
/// when no period overlaps; periods with unreadable times never do.
std::optional<int> rainRiskPercent(const QList<PeriodSpan> &periods, const QList<bool> &rain,
                                   const QDateTime &sessionStart, const QDateTime &sessionEnd);

/// How a session's rain risk moved since the previous fetch.
enum class RainTrend { None, Up, Down };
/// Up or down against the previous risk; none when they are equal or either is missing.
RainTrend rainTrend(std::optional<int> risk, std::optional<int> previous);
QString rainTrendName(RainTrend trend);   ///< "up", "down", "none"

/// The risk as the session cell shows it beside its arrow: "40%".
QString rainRiskLabel(const Translate &tr, int risk);
/// What the enlarged view says: "Rain risk 40%" without a previous value, else with ", up from
/// 20% at the previous forecast", ", down from ..." or ", unchanged since the previous
/// forecast"; empty without a risk.
QString rainRiskSentence(const Translate &tr, std::optional<int> risk, std::optional<int> previous);

// --- Hourly chart -----------------------------------------------------------------------------

/// The periods an hourly chart draws: every selected one on the curve, the first ones as bars.
struct ChartSelection {
    QList<int> curve;   ///< positions in the document, in order
    QList<int> bars;
};

/// Hour mode: starts inside [sessionStart - 5 h, sessionStart + 9 h]. Day mode: the start in the
/// session's month and year, and the start's or end's day of month equals the session's. Past
/// eight bars, the last six are dropped (the curve keeps them).
ChartSelection selectPeriods(const QList<PeriodSpan> &periods, const QDateTime &sessionStart,
                             ForecastMode mode);

/// Width of one block in units: (chart width - 23) / bars.
double hourBlockWidth(int chartWidth, int bars);
/// Labels carry their units only in blocks wider than 30 units.
bool blockShowsUnits(double blockWidth);

/// Bar height in units for an amount in mm, where `fullScaleMm` fills `height`; capped at height.
double barHeight(double mm, double fullScaleMm, double height);

/// Rain bar of the hourly chart, from the rain alone.
QRgb hourRainColour(double rainMm);
/// Maximum-rain bar of the hourly chart: max < 2 blue, then rain < 10 purple, then max < 14
/// orange, otherwise red (the rain is tested before the maximum).
QRgb hourMaxColour(double rainMm, double maxMm);
/// Both bars of the week chart, from the rain alone.
QRgb weekBarColour(double rainMm);

/// Hour of a start without leading zero, with ":00" in blocks wider than 30 ("9:00" or "9").
QString hourLabel(const QDateTime &start, double blockWidth);
/// The amount as the document writes it, with "mm" in blocks wider than 30.
QString hourAmountLabel(const QString &rainText, double blockWidth);
/// Short (or full) weekday name of a moment from a Sunday-first table.
QString weekdayName(const QDateTime &moment, const QStringList &sundayFirstNames);

// --- Week chart -------------------------------------------------------------------------------

inline constexpr double kWeekBlockWidth = 35;   ///< units per period
inline constexpr double kWeekGauge = 165;       ///< gauge height G in units
inline constexpr double kWeekFullScaleMm = 20;  ///< rain that fills G
inline constexpr double kWeekDayLabelWidth = 100;

QString weekAmountLabel(const QString &rainText);    ///< "<amount>\n mm"
QString weekHourLabel(const QDateTime &start);       ///< "0:00", "6:00", ...
/// Day label above block `index`: `today` for the first block, else "<full day name> <day>-<month>".
QString weekDayLabel(int index, const QDateTime &start, const QStringList &fullDayNames,
                     const QString &today);
/// Width of the week strip's bar layer in units: every block, or further when the last day
/// label (100 wide) starts within the last two blocks.
double weekStripWidth(int periods, std::optional<int> lastDayLabelIndex);

/// The shortest move along one axis that takes `label` clear of every rectangle of `obstacles`
/// while it stays within `bounds`: (0, 0) when it is clear already, and also when no such move
/// exists (the label then keeps its place).
QPointF clearingShift(const QRectF &label, const QList<QRectF> &obstacles, const QRectF &bounds);

/// Whether a block opens a new day: its day of month differs from the previous block's (the
/// first block always does).
bool opensNewDay(std::optional<int> previousDay, const QDateTime &start);

} // namespace brisquel
