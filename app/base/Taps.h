#pragma once

#include <QElapsedTimer>
#include <QGraphicsObject>
#include <QPointF>

#include <limits>

class QGraphicsItem;

namespace brisquel {

/// How long (milliseconds) and how far (pixels, per axis) a touch may last and drift between
/// touch-down and touch-up to count as a tap. There are no long presses.
struct TapLimits {
    qint64 maxMs;
    qreal maxDxPx = std::numeric_limits<qreal>::infinity();
    qreal maxDyPx = std::numeric_limits<qreal>::infinity();
};

/// Whether a touch that lasted `elapsedMs` and ended `moved` pixels from where it began is a tap.
bool isTap(qint64 elapsedMs, const QPointF &moved, const TapLimits &limits);

/// Follows one touch of an item from touch-down to touch-up and tells whether it was a tap.
class TapTracker {
public:
    explicit TapTracker(const TapLimits &limits) : m_limits(limits) {}
    /// Tracks the taps of `target`, which keeps a touch that drifts within the limits from the
    /// scroll viewports around it.
    TapTracker(const TapLimits &limits, QGraphicsItem *target);
    void press(const QPointF &scenePos);
    /// Whether the touch-up completes a tap; forgets the touch-down either way.
    bool release(const QPointF &scenePos);

private:
    TapLimits m_limits;
    QElapsedTimer m_down;
    QPointF m_downPos;
};

/// A drawn item that reacts to taps: it takes every touch-down and calls tapped() on a touch-up
/// within its limits.
class TapSurface : public QGraphicsObject {
public:
    explicit TapSurface(const TapLimits &limits, QGraphicsItem *parent = nullptr)
        : QGraphicsObject(parent), m_tap(limits, this) {}

protected:
    virtual void tapped() = 0;
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *event) override;

private:
    TapTracker m_tap;
};

} // namespace brisquel
