/*
 * Draws a white calendar sheet with a plus and passes a tap on to the given callback. TapArea
 * handles the touches; the tap positions it reports are ignored.
 */
#include "schedule/ui/CalendarButton.h"

#include "app/base/IconCanvas.h"
#include "schedule/ui/PanelRules.h"

namespace brisquel {

namespace {

constexpr qreal kIconPx = 24;

} // namespace

CalendarButton::CalendarButton(std::function<void()> onTap, QGraphicsItem *parent)
    : TapArea(QStringLiteral("calendarButton"), QRectF(0, 0, kSizePx, kSizePx), kCalendarButtonTap,
              [onTap = std::move(onTap)](const QPointF &, const QPointF &) { onTap(); }, parent)
{
    setZValue(1); // above the texts and pictures of the block it sits on
}

void CalendarButton::paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget)
{
    // Goes first so that the icon lies over the shade.
    TapArea::paint(painter, option, widget); // the pressed shade
    // Centres the icon: (44 - 24) / 2 leaves 10 px on each side.
    const qreal inset = (kSizePx - kIconPx) / 2;
    IconCanvas c(painter, QRectF(inset, inset, kIconPx, kIconPx), Qt::white);
    drawCalendarSheet(c);
    // Two strokes crossing at (12, 15) make the plus.
    c->drawLine(QPointF(12, 12.5), QPointF(12, 17.5));
    c->drawLine(QPointF(9.5, 15), QPointF(14.5, 15));
}

} // namespace brisquel
