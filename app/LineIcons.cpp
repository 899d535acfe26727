/*
 * Draws the menu, hamburger and share icons as vector lines. Each public function wraps the
 * painter, target box and colour in an IconCanvas, and the drawing is then written in icon units
 * between 0 and 24, centred near (12, 12), with y growing downwards. drawMenuIcon() picks one of
 * the small functions above it by the icon's value.
 */
#include "app/LineIcons.h"

#include "app/base/IconCanvas.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace brisquel {

namespace {

void home(IconCanvas &c)
{
    c->drawPolyline(QPolygonF{{3, 12}, {12, 4}, {21, 12}});
    c->drawPolyline(QPolygonF{{6, 10}, {6, 20}, {18, 20}, {18, 10}});
    // The door ends at y = 14 + 6 = 20, on the base line of the walls.
    c->drawRect(QRectF(10, 14, 4, 6));
}

void trackInfo(IconCanvas &c)
{
    c->drawEllipse(QPointF(12, 12), 9, 9);
    c->drawLine(QPointF(12, 11), QPointF(12, 17));
    c.dot({12, 7.5}, 1.2);
}

void news(IconCanvas &c)
{
    c->drawRect(QRectF(4, 4, 16, 16));
    c->drawRect(QRectF(7, 7, 5, 5));
    c->drawLine(QPointF(14, 8), QPointF(17, 8));
    c->drawLine(QPointF(14, 11), QPointF(17, 11));
    c->drawLine(QPointF(7, 14.5), QPointF(17, 14.5));
    c->drawLine(QPointF(7, 17), QPointF(17, 17));
}

void radar(IconCanvas &c)
{
    c->drawEllipse(QPointF(12, 12), 9, 9);
    c->drawEllipse(QPointF(12, 12), 5, 5);
    // The sweep line runs 6.4 units right and up from the centre, about 9.05 long, so it ends on
    // the outer ring of radius 9.
    c->drawLine(QPointF(12, 12), QPointF(18.4, 5.6));
    c.dot({12, 12}, 1.4);
}

void standings(IconCanvas &c)
{
    // In each bar, top plus height is 20, so all three stand on one line: 6 + 14, 10 + 10 and 13 +
    // 7.
    c->drawRect(QRectF(9, 6, 6, 14));
    c->drawRect(QRectF(3, 10, 6, 10));
    c->drawRect(QRectF(15, 13, 6, 7));
}

void calendar(IconCanvas &c)
{
    drawCalendarSheet(c);
    c.dot({9, 14}, 1);
    c.dot({12, 14}, 1);
    c.dot({15, 14}, 1);
    c.dot({9, 17}, 1);
}

void results(IconCanvas &c)
{
    c->drawLine(QPointF(5, 3), QPointF(5, 21));
    c->drawRect(QRectF(5, 4, 14, 9));
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 5; ++col) {
            // Cells with an even sum are filled: columns 0, 2 and 4 in the outer rows, 1 and 3 in
            // the middle one. Five columns of 2.8 and three rows of 3 exactly fill the 14 x 9
            // flag.
            if ((row + col) % 2 == 0)
                c->fillRect(QRectF(5 + col * 2.8, 4 + row * 3, 2.8, 3), c->pen().color());
        }
    }
}

void history(IconCanvas &c)
{
    // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock. The arc
    // starts at 200 degrees and runs 290 clockwise to the bottom, which leaves a gap at the lower
    // left; the arrowhead sits at its start.
    c->drawArc(QRectF(3, 3, 18, 18), 200 * 16, -290 * 16);
    c->drawPolyline(QPolygonF{{2.5, 10}, {3.6, 14}, {7, 12}});
    c->drawPolyline(QPolygonF{{12, 7}, {12, 12}, {15.5, 14}});
}

void stream(IconCanvas &c)
{
    QPainterPath bubble;
    bubble.addRoundedRect(QRectF(3, 4, 18, 12), 2, 2);
    bubble.moveTo(8, 16);
    bubble.lineTo(7, 20.5);
    bubble.lineTo(12, 16);
    // simplified() merges the tail with the rounded box, so no line is drawn across the place
    // where they join.
    c->drawPath(bubble.simplified());
    c->drawLine(QPointF(7, 8.5), QPointF(17, 8.5));
    c->drawLine(QPointF(7, 11.5), QPointF(14, 11.5));
}

void settings(IconCanvas &c)
{
    c->drawEllipse(QPointF(12, 12), 3, 3);
    c->drawEllipse(QPointF(12, 12), 6.5, 6.5);
    for (int i = 0; i < 8; ++i) {
        // Eight teeth, 45 degrees apart, run from the ring at 6.5 out to 9. For i = 1 that is from
        // about (16.6, 16.6) to (18.4, 18.4).
        const qreal a = i * M_PI / 4;
        c->drawLine(QPointF(12 + 6.5 * std::cos(a), 12 + 6.5 * std::sin(a)),
                    QPointF(12 + 9 * std::cos(a), 12 + 9 * std::sin(a)));
    }
}

void exitIcon(IconCanvas &c)
{
    c->drawArc(QRectF(4, 5, 16, 16), 60 * 16, 300 * 16);
    c->drawLine(QPointF(12, 3), QPointF(12, 12));
}

} // namespace

void drawMenuIcon(QPainter *painter, MenuIcon icon, const QRectF &box, const QColor &colour)
{
    IconCanvas c(painter, box, colour);
    switch (icon) {
    case MenuIcon::Home: home(c); break;
    case MenuIcon::TrackInfo: trackInfo(c); break;
    case MenuIcon::News: news(c); break;
    case MenuIcon::Radar: radar(c); break;
    case MenuIcon::Standings: standings(c); break;
    case MenuIcon::Calendar: calendar(c); break;
    case MenuIcon::Results: results(c); break;
    case MenuIcon::History: history(c); break;
    case MenuIcon::Stream: stream(c); break;
    case MenuIcon::Settings: settings(c); break;
    case MenuIcon::Exit: exitIcon(c); break;
    }
}

void drawHamburgerIcon(QPainter *painter, const QRectF &box, const QColor &colour)
{
    IconCanvas c(painter, box, colour);
    // The round caps add half the pen width, 1.2, at each end, so the bars reach from 0.8 to 23.2.
    c->setPen(QPen(colour, 2.4, Qt::SolidLine, Qt::RoundCap));
    for (qreal y : {5.0, 12.0, 19.0})
        c->drawLine(QPointF(2, y), QPointF(22, y));
}

void drawShareIcon(QPainter *painter, const QRectF &box, const QColor &colour)
{
    IconCanvas c(painter, box, colour);
    const QPointF top(18, 5), middle(6, 12), bottom(18, 19);
    c->drawLine(middle, top);
    c->drawLine(middle, bottom);
    // The dots come after the lines so that they cover the line ends.
    for (const QPointF &p : {top, middle, bottom})
        c.dot(p, 3);
}

} // namespace brisquel
