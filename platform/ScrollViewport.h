#pragma once

#include <QGraphicsObject>
#include <QPointF>
#include <QSizeF>

class QVariantAnimation;

namespace brisquel {

/// A scroll viewport: a clipping frame whose content is dragged by touch along one axis, with
/// kinetic scrolling after a flick. Reports scroll start, change and end.
class ScrollViewport : public QGraphicsObject {
    Q_OBJECT
public:
    enum class Direction { Vertical, Horizontal };

    ScrollViewport(Direction direction, const QSizeF &frame, QGraphicsItem *parent = nullptr);
    ~ScrollViewport() override;

    /// The viewport takes ownership of the content and places it at the frame's origin.
    void setContent(QGraphicsItem *content);
    Direction direction() const { return m_direction; }
    QGraphicsItem *content() const { return m_content; }
    /// Removes and deletes the content.
    void clearContent();

    void setFrameSize(const QSizeF &frame);
    QSizeF frameSize() const { return m_frame; }
    /// Whether the frame clips horizontally / vertically (a viewport that never clips sideways
    /// simply has a very wide frame).
    void setClipping(bool on);

    /// Measures the content's bounds again (after it changed size).
    void refresh();
    /// How far the content has moved from its rest position along the axis (0 at rest).
    qreal scrollPosition() const { return m_position; }
    qreal maxScroll() const;
    /// Content extent along the axis, as last measured.
    qreal contentExtent() const { return m_contentExtent; }
    void scrollTo(qreal position);   ///< clamped; emits scrollChanged
    bool isScrolling() const;        ///< dragging or moving kinetically

    /// Lets a tap target in any scroll viewport keep a touch that drifts up to `maxDrift`
    /// pixels (per axis) from its touch-down: the viewport takes the touch over only once the
    /// drift along its axis passes both that limit and its own drag threshold.
    static void keepTapsWithin(QGraphicsItem *target, const QSizeF &maxDrift);

    QRectF boundingRect() const override;
    void paint(QPainter *, const QStyleOptionGraphicsItem *, QWidget *) override {}

signals:
    void scrollStarted();
    void scrollChanged(qreal position);
    void scrollEnded();

protected:
    bool sceneEventFilter(QGraphicsItem *watched, QEvent *event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *event) override;

private:
    Direction m_direction;
    QSizeF m_frame;
    QGraphicsItem *m_content = nullptr;
    qreal m_position = 0;
    qreal m_contentExtent = 0;
    QVariantAnimation *m_kinetic = nullptr;
    struct Drag;
    Drag *m_drag = nullptr;
};

} // namespace brisquel
