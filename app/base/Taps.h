#pragma once

#include <QElapsedTimer>
#include <QGraphicsObject>
#include <QPointF>

#include <functional>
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

/// A named rectangle that takes touches: a press shade while touched, and on a tap `onTap` with
/// where the touch began and ended (scene coordinates). A scroll that takes the touch over
/// clears the shade.
class TapArea : public QGraphicsObject {
public:
    using Handler = std::function<void(const QPointF &down, const QPointF &up)>;
    TapArea(const QString &name, const QRectF &rect, const TapLimits &limits, Handler onTap,
            QGraphicsItem *parent = nullptr);

    QRectF boundingRect() const override { return m_rect; }
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *) override;
    bool isPressed() const { return m_pressed; }

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *event) override;
    bool sceneEvent(QEvent *event) override;

private:
    void setPressed(bool pressed);

    QRectF m_rect;
    Handler m_onTap;
    TapTracker m_tap;
    QPointF m_down;
    bool m_pressed = false;
};

} // namespace brisquel
