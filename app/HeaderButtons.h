#pragma once

#include "app/MenuRules.h"

#include <QGraphicsObject>

namespace brisquel {

/// A flat white line-icon button on the header bar, with a touch target larger than its icon.
/// A tap (at most 300 ms, at most 30 px sideways) emits tapped().
class HeaderButton : public QGraphicsObject {
    Q_OBJECT
public:
    enum class Kind { Menu, Share };

    /// The menu button "menuButton" at (10, 22.15) and the share button "shareButton" at
    /// (430, 22.15), both on the header bar.
    static HeaderButton *menuButton(QGraphicsItem *parent = nullptr);
    static HeaderButton *shareButton(QGraphicsItem *parent = nullptr);

    HeaderButton(Kind kind, QGraphicsItem *parent = nullptr);

    Kind kind() const { return m_kind; }
    /// The icon's own area (the item's origin is its top left corner).
    static QRectF iconRect();

    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *) override;

signals:
    void tapped();

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *event) override;

private:
    void setPressed(bool pressed);

    Kind m_kind;
    bool m_pressed = false;
    TapTracker m_tap{kMenuEntryTap};
};

} // namespace brisquel
