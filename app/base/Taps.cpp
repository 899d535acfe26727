/*
 * Tells taps from longer or wider touches and passes them on. TapTracker notes the time and place
 * of a press and has isTap() judge the release against its limits. TapSurface and TapArea feed it
 * their mouse events in scene coordinates; the first calls tapped(), the second its handler, and
 * TapArea also keeps a press shade.
 */
#include "app/base/Taps.h"

#include "platform/TouchControl.h"

#include "platform/ScrollViewport.h"

#include <QGraphicsSceneMouseEvent>
#include <QPainter>

#include <cmath>

namespace brisquel {

bool isTap(qint64 elapsedMs, const QPointF &moved, const TapLimits &limits)
{
    // Both limits are inclusive, and an axis left at its infinite default accepts any drift.
    return elapsedMs <= limits.maxMs && std::abs(moved.x()) <= limits.maxDxPx
        && std::abs(moved.y()) <= limits.maxDyPx;
}

TapTracker::TapTracker(const TapLimits &limits, QGraphicsItem *target) : m_limits(limits)
{
    ScrollViewport::keepTapsWithin(target, QSizeF(limits.maxDxPx, limits.maxDyPx));
    markTouchControl(target);
}

void TapTracker::press(const QPointF &scenePos)
{
    m_down.start();
    m_downPos = scenePos;
}

bool TapTracker::release(const QPointF &scenePos)
{
    // Without a press the timer is invalid and the release is no tap. Invalidating it afterwards
    // means one press can complete one tap at most.
    const bool tap = m_down.isValid() && isTap(m_down.elapsed(), scenePos - m_downPos, m_limits);
    m_down.invalidate();
    return tap;
}

void TapSurface::mousePressEvent(QGraphicsSceneMouseEvent *event)
{
    m_tap.press(event->scenePos());
    // Accepting the press makes the item the mouse grabber, which brings the release here.
    event->accept();
}

void TapSurface::mouseReleaseEvent(QGraphicsSceneMouseEvent *event)
{
    if (m_tap.release(event->scenePos()))
        tapped();
}

TapArea::TapArea(const QString &name, const QRectF &rect, const TapLimits &limits, Handler onTap,
                 QGraphicsItem *parent)
    : QGraphicsObject(parent), m_rect(rect), m_onTap(std::move(onTap)), m_tap(limits, this)
{
    setObjectName(name);
}

void TapArea::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    if (m_pressed)
        painter->fillRect(m_rect, QColor(255, 255, 255, 51)); // Holo's pressed highlight on dark
}

void TapArea::mousePressEvent(QGraphicsSceneMouseEvent *event)
{
    m_down = event->scenePos();
    m_tap.press(m_down);
    setPressed(true);
    event->accept();
}

void TapArea::mouseReleaseEvent(QGraphicsSceneMouseEvent *event)
{
    // The shade is cleared whether or not the touch was a tap, and before the handler runs. The
    // handler must not be empty, as calling an empty std::function throws.
    setPressed(false);
    if (m_tap.release(event->scenePos()))
        m_onTap(m_down, event->scenePos());
}

bool TapArea::sceneEvent(QEvent *event)
{
    if (event->type() == QEvent::UngrabMouse) // a scroll took the touch over: no release comes
        setPressed(false);
    // The event still goes to the base class, which dispatches the mouse handlers above.
    return QGraphicsObject::sceneEvent(event);
}

void TapArea::setPressed(bool pressed)
{
    m_pressed = pressed;
    update();
}

} // namespace brisquel
