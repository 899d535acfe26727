/*
 * Draws a country's flag as a PNG from geometric shapes. flagPng looks the code up in flagTable,
 * paints a transparent canvas through the entry's draw function and encodes the result;
 * knownFlagCodes lists the same table. The draw functions place everything relative to the
 * rectangle they are given, which lets drawAustralia reuse drawUnionJack for its canton. They
 * paint from back to front, so the order of calls decides what stays visible. Pen and brush are
 * left as last set, so each function sets its own before drawing a shape.
 */
#include "dataserver/art/Art.h"
#include "dataserver/art/Canvas.h"

#include <QList>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

// Flags of the season's countries at 60 x 40 px: the real designs, with arms
// reduced to a plain shield and star counts kept only where they read at this size.
namespace dataserver {
namespace {

constexpr QSize flagSizePx(60, 40);

// Equal bands, top to bottom (Qt::Horizontal) or hoist to fly (Qt::Vertical);
// a colour given twice in a row makes a double-width band.
void drawBands(QPainter &p, const QRectF &r, const QList<QColor> &colours, Qt::Orientation orientation)
{
    const double count = colours.size();
    for (int i = 0; i < colours.size(); ++i) {
        // Each edge is computed from the index rather than by adding up band sizes, so rounding
        // does not build up across 13 or 14 stripes.
        const QRectF band = orientation == Qt::Horizontal
            ? QRectF(r.left(), r.top() + r.height() * i / count, r.width(), r.height() / count)
            : QRectF(r.left() + r.width() * i / count, r.top(), r.width() / count, r.height());
        p.fillRect(band, colours[i]);
    }
}

// The first colour takes the even indexes, so an odd count starts and ends with it: 13 gives seven
// of the first and six of the second.
QList<QColor> alternating(int count, QColor first, QColor second)
{
    QList<QColor> colours;
    for (int i = 0; i < count; ++i)
        colours << (i % 2 == 0 ? first : second);
    return colours;
}

void drawStar(QPainter &p, QPointF centre, double outerRadiusPx, int points, double innerRatio, QColor colour)
{
    // Without this, an outline from an earlier pen would thicken stars that are only a few pixels
    // wide.
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawPolygon(art::starPolygon(centre, outerRadiusPx, points, innerRatio));
}

// A heater shield standing for a coat of arms.
void drawShield(QPainter &p, const QRectF &r, QColor fill, QColor border)
{
    QPainterPath shield;
    shield.moveTo(r.topLeft());
    shield.lineTo(r.topRight());
    // The sides run straight down to 55% of the height; two curves, with the lower corners of r as
    // control points, then meet at the bottom centre.
    shield.lineTo(r.right(), r.top() + r.height() * 0.55);
    shield.quadTo(r.right(), r.bottom(), r.center().x(), r.bottom());
    shield.quadTo(r.left(), r.bottom(), r.left(), r.top() + r.height() * 0.55);
    shield.closeSubpath();
    p.setPen(QPen(border, 1.0));
    p.setBrush(fill);
    p.drawPath(shield);
}

void drawUnionJack(QPainter &p, const QRectF &r)
{
    const QColor blue(0x01, 0x21, 0x69), red(0xC8, 0x10, 0x2E);
    // Stroke widths are given in thirtieths of the height: at 40 px a width of 6 is 8 px, in a 20
    // px canton it is 4 px.
    const double unit = r.height() / 30.0;
    p.save();
    // The ends of the thick diagonals stick out beyond the corners of r, which would show when r
    // is a canton inside a larger flag. The restore at the end lifts the clip again, so the caller
    // can go on drawing outside r.
    p.setClipRect(r);
    p.fillRect(r, blue);
    auto saltire = [&](QColor colour, double widthUnits) {
        p.setPen(QPen(colour, widthUnits * unit, Qt::SolidLine, Qt::FlatCap));
        p.drawLine(r.topLeft(), r.bottomRight());
        p.drawLine(r.bottomLeft(), r.topRight());
    };
    auto cross = [&](QColor colour, double widthUnits) {
        p.setPen(QPen(colour, widthUnits * unit, Qt::SolidLine, Qt::FlatCap));
        p.drawLine(QPointF(r.center().x(), r.top()), QPointF(r.center().x(), r.bottom()));
        p.drawLine(QPointF(r.left(), r.center().y()), QPointF(r.right(), r.center().y()));
    };
    // Each white stroke goes under a narrower red one and remains as its border: 10 under 6 leaves
    // 2 units on either side. The upright cross comes last, so it covers the middle of the
    // diagonals.
    saltire(Qt::white, 6);
    saltire(red, 2);
    cross(Qt::white, 10);
    cross(red, 6);
    p.restore();
}

void drawQatar(QPainter &p, const QRectF &r)
{
    p.fillRect(r, Qt::white);
    const int teeth = 9;
    const double base = r.left() + r.width() * 0.22, tip = r.left() + r.width() * 0.36;
    QPolygonF maroon;
    maroon << QPointF(base, r.top()) << r.topRight() << r.bottomRight() << QPointF(base, r.bottom());
    // The outline goes clockwise round the maroon field and returns up the serrated edge, hence k
    // counting down. The field starts at 22% of the width between teeth and at 36% at their tips,
    // so nine white teeth point into it; the last point closes the outline at its start.
    for (int k = teeth - 1; k >= 0; --k) {
        maroon << QPointF(tip, r.top() + r.height() * (k + 0.5) / teeth)
               << QPointF(base, r.top() + r.height() * k / teeth);
    }
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x8A, 0x15, 0x38));
    p.drawPolygon(maroon);
}

void drawUnitedStates(QPainter &p, const QRectF &r)
{
    drawBands(p, r, alternating(13, QColor(0xB2, 0x22, 0x34), Qt::white), Qt::Horizontal);
    // Seven of the thirteen stripes high, so its lower edge falls on a stripe boundary.
    const QRectF canton(r.left(), r.top(), r.width() * 0.4, r.height() * 7 / 13);
    p.fillRect(canton, QColor(0x3C, 0x3B, 0x6E));
    // Nine rows of six and five stars, as on the real canton.
    for (int row = 0; row < 9; ++row) {
        const int stars = row % 2 == 0 ? 6 : 5;
        for (int column = 0; column < stars; ++column) {
            // Columns lie on twelfths of the canton's width: rows of six use 1, 3, ... 11 and rows
            // of five use 2, 4, ... 10, which staggers them. Five rows of six and four of five
            // make 50 stars.
            const double x = canton.left() + canton.width() * (column * 2 + (row % 2 == 0 ? 1 : 2)) / 12.0;
            const double y = canton.top() + canton.height() * (row + 1) / 10.0;
            drawStar(p, QPointF(x, y), 1.3, 5, 0.4, Qt::white);
        }
    }
}

void drawArgentina(QPainter &p, const QRectF &r)
{
    const QColor celeste(0x74, 0xAC, 0xDF), gold(0xF6, 0xB4, 0x0E);
    drawBands(p, r, {celeste, Qt::white, celeste}, Qt::Horizontal);
    // The star gives the sun's rays. At 40 px its inner corners lie 3.84 px from the centre, so
    // the disc of 3.2 px drawn over it leaves the rays visible.
    drawStar(p, r.center(), r.height() * 0.16, 16, 0.6, gold);
    p.setBrush(gold);
    p.setPen(QPen(QColor(0x85, 0x34, 0x0A), 0.6));
    p.drawEllipse(r.center(), r.height() * 0.08, r.height() * 0.08);
}

void drawSpain(QPainter &p, const QRectF &r)
{
    const QColor red(0xAA, 0x15, 0x1B), yellow(0xF1, 0xBF, 0x00);
    // Yellow given twice makes the middle band half the height: 10, 20 and 10 px at 40 px.
    drawBands(p, r, {red, yellow, yellow, red}, Qt::Horizontal);
    const QRectF arms(r.left() + r.width() * 0.25, r.top() + r.height() * 0.33, r.width() * 0.14, r.height() * 0.36);
    drawShield(p, arms, red, QColor(0x8C, 0x6A, 0x00));
}

void drawFrance(QPainter &p, const QRectF &r)
{
    drawBands(p, r, {QColor(0x00, 0x55, 0xA4), Qt::white, QColor(0xEF, 0x41, 0x35)}, Qt::Vertical);
}

void drawItaly(QPainter &p, const QRectF &r)
{
    drawBands(p, r, {QColor(0x00, 0x92, 0x46), Qt::white, QColor(0xCE, 0x2B, 0x37)}, Qt::Vertical);
}

void drawNetherlands(QPainter &p, const QRectF &r)
{
    drawBands(p, r, {QColor(0xAE, 0x1C, 0x28), Qt::white, QColor(0x21, 0x46, 0x8B)}, Qt::Horizontal);
}

void drawGermany(QPainter &p, const QRectF &r)
{
    drawBands(p, r, {Qt::black, QColor(0xDD, 0x00, 0x00), QColor(0xFF, 0xCE, 0x00)}, Qt::Horizontal);
}

void drawCzechRepublic(QPainter &p, const QRectF &r)
{
    drawBands(p, r, {Qt::white, QColor(0xD7, 0x14, 0x1A)}, Qt::Horizontal);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x11, 0x45, 0x7E));
    // Painted over both bands, from the two hoist corners to the centre of the flag.
    p.drawPolygon(QPolygonF({r.topLeft(), QPointF(r.center().x(), r.center().y()), r.bottomLeft()}));
}

void drawSanMarino(QPainter &p, const QRectF &r)
{
    const QColor blue(0x5E, 0xB6, 0xE4), gold(0xC8, 0x9B, 0x2C);
    drawBands(p, r, {Qt::white, blue}, Qt::Horizontal);
    const QRectF arms(r.center().x() - r.width() * 0.1, r.top() + r.height() * 0.28, r.width() * 0.2, r.height() * 0.46);
    drawShield(p, arms, blue, gold);
    // The three towers of the arms.
    for (int i = 0; i < 3; ++i) {
        const double x = arms.left() + arms.width() * (0.2 + 0.25 * i);
        // The middle tower has the same height as the others but is set higher, from 15% to 57% of
        // the shield against 28% to 70%.
        const double top = arms.top() + arms.height() * (i == 1 ? 0.15 : 0.28);
        p.fillRect(QRectF(x, top, arms.width() * 0.14, arms.height() * 0.42), Qt::white);
    }
}

void drawJapan(QPainter &p, const QRectF &r)
{
    p.fillRect(r, Qt::white);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xBC, 0x00, 0x2D));
    const double radius = r.height() * 0.3;
    p.drawEllipse(r.center(), radius, radius);
}

void drawAustralia(QPainter &p, const QRectF &r)
{
    p.fillRect(r, QColor(0x01, 0x21, 0x69));
    // The canton is the upper hoist quarter, 30 x 20 px of the full flag.
    drawUnionJack(p, QRectF(r.topLeft(), QSizeF(r.width() / 2, r.height() / 2)));
    auto at = [&](double xFraction, double yFraction) {
        return QPointF(r.left() + r.width() * xFraction, r.top() + r.height() * yFraction);
    };
    drawStar(p, at(0.25, 0.75), r.height() * 0.15, 7, 0.45, Qt::white); // Commonwealth Star
    // The Southern Cross: four seven-pointed stars and the small Epsilon.
    const double crossStarPx = r.height() * 0.075;
    for (const QPointF &star : {at(0.75, 0.83), at(0.62, 0.45), at(0.75, 0.17), at(0.87, 0.37)})
        drawStar(p, star, crossStarPx, 7, 0.45, Qt::white);
    drawStar(p, at(0.80, 0.56), crossStarPx * 0.6, 5, 0.45, Qt::white);
}

void drawMalaysia(QPainter &p, const QRectF &r)
{
    const QColor yellow(0xFF, 0xCC, 0x00);
    drawBands(p, r, alternating(14, QColor(0xCC, 0x00, 0x01), Qt::white), Qt::Horizontal);
    // Eight of the fourteen stripes high, so it ends on a stripe boundary.
    const QRectF canton(r.left(), r.top(), r.width() / 2, r.height() * 8 / 14);
    p.fillRect(canton, QColor(0x01, 0x00, 0x66));
    const double h = canton.height();
    const QPointF moon(canton.left() + h * 0.55, canton.center().y());
    QPainterPath crescent;
    crescent.addEllipse(moon, h * 0.38, h * 0.38);
    QPainterPath bite;
    // The cut-out circle is smaller and shifted right. It reaches 0.44 h to the right of the
    // moon's centre, past the moon's own 0.38 h, so the crescent opens towards the fly; on the
    // left a thickness of 0.18 h remains.
    bite.addEllipse(moon + QPointF(h * 0.12, 0), h * 0.32, h * 0.32);
    p.setPen(Qt::NoPen);
    p.setBrush(yellow);
    p.drawPath(crescent.subtracted(bite));
    drawStar(p, QPointF(canton.left() + h * 1.2, canton.center().y()), h * 0.3, 14, 0.45, yellow);
}

// A new flag needs one draw function and one entry in flagTable; lookup and listing both follow
// the table.
struct FlagEntry {
    const char *code;
    void (*draw)(QPainter &, const QRectF &);
};

// In the order of the season's first visit to each country.
constexpr FlagEntry flagTable[] = {
    {"QA", drawQatar},       {"US", drawUnitedStates}, {"AR", drawArgentina},    {"ES", drawSpain},
    {"FR", drawFrance},      {"IT", drawItaly},        {"NL", drawNetherlands},  {"DE", drawGermany},
    {"CZ", drawCzechRepublic}, {"GB", drawUnionJack}, {"SM", drawSanMarino}, {"JP", drawJapan},
    {"AU", drawAustralia},   {"MY", drawMalaysia},
};

} // namespace

QByteArray flagPng(const QString &isoCode)
{
    // The comparison is exact and case-sensitive, so "us" finds nothing and gives empty bytes.
    const auto entry = std::find_if(std::begin(flagTable), std::end(flagTable),
                                    [&](const FlagEntry &e) { return isoCode == QLatin1String(e.code); });
    if (entry == std::end(flagTable))
        return {};
    QImage image = art::transparentCanvas(flagSizePx);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    entry->draw(painter, QRectF(QPointF(0, 0), flagSizePx));
    // Painting has to be finished before the image is read for encoding.
    painter.end();
    return art::pngBytes(image);
}

// The codes come in the order of flagTable.
QStringList knownFlagCodes()
{
    QStringList codes;
    for (const FlagEntry &entry : flagTable)
        codes << QString::fromLatin1(entry.code);
    return codes;
}

} // namespace dataserver
