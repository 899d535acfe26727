#include "schedule/ui/PanelRules.h"

#include "app/base/AppRoot.h"
#include "schedule/EventTimes.h"
#include "schedule/NextRace.h"
#include "schedule/RaceData.h"

#include <cmath>

namespace brisquel {

QSizeF trackDrawingSize(const QSizeF &natural)
{
    if (natural.width() <= 0 || natural.height() <= 0)
        return {0, 0};
    const qreal ratio = natural.width() / natural.height();
    if (ratio > 1.3)
        return {205, 205 / ratio};
    return {160 * ratio, 160};
}

qreal trackDrawingY(qreal shownHeightPx)
{
    return (216 - shownHeightPx) / 2 + 59;
}

int shrinkToFit(int startPx, qreal maxWidthPx, const std::function<qreal(int pixelSize)> &widthAt)
{
    const int start = qMax(1, startPx);
    const qreal width = widthAt(start);
    if (start == 1 || width <= maxWidthPx)
        return start;
    // A text's width grows about in proportion to its size: start from the proportional guess
    // and correct it in single steps, which measures two or three sizes instead of every one.
    int size = qBound(1, int(start * maxWidthPx / width), start - 1);
    while (size + 1 < start && widthAt(size + 1) <= maxWidthPx)
        ++size;
    while (size > 1 && widthAt(size) > maxWidthPx)
        --size;
    return size;
}

TileColours calendarTileColours(bool nextRace)
{
    if (nextRace)
        return {QColor(255, 136, 0), QColor(255, 187, 51)};
    return {QColor(0, 153, 204), QColor(51, 181, 229)};
}

int calendarHighlightIndex(const RaceData &data, const QDateTime &today)
{
    // The shared search lets the last weekend stand in after the season; the calendar then
    // highlights the first tile instead.
    const int next = findNextRace(data, today);
    if (next < 0 || !(today < parseSeasonMoment(data.weekend(next).dateEnd)))
        return 0;
    return next;
}

WeekendTexts weekendTexts(const AppRoot &root, const RaceWeekend &weekend)
{
    WeekendTexts texts;
    texts.gpNo = weekend.gpno;
    texts.trackName = weekend.circuit.toUpper();
    texts.countryName = weekend.gpname.toUpper();
    for (Session s : {Session::FP1, Session::FP2, Session::FP3, Session::FP4, Session::Q1,
                      Session::Q2, Session::WUP, Session::RAC}) {
        const QDateTime shown = root.unit(QStringLiteral("timeZoneT"),
                                          weekend.sessionWallClock(s), weekend.offsetMinutes())
                                    .toDateTime();
        texts.shown.append(shown);
        texts.times.append(normalTime(shown));
    }
    const auto label = [&](Session s) {
        return dayLabel(texts.shown.at(int(s)), root.dayNames(), root.monthNamesFull());
    };
    texts.practiceDate = label(Session::FP1);
    if (weekend.hasAltFirstPractice())
        texts.practice2Date = label(Session::FP2);
    texts.qualifyDate = label(Session::Q1);
    texts.raceDate = label(Session::RAC);
    return texts;
}

} // namespace brisquel
