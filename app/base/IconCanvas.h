#pragma once

#include <QColor>
#include <QPainter>
#include <QRectF>

namespace brisquel {

/// Draws flat line icons in a 24 x 24 design grid scaled into `box`, with round caps and joins.
class IconCanvas {
public:
    IconCanvas(QPainter *painter, const QRectF &box, const QColor &colour, qreal penWidth = 1.6) : m_painter(painter)
    {
        m_painter->save();
        m_painter->setRenderHint(QPainter::Antialiasing);
        m_painter->translate(box.topLeft());
        m_painter->scale(box.width() / 24, box.height() / 24);
        QPen pen(colour, penWidth);
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
        m_painter->setPen(pen);
        m_painter->setBrush(Qt::NoBrush);
        m_colour = colour;
    }
    ~IconCanvas() { m_painter->restore(); }
    QPainter *operator->() const { return m_painter; }
    void dot(const QPointF &centre, qreal radius)
    {
        m_painter->save();
        m_painter->setPen(Qt::NoPen);
        m_painter->setBrush(m_colour);
        m_painter->drawEllipse(centre, radius, radius);
        m_painter->restore();
    }

private:
    QPainter *m_painter;
    QColor m_colour;
};

/// A calendar sheet: the page, its header line and the two binder rings; the day marks inside
/// (from y 12 down) are left to the icon.
inline void drawCalendarSheet(IconCanvas &c)
{
    c->drawRect(QRectF(4, 6, 16, 14));
    c->drawLine(QPointF(4, 10), QPointF(20, 10));
    c->drawLine(QPointF(8, 4), QPointF(8, 7));
    c->drawLine(QPointF(16, 4), QPointF(16, 7));
}

} // namespace brisquel
