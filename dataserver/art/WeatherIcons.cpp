/*
 * Looks a symbol name up in a fixed table and paints the icon from the parts listed there, so a
 * new symbol made of known parts needs only a table row. drawIcon sets the order: the sky first,
 * shrunk when something falls from it, then the bolt, then the drops or flakes. The shape
 * functions set their own pen and brush, so none depends on what was drawn before it. The result
 * is a PNG on a transparent canvas.
 */
#include "dataserver/art/Art.h"
#include "dataserver/art/Canvas.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QtMath>

#include <algorithm>

// Weather icons of the forecast symbols, flat, for a dark screen. Each icon is
// a sky (sun, clouds or fog) and, below it, what falls from it; the table at
// the end says which for every symbol name. All sizes are in px of the
// 100 x 100 icon.
namespace dataserver {
namespace {

constexpr QSize iconSizePx(100, 100);

// The enumerators of these three enums must all have different names, because the using enum lines
// above the table bring them into one scope.
enum class Sky { Clear, Fair, PartlyCloudy, Cloudy, Fog };
enum class Fall { None, Rain, Sleet, Snow };
// Only read when something falls; the rows with None carry Moderate merely to fill the field.
enum class Amount { Light, Moderate, Heavy };

// One row of the table. The name is compared as a whole and with case, as Latin-1.
struct IconParts {
    const char *name; // symbol name without blanks
    Sky sky;
    Fall fall;
    Amount amount;
    bool thunder;
};

const QColor cloudLight(0xEC, 0xEF, 0xF1);
const QColor cloudStorm(0xB0, 0xBE, 0xC5);
const QColor cloudBack(0x90, 0x9C, 0xA4);
const QColor dropBlue(0x4F, 0xC3, 0xF7);
const QColor flakeWhite(0xE3, 0xF2, 0xFD);
const QColor boltYellow(0xFF, 0xC1, 0x07);
const QColor fogGrey(0xB0, 0xBE, 0xC5);

void drawSun(QPainter &p, QPointF centre, double radius)
{
    // Eight rays, 45 degrees apart, run from 1.35 to 1.8 radii, and their round caps add another
    // 0.13. The sun thus needs nearly twice its radius around the centre: 40.5 px for the clear
    // sky's 21, which just fits the icon.
    p.setPen(QPen(QColor(0xFF, 0xB3, 0x00), radius * 0.26, Qt::SolidLine, Qt::RoundCap));
    for (int i = 0; i < 8; ++i) {
        const double angleRad = i * M_PI / 4;
        const QPointF direction(qCos(angleRad), qSin(angleRad));
        p.drawLine(centre + direction * radius * 1.35, centre + direction * radius * 1.8);
    }
    // The glow's centre is shifted up and left, so the disc looks lit from there.
    QRadialGradient glow(centre - QPointF(radius, radius) * 0.3, radius * 1.3);
    glow.setColorAt(0, QColor(0xFF, 0xE0, 0x82));
    glow.setColorAt(1, QColor(0xFF, 0xA0, 0x00));
    p.setPen(Qt::NoPen);
    p.setBrush(glow);
    p.drawEllipse(centre, radius, radius);
}

// A cloud filling box: a flat-bottomed band with two puffs on top.
void drawCloud(QPainter &p, const QRectF &box, QColor colour)
{
    // Every measure is a share of the box. The big puff's centre lies as far below the top as its
    // radius, 0.42 h, so it just touches the top edge. The puffs stay within the sides only while
    // the box is wider than it is high.
    const double w = box.width(), h = box.height();
    QPainterPath base;
    // The corner radius is half the band's height, which makes its ends full half circles.
    base.addRoundedRect(QRectF(box.left(), box.top() + h * 0.45, w, h * 0.55), h * 0.275, h * 0.275);
    QPainterPath smallPuff;
    smallPuff.addEllipse(QPointF(box.left() + w * 0.32, box.top() + h * 0.52), h * 0.32, h * 0.32);
    QPainterPath bigPuff;
    bigPuff.addEllipse(QPointF(box.left() + w * 0.6, box.top() + h * 0.42), h * 0.42, h * 0.42);
    QLinearGradient shade(box.topLeft(), box.bottomLeft());
    shade.setColorAt(0, colour.lighter(106));
    shade.setColorAt(1, colour.darker(110));
    p.setPen(Qt::NoPen);
    p.setBrush(shade);
    // The shapes are united into one outline; as overlapping parts of a single path they would
    // leave holes under the default odd-even fill.
    p.drawPath(base.united(smallPuff).united(bigPuff));
}

void drawFogBars(QPainter &p)
{
    // Bars 7 px thick at steps of 14 px leave gaps as wide as themselves; the round caps add 3.5
    // px at each end.
    p.setPen(QPen(fogGrey, 7, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(18, 32), QPointF(82, 32));
    p.drawLine(QPointF(10, 46), QPointF(70, 46));
    p.drawLine(QPointF(26, 60), QPointF(90, 60));
    p.drawLine(QPointF(14, 74), QPointF(78, 74));
}

// Clouds of a sky that brings thunder are darker.
QColor frontCloudColour(const IconParts &parts)
{
    return parts.thunder ? cloudStorm : cloudLight;
}

void drawSky(QPainter &p, const IconParts &parts)
{
    // Later shapes cover earlier ones, so the sun comes before its cloud and the back cloud before
    // the front one. Thunder changes the front cloud only; a clear or foggy sky looks the same
    // with it.
    switch (parts.sky) {
    case Sky::Clear:
        drawSun(p, QPointF(50, 50), 21);
        break;
    case Sky::Fair:
        drawSun(p, QPointF(44, 42), 19);
        drawCloud(p, QRectF(46, 58, 48, 28), frontCloudColour(parts));
        break;
    case Sky::PartlyCloudy:
        drawSun(p, QPointF(38, 36), 17);
        drawCloud(p, QRectF(16, 44, 78, 42), frontCloudColour(parts));
        break;
    case Sky::Cloudy:
        drawCloud(p, QRectF(34, 20, 60, 34), cloudBack);
        drawCloud(p, QRectF(8, 36, 80, 46), frontCloudColour(parts));
        break;
    case Sky::Fog:
        drawFogBars(p);
        break;
    }
}

void drawDrop(QPainter &p, QPointF centre)
{
    // Built around the origin: from the tip down the right side, round the bottom and back up the
    // left. The arc starts at (5, 2.5), where the curve ends, and its negative sweep runs
    // clockwise on the screen, through the bottom.
    QPainterPath drop;
    drop.moveTo(0, -8);
    drop.quadTo(5, -1, 5, 2.5);
    drop.arcTo(QRectF(-5, -2.5, 10, 10), 0, -180);
    drop.quadTo(-5, -1, 0, -8);
    p.save();
    // Moving before rotating tilts the drop about its own centre, with the tip to the right.
    p.translate(centre);
    p.rotate(15);
    p.setPen(Qt::NoPen);
    p.setBrush(dropBlue);
    p.drawPath(drop);
    p.restore();
}

void drawFlake(QPainter &p, QPointF centre)
{
    const double armPx = 7;
    p.setPen(QPen(flakeWhite, 2.4, Qt::SolidLine, Qt::RoundCap));
    // Three lines through the centre, 60 degrees apart and the first upright, make the six arms.
    for (int i = 0; i < 3; ++i) {
        const double angleRad = M_PI / 2 + i * M_PI / 3;
        const QPointF arm(qCos(angleRad) * armPx, qSin(angleRad) * armPx);
        p.drawLine(centre - arm, centre + arm);
    }
}

void drawBolt(QPainter &p, QPointF centre)
{
    // Offsets from the centre, 20 px up and down; at (50, 76), where drawIcon puts it, the bolt
    // covers y 56 to 96.
    const QPolygonF bolt({QPointF(2, -20), QPointF(-9, 3), QPointF(-1, 3), QPointF(-5, 20),
                          QPointF(10, -5), QPointF(2, -5), QPointF(8, -20)});
    p.setPen(Qt::NoPen);
    p.setBrush(boltYellow);
    p.drawPolygon(bolt.translated(centre));
}

int glyphCount(Amount amount)
{
    switch (amount) {
    case Amount::Light:
        return 2;
    case Amount::Moderate:
        return 3;
    case Amount::Heavy:
        return 4;
    }
    // Reached only by a value outside the enum; nothing is then drawn.
    return 0;
}

// Centres of the falling glyphs: in a staggered row, leaving the middle
// free for a bolt when there is thunder.
QList<QPointF> glyphCentres(int count, bool thunder)
{
    const double spacingPx = thunder ? 17 : 16;
    QList<QPointF> centres;
    for (int i = 0; i < count; ++i) {
        if (thunder) { // alternately left and right of the bolt, outwards
            // Each pair moves one step further out and alternates in height: four glyphs land at
            // (33, 84), (67, 84), (16, 74) and (84, 74). With three, the outer right one is
            // missing.
            const int side = i % 2 == 0 ? -1 : 1, step = i / 2;
            centres << QPointF(50 + side * (spacingPx * (step + 1)), step % 2 == 0 ? 84 : 74);
        } else {
            // The row is centred on x 50 for any count, with every second glyph 12 px lower: three
            // land at (34, 76), (50, 88) and (66, 76).
            centres << QPointF(50 + (i - (count - 1) / 2.0) * spacingPx, 76 + (i % 2) * 12);
        }
    }
    return centres;
}

void drawFall(QPainter &p, const IconParts &parts)
{
    const QList<QPointF> centres = glyphCentres(glyphCount(parts.amount), parts.thunder);
    for (int i = 0; i < centres.size(); ++i) {
        // Sleet alternates, beginning with a drop: light sleet is one drop and one flake. With
        // thunder the odd glyphs are those on the right, so the flakes all fall on that side of
        // the bolt.
        const bool flake = parts.fall == Fall::Snow || (parts.fall == Fall::Sleet && i % 2 == 1);
        flake ? drawFlake(p, centres[i]) : drawDrop(p, centres[i]);
    }
}

void drawIcon(QPainter &p, const IconParts &parts)
{
    const bool falls = parts.fall != Fall::None;
    p.save();
    // A scale of 0.76 leaves 24 px of width, and the shift of 12 centres the sky again; vertically
    // it now spans -2 to 74.
    if (falls) { // the sky moves up and shrinks to leave room below
        p.translate(12, -2);
        p.scale(0.76, 0.76);
    }
    drawSky(p, parts);
    // The bolt and the glyphs are placed in full icon pixels, so the sky's scaling has to be
    // undone first.
    p.restore();
    // Painted after the sky, as its top overlaps the cloud: the lower edge of a covered sky ends
    // near y 60, the bolt starts at 56.
    if (parts.thunder)
        drawBolt(p, QPointF(50, 76));
    if (falls)
        drawFall(p, parts);
}

using enum Sky;
using enum Fall;
using enum Amount;

// "showers" are a sun partly behind a cloud; steady falls come from a covered sky.
constexpr IconParts iconTable[] = {
    {"Clearsky", Clear, None, Moderate, false},
    {"Fair", Fair, None, Moderate, false},
    {"Partlycloudy", PartlyCloudy, None, Moderate, false},
    {"Cloudy", Cloudy, None, Moderate, false},
    {"Fog", Fog, None, Moderate, false},
    {"Lightrainshowers", PartlyCloudy, Rain, Light, false},
    {"Rainshowers", PartlyCloudy, Rain, Moderate, false},
    {"Heavyrainshowers", PartlyCloudy, Rain, Heavy, false},
    {"Lightrainshowersandthunder", PartlyCloudy, Rain, Light, true},
    {"Rainshowersandthunder", PartlyCloudy, Rain, Moderate, true},
    {"Heavyrainshowersandthunder", PartlyCloudy, Rain, Heavy, true},
    {"Lightsleetshowers", PartlyCloudy, Sleet, Light, false},
    {"Sleetshowers", PartlyCloudy, Sleet, Moderate, false},
    {"Heavysleetshowers", PartlyCloudy, Sleet, Heavy, false},
    {"Lightsleetshowersandthunder", PartlyCloudy, Sleet, Light, true},
    {"Sleetshowersandthunder", PartlyCloudy, Sleet, Moderate, true},
    {"Heavysleetshowersandthunder", PartlyCloudy, Sleet, Heavy, true},
    {"Lightsnowshowers", PartlyCloudy, Snow, Light, false},
    {"Snowshowers", PartlyCloudy, Snow, Moderate, false},
    {"Heavysnowshowers", PartlyCloudy, Snow, Heavy, false},
    {"Lightsnowshowersandthunder", PartlyCloudy, Snow, Light, true},
    {"Snowshowersandthunder", PartlyCloudy, Snow, Moderate, true},
    {"Heavysnowshowersandthunder", PartlyCloudy, Snow, Heavy, true},
    {"Lightrain", Cloudy, Rain, Light, false},
    {"Rain", Cloudy, Rain, Moderate, false},
    {"Heavyrain", Cloudy, Rain, Heavy, false},
    {"Lightrainandthunder", Cloudy, Rain, Light, true},
    {"Rainandthunder", Cloudy, Rain, Moderate, true},
    {"Heavyrainandthunder", Cloudy, Rain, Heavy, true},
    {"Lightsleet", Cloudy, Sleet, Light, false},
    {"Sleet", Cloudy, Sleet, Moderate, false},
    {"Heavysleet", Cloudy, Sleet, Heavy, false},
    {"Lightsleetandthunder", Cloudy, Sleet, Light, true},
    {"Sleetandthunder", Cloudy, Sleet, Moderate, true},
    {"Heavysleetandthunder", Cloudy, Sleet, Heavy, true},
    {"Lightsnow", Cloudy, Snow, Light, false},
    {"Snow", Cloudy, Snow, Moderate, false},
    {"Heavysnow", Cloudy, Snow, Heavy, false},
    {"Lightsnowandthunder", Cloudy, Snow, Light, true},
    {"Snowandthunder", Cloudy, Snow, Moderate, true},
    {"Heavysnowandthunder", Cloudy, Snow, Heavy, true},
};

} // namespace

QByteArray weatherIconPng(const QString &symbolNameWithoutBlanks)
{
    // The whole name must match, so "Lightrain" is not taken for "Lightrainshowers". An unknown
    // name gives an empty array, not a substitute icon.
    const auto parts = std::find_if(std::begin(iconTable), std::end(iconTable), [&](const IconParts &entry) {
        return symbolNameWithoutBlanks == QLatin1String(entry.name);
    });
    if (parts == std::end(iconTable))
        return {};
    QImage image = art::transparentCanvas(iconSizePx);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    drawIcon(painter, *parts);
    painter.end();
    return art::pngBytes(image);
}

// Reads the same table as weatherIconPng, so every name listed here, in table order, is one that
// function finds.
QStringList knownWeatherIcons()
{
    QStringList names;
    for (const IconParts &entry : iconTable)
        names << QString::fromLatin1(entry.name);
    return names;
}

} // namespace dataserver
