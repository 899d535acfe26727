#pragma once

#include "app/base/Taps.h"

#include <QColor>
#include <QDateTime>
#include <QPointF>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <functional>
#include <limits>

namespace brisquel {

class AppRoot;
class RaceData;
struct RaceWeekend;

/// Calendar tiles: 300 ms, 30 px vertically.
inline constexpr TapLimits kCalendarTileTap{300, std::numeric_limits<qreal>::infinity(), 30};
/// The home panel's information block: 200 ms, 15 px horizontally, 5 px vertically.
inline constexpr TapLimits kInfoBlockTap{200, 15, 5};
/// The calendar buttons of the home panel and the track info: as the header buttons, 300 ms, and
/// 15 px on both axes inside their scrolling panels.
inline constexpr TapLimits kCalendarButtonTap{300, 15, 15};

/// Shown size of a track drawing of `natural` pixels, proportions kept: 205 px wide when it is
/// more than 1.3 times as wide as high, else 160 px high. 0 x 0 for an empty picture.
QSizeF trackDrawingSize(const QSizeF &natural);
/// Top of the shown track drawing in the information block: centred on the 216 px drawing area
/// that starts 59 px down.
qreal trackDrawingY(qreal shownHeightPx);

/// The largest pixel size from `startPx` down (1 at least) at which `widthAt(size)` is at most
/// `maxWidthPx`, measuring as few sizes as it can (`widthAt` is taken to grow with the size).
int shrinkToFit(int startPx, qreal maxWidthPx, const std::function<qreal(int pixelSize)> &widthAt);

/// The two colours of a calendar tile's gradient bands: Holo blue for ordinary weekends, Holo
/// orange for the next one. `dark` is the outer end (opacity 0.3), `light` the inner (0.4).
struct TileColours {
    QColor dark;
    QColor light;
};
TileColours calendarTileColours(bool nextRace);
/// The calendar's highlighted race index: the first weekend in document order whose end lies
/// strictly after `today`; 0 when none does (after the season, or an empty file).
int calendarHighlightIndex(const RaceData &data, const QDateTime &today);

/// The information block's texts of a weekend, times after the track-time conversion with the
/// weekend's offset. Session order everywhere: FP1, FP2, FP3, FP4, Q1, Q2, WUP, RAC.
struct WeekendTexts {
    QString gpNo;
    QString trackName;      ///< circuit, upper case
    QString countryName;    ///< gpname, upper case
    QString practiceDate;   ///< day label (short weekday) of the first practice
    QString practice2Date;  ///< of the second practice when first practice has its own date, else empty
    QString qualifyDate;
    QString raceDate;
    QStringList times;      ///< "HH:MM" of the eight sessions
    QList<QDateTime> shown; ///< the eight converted moments
};
WeekendTexts weekendTexts(const AppRoot &root, const RaceWeekend &weekend);

} // namespace brisquel
