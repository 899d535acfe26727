#include "schedule/ui/PanelRules.h"

#include <cmath>

namespace brisquel {

bool isTap(qint64 elapsedMs, const QPointF &moved, const TapLimits &limits)
{
    return elapsedMs <= limits.maxMs && std::abs(moved.x()) <= limits.maxDxPx
        && std::abs(moved.y()) <= limits.maxDyPx;
}

QSizeF trackDrawingSize(const QSizeF &natural)
{
    if (natural.width() <= 0 || natural.height() <= 0)
        return {};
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
    int size = qMax(1, startPx);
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

} // namespace brisquel
