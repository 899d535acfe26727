/*
 * Draws the header bar's menu and share buttons and turns a press and release on one into
 * tapped(). Painting, hit testing and the pressed highlight share one touch rectangle, which is
 * larger than the icon. The press starts the tap tracker, and the release asks it whether the
 * gesture was a tap.
 */
#include "app/HeaderButtons.h"

#include "app/LineIcons.h"
#include "schedule/ui/PanelRules.h"
#include "platform/TouchControl.h"

#include <QGraphicsSceneMouseEvent>
#include <QPainter>

namespace brisquel {

namespace {

/// Icon 26 x 20 at the item's origin; the touch target reaches 11 px left, 22 px up (the top of
/// the 64 px bar) and makes a 48 x 64 area.
constexpr QRectF kIcon(0, 0, 26, 20);
constexpr QRectF kTouchTarget(-11, -22, 48, 64);

} // namespace

HeaderButton *HeaderButton::menuButton(QGraphicsItem *parent)
{
    auto *button = new HeaderButton(Kind::Menu, parent);
    button->setObjectName(QStringLiteral("menuButton"));
    button->setPos(10, 22.15);
    return button;
}

HeaderButton *HeaderButton::shareButton(QGraphicsItem *parent)
{
    auto *button = new HeaderButton(Kind::Share, parent);
    button->setObjectName(QStringLiteral("shareButton"));
    button->setPos(430, 22.15);
    return button;
}

HeaderButton::HeaderButton(Kind kind, QGraphicsItem *parent)
    : QGraphicsObject(parent), m_kind(kind)
{
    markTouchControl(this);
}

QRectF HeaderButton::iconRect()
{
    return kIcon;
}

QRectF HeaderButton::boundingRect() const
{
    return kTouchTarget;
}

// The glyph box works out as (2, -1) with size 22 x 22, so it stands 1 px above and below the 20
// px icon area. That is still inside boundingRect(), as Qt requires of everything painted.
void HeaderButton::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    if (m_pressed)
        painter->fillRect(kTouchTarget, QColor(255, 255, 255, 51));
    // Square glyph box centred in the icon area.
    const QRectF box(kIcon.center().x() - 11, kIcon.center().y() - 11, 22, 22);
    if (m_kind == Kind::Menu)
        drawHamburgerIcon(painter, box, Qt::white);
    else
        drawShareIcon(painter, box, Qt::white);
}

void HeaderButton::mousePressEvent(QGraphicsSceneMouseEvent *event)
{
    m_tap.press(event->scenePos());
    setPressed(true);
    // Accepting the press makes this item the mouse grabber, so the release arrives here even if
    // the finger has slid off.
    event->accept();
}

void HeaderButton::mouseReleaseEvent(QGraphicsSceneMouseEvent *event)
{
    setPressed(false);
    if (boundingRect().contains(event->pos())
        && m_tap.release(event->scenePos())) {
        emit tapped();
    }
}

void HeaderButton::setPressed(bool pressed)
{
    m_pressed = pressed;
    update();
}

} // namespace brisquel
