#include "platform/ScrollViewport.h"

#include <QEasingCurve>
#include <QElapsedTimer>
#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QVariantAnimation>

#include <cmath>

namespace brisquel {

namespace {

/// Pointer travel (pixels) along the axis before a press becomes a drag; below it the press
/// stays a tap for the content's items.
constexpr qreal kDragThresholdPx = 10;
/// Duration of the kinetic run after a flick; with a quadratic ease-out the run starts at the
/// flick's speed and covers speed × duration / 2.
constexpr int kKineticMs = 1000;
/// Slowest flick (pixels per millisecond) that still starts a kinetic run.
constexpr qreal kMinFlickPxPerMs = 0.1;
/// A pause this long (milliseconds) before the release cancels the flick.
constexpr qint64 kFlickPauseMs = 100;
/// The item data key under which a tap target keeps its drift limits (a QSizeF).
constexpr int kTapDriftKey = 0x5444;

} // namespace

struct ScrollViewport::Drag {
    bool pressed = false;   ///< a press is being followed
    bool dragging = false;  ///< the press became a drag of this viewport
    QPointF pressScenePos;
    qreal pressPosition = 0;
    QElapsedTimer clock;
    qint64 lastSampleMs = 0;
    qreal lastAxis = 0;
    qreal velocity = 0;     ///< scroll position units per millisecond

    static qreal along(const ScrollViewport &v, const QPointF &p)
    {
        return v.m_direction == Direction::Vertical ? p.y() : p.x();
    }
    static qreal across(const ScrollViewport &v, const QPointF &p)
    {
        return v.m_direction == Direction::Vertical ? p.x() : p.y();
    }
    /// Moves the content to a clamped position (no signal).
    static void apply(ScrollViewport &v, qreal position);
    void beginPress(ScrollViewport &v, const QPointF &scenePos);
    /// Follows the pointer; true while the press is (now) a drag of this viewport.
    bool followMove(ScrollViewport &v, const QPointF &scenePos);
    /// The drift along the axis that the touched item still counts as its own.
    static qreal dragThreshold(const ScrollViewport &v);
};

ScrollViewport::ScrollViewport(Direction direction, const QSizeF &frame, QGraphicsItem *parent)
    : QGraphicsObject(parent), m_direction(direction), m_frame(frame), m_drag(new Drag)
{
    setFlag(ItemClipsChildrenToShape, true);
    // Sees every mouse event of the content first, so a drag can be taken over from the item
    // under the finger while a press that does not move still reaches that item as a tap.
    setFiltersChildEvents(true);
    m_kinetic = new QVariantAnimation(this);
    m_kinetic->setEasingCurve(QEasingCurve::OutQuad);
    connect(m_kinetic, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        Drag::apply(*this, value.toReal());
        emit scrollChanged(m_position);
    });
    connect(m_kinetic, &QVariantAnimation::finished, this, &ScrollViewport::scrollEnded);
}

ScrollViewport::~ScrollViewport()
{
    delete m_drag;
}

void ScrollViewport::setContent(QGraphicsItem *content)
{
    if (content == m_content)
        return;
    clearContent();
    m_content = content;
    if (m_content) {
        m_content->setParentItem(this);
        m_content->setPos(0, 0);
    }
    m_position = 0;
    refresh();
}

void ScrollViewport::clearContent()
{
    m_kinetic->stop();
    delete m_content;
    m_content = nullptr;
    m_position = 0;
    m_contentExtent = 0;
}

void ScrollViewport::setFrameSize(const QSizeF &frame)
{
    prepareGeometryChange();
    m_frame = frame;
    Drag::apply(*this, m_position);
}

void ScrollViewport::setClipping(bool on)
{
    setFlag(ItemClipsChildrenToShape, on);
}

void ScrollViewport::refresh()
{
    m_contentExtent = 0;
    if (m_content) {
        const QRectF bounds = m_content->boundingRect() | m_content->childrenBoundingRect();
        m_contentExtent = qMax<qreal>(0, Drag::along(*this, bounds.bottomRight()));
    }
    Drag::apply(*this, m_position);
}

qreal ScrollViewport::maxScroll() const
{
    return qMax<qreal>(0, m_contentExtent - Drag::along(*this, QPointF(m_frame.width(), m_frame.height())));
}

void ScrollViewport::scrollTo(qreal position)
{
    m_kinetic->stop();
    Drag::apply(*this, position);
    emit scrollChanged(m_position);
}

bool ScrollViewport::isScrolling() const
{
    return m_drag->dragging || m_kinetic->state() == QAbstractAnimation::Running;
}

void ScrollViewport::keepTapsWithin(QGraphicsItem *target, const QSizeF &maxDrift)
{
    target->setData(kTapDriftKey, maxDrift);
}

QRectF ScrollViewport::boundingRect() const
{
    return QRectF(QPointF(0, 0), m_frame);
}

void ScrollViewport::Drag::apply(ScrollViewport &v, qreal position)
{
    v.m_position = qBound<qreal>(0, position, v.maxScroll());
    if (v.m_content) {
        v.m_content->setPos(v.m_direction == Direction::Vertical ? QPointF(0, -v.m_position)
                                                                 : QPointF(-v.m_position, 0));
    }
}

bool ScrollViewport::sceneEventFilter(QGraphicsItem *watched, QEvent *event)
{
    // A nested viewport that has taken the drag keeps it: its own moves are not ours.
    auto *nested = dynamic_cast<ScrollViewport *>(watched);
    if (nested && nested != this && nested->m_drag->dragging) {
        m_drag->pressed = false;
        return false;
    }
    switch (event->type()) {
    case QEvent::GraphicsSceneMousePress:
        m_drag->beginPress(*this, static_cast<QGraphicsSceneMouseEvent *>(event)->scenePos());
        return false;
    case QEvent::GraphicsSceneMouseMove:
        if (!m_drag->dragging
            && m_drag->followMove(*this, static_cast<QGraphicsSceneMouseEvent *>(event)->scenePos())) {
            grabMouse();
            return true;
        }
        return false;
    case QEvent::GraphicsSceneMouseRelease:
        if (!m_drag->dragging)
            m_drag->pressed = false;
        return false;
    default:
        return false;
    }
}

void ScrollViewport::mousePressEvent(QGraphicsSceneMouseEvent *event)
{
    m_drag->beginPress(*this, event->scenePos());
    event->accept();
}

void ScrollViewport::mouseMoveEvent(QGraphicsSceneMouseEvent *event)
{
    m_drag->followMove(*this, event->scenePos());
}

void ScrollViewport::mouseReleaseEvent(QGraphicsSceneMouseEvent *event)
{
    m_drag->followMove(*this, event->scenePos());
    const bool wasDragging = m_drag->dragging;
    m_drag->pressed = false;
    m_drag->dragging = false;
    if (scene() && scene()->mouseGrabberItem() == this)
        ungrabMouse();
    if (!wasDragging)
        return;
    if (m_drag->clock.elapsed() - m_drag->lastSampleMs > kFlickPauseMs
        || std::abs(m_drag->velocity) < kMinFlickPxPerMs) {
        emit scrollEnded();
        return;
    }
    const qreal target = qBound<qreal>(0, m_position + m_drag->velocity * kKineticMs / 2,
                                       maxScroll());
    m_kinetic->setStartValue(m_position);
    m_kinetic->setEndValue(target);
    m_kinetic->setDuration(kKineticMs);
    m_kinetic->start();
}

void ScrollViewport::Drag::beginPress(ScrollViewport &v, const QPointF &scenePos)
{
    if (v.m_kinetic->state() == QAbstractAnimation::Running) {
        v.m_kinetic->stop();
        emit v.scrollEnded();
    }
    pressed = true;
    dragging = false;
    pressScenePos = scenePos;
    pressPosition = v.m_position;
    velocity = 0;
    clock.start();
    lastSampleMs = 0;
    lastAxis = along(v, scenePos);
}

qreal ScrollViewport::Drag::dragThreshold(const ScrollViewport &v)
{
    // The item that took the press, or one of its ancestors inside this viewport, may keep a
    // longer drift as a tap.
    const QGraphicsItem *item = v.scene() ? v.scene()->mouseGrabberItem() : nullptr;
    for (; item && item != &v; item = item->parentItem()) {
        const QVariant drift = item->data(kTapDriftKey);
        if (drift.isValid()) {
            const qreal limit = along(v, QPointF(drift.toSizeF().width(), drift.toSizeF().height()));
            return qMax(kDragThresholdPx, limit);
        }
    }
    return kDragThresholdPx;
}

bool ScrollViewport::Drag::followMove(ScrollViewport &v, const QPointF &scenePos)
{
    if (!pressed)
        return false;
    const QPointF moved = scenePos - pressScenePos;
    const qreal alongPx = std::abs(along(v, moved));
    const qreal acrossPx = std::abs(across(v, moved));
    if (!dragging) {
        if (acrossPx > kDragThresholdPx && acrossPx >= alongPx) {
            // A drag across the axis belongs to someone else (an outer viewport, a swipe).
            pressed = false;
            return false;
        }
        if (alongPx <= dragThreshold(v))
            return false;
        dragging = true;
        emit v.scrollStarted();
    }
    const qint64 nowMs = clock.elapsed();
    const qreal axis = along(v, scenePos);
    // Only a move that moves is a sample: a pointer held still, and the release where it rests,
    // leave the pause before the release to run on.
    if (nowMs > lastSampleMs && axis != lastAxis) {
        const qreal speed = -(axis - lastAxis) / qreal(nowMs - lastSampleMs);
        velocity = 0.8 * speed + 0.2 * velocity;
        lastSampleMs = nowMs;
        lastAxis = axis;
    }
    apply(v, pressPosition - along(v, moved));
    emit v.scrollChanged(v.m_position);
    return true;
}

} // namespace brisquel
