#include "app/base/Taps.h"

#include "platform/ScrollViewport.h"

#include <QGraphicsSceneMouseEvent>

#include <cmath>

namespace brisquel {

bool isTap(qint64 elapsedMs, const QPointF &moved, const TapLimits &limits)
{
    return elapsedMs <= limits.maxMs && std::abs(moved.x()) <= limits.maxDxPx
        && std::abs(moved.y()) <= limits.maxDyPx;
}

TapTracker::TapTracker(const TapLimits &limits, QGraphicsItem *target) : m_limits(limits)
{
    ScrollViewport::keepTapsWithin(target, QSizeF(limits.maxDxPx, limits.maxDyPx));
}

void TapTracker::press(const QPointF &scenePos)
{
    m_down.start();
    m_downPos = scenePos;
}

bool TapTracker::release(const QPointF &scenePos)
{
    const bool tap = m_down.isValid() && isTap(m_down.elapsed(), scenePos - m_downPos, m_limits);
    m_down.invalidate();
    return tap;
}

void TapSurface::mousePressEvent(QGraphicsSceneMouseEvent *event)
{
    m_tap.press(event->scenePos());
    event->accept();
}

void TapSurface::mouseReleaseEvent(QGraphicsSceneMouseEvent *event)
{
    if (m_tap.release(event->scenePos()))
        tapped();
}

} // namespace brisquel
