/*
 * Draws a row of lamps whose opacity shows progress. The constructor builds the lamps as child
 * items, with colours fixed by position, and loadProgress() then changes nothing but their
 * opacity. The bar paints nothing itself; each lamp draws its own halo and core.
 */
#include "app/base/ShiftLoadbar.h"

#include <QPainter>
#include <QRadialGradient>

#include <algorithm>

namespace brisquel {

namespace {

constexpr QRgb kLampOwnColour = 0x33B5E5;
constexpr QRgb kLampYellow = 0xFFFF00;
constexpr QRgb kLampRed = 0xFF0000;
constexpr double kLampBoxPx = 24;      // the glow's extent
constexpr double kLampCorePx = 10;     // the lit dot inside it
constexpr double kLampCornerPx = 2;

/// A lamp: a small rounded dot with a soft halo of its colour.
class Lamp : public QGraphicsItem {
public:
    // fromRgb() ignores the alpha byte, so the colour constants, which leave it at zero, still
    // give opaque colours.
    Lamp(QRgb colour, QGraphicsItem *parent)
        : QGraphicsItem(parent)
        , m_colour(QColor::fromRgb(colour))
    {
    }

    QRectF boundingRect() const override { return {0, 0, kLampBoxPx, kLampBoxPx}; }

    void paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *) override
    {
        painter->setRenderHint(QPainter::Antialiasing);
        const QPointF centre(kLampBoxPx / 2, kLampBoxPx / 2);
        // The halo fades from 55 % at the centre to nothing at radius 12, the edge of the box, so
        // it ends without a visible rim.
        QRadialGradient halo(centre, kLampBoxPx / 2);
        QColor inner = m_colour;
        inner.setAlphaF(0.55);
        QColor outer = m_colour;
        outer.setAlphaF(0);
        halo.setColorAt(0, inner);
        halo.setColorAt(1, outer);
        painter->setPen(Qt::NoPen);
        painter->setBrush(halo);
        painter->drawEllipse(boundingRect());

        const QRectF core(centre.x() - kLampCorePx / 2, centre.y() - kLampCorePx / 2, kLampCorePx, kLampCorePx);
        // The highlight sits 1.5 pixels up and left of the centre, which makes the dot look lit
        // from that side.
        QRadialGradient shine(core.center() - QPointF(1.5, 1.5), kLampCorePx * 0.7);
        shine.setColorAt(0, m_colour.lighter(160));
        shine.setColorAt(1, m_colour);
        painter->setBrush(shine);
        // The corner radius is 10 / 2 - 2 = 3.
        painter->drawRoundedRect(core, kLampCorePx / 2 - kLampCornerPx, kLampCorePx / 2 - kLampCornerPx);
    }

private:
    QColor m_colour;
};

} // namespace

QRgb loadbarLampColour(int lampNumber)
{
    // The highest threshold is tested first; lamp 9 would otherwise pass the test for 6 and turn
    // yellow.
    if (lampNumber >= 9)
        return kLampRed;
    if (lampNumber >= 6)
        return kLampYellow;
    return kLampOwnColour;
}

double loadbarLampOpacity(int lampNumber, int progress)
{
    // A progress of 12 counts as 10 and lights every lamp; -3 counts as 0 and lights none.
    return lampNumber <= std::clamp(progress, 0, kLoadbarLamps) ? 1.0 : kLoadbarDimOpacity;
}

ShiftLoadbar::ShiftLoadbar(QGraphicsItem *parent)
    : QGraphicsObject(parent)
{
    setFlag(ItemHasNoContents);
    for (int lamp = 1; lamp <= kLoadbarLamps; ++lamp) {
        // The parent item owns the lamp and deletes it; m_lamps only points to it. The origins run
        // from 0 to 234, so the last 24-pixel box ends at 258, inside the bar's width.
        auto *item = new Lamp(loadbarLampColour(lamp), this);
        item->setPos((lamp - 1) * kLoadbarLampSpacingPx, 0);
        m_lamps.append(item);
    }
    // Has to follow the loop, since it indexes all the lamps.
    loadProgress(0);
}

QRectF ShiftLoadbar::boundingRect() const
{
    return {};
}

void ShiftLoadbar::loadProgress(int n)
{
    for (int lamp = 1; lamp <= kLoadbarLamps; ++lamp)
        m_lamps[lamp - 1]->setOpacity(loadbarLampOpacity(lamp, n));
    update(childrenBoundingRect());
}

double ShiftLoadbar::lampOpacity(int lampNumber) const
{
    // value() gives null for an index outside the list, so lamp 0 or 11 reports 0 instead of
    // reading past the end.
    return m_lamps.value(lampNumber - 1) ? m_lamps[lampNumber - 1]->opacity() : 0;
}

} // namespace brisquel
