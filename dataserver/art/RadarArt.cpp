/*
 * Paints the two kinds of radar picture as PNG bytes: an opaque map and the frames that lie over
 * it. The map is built from the bottom up, first land and sea row by row, then the graticule,
 * coast, borders and circuit, with RadarArea converting between pixels and degrees. A frame is
 * computed pixel by pixel from the scene's cloud tops and rain, blended in premultiplied colours,
 * and gets its label last. The functions keep no state between calls except the glyph table, which
 * is built once.
 */
#include "dataserver/art/RadarArt.h"
#include "dataserver/art/Canvas.h"

#include <QHash>
#include <QPainter>

#include <array>
#include <cmath>

namespace dataserver {
namespace {

// The colours here carry no alpha; whoever writes them straight into pixels or wants them
// translucent has to add the top byte.
constexpr QRgb seaColour = 0x14283a;
constexpr QRgb landColour = 0x38442f;
constexpr QRgb noMapColour = 0x24282c;
constexpr QRgb coastColour = 0x8fb3c8;
constexpr QRgb borderColour = 0xd9c27a;
constexpr QRgb graticuleColour = 0xffffff;
constexpr QRgb circuitColour = 0xff8800;
constexpr double graticuleStepDeg = 0.5;

// Rain rates (mm/h) and the radar colour from each rate up.
constexpr std::array<std::pair<float, QRgb>, 5> rainColours{{
    {0.05f, 0x66cc66}, {0.5f, 0x2ea043}, {2, 0xffdd33}, {5, 0xff8800}, {10, 0xff4444}}};

void fillLand(QImage &map, const RadarArea &area, const art::Geography &geography)
{
    // Every row shares the same longitudes, so they are computed once, at pixel centres (hence the
    // 0.5), and each row then needs a single landAlong call.
    QList<double> longitudes;
    for (int x = 0; x < map.width(); ++x)
        longitudes << area.longitudeAt(x + 0.5);
    for (int y = 0; y < map.height(); ++y) {
        const QList<bool> land = geography.landAlong(area.latitudeAt(y + 0.5), longitudes);
        auto *row = reinterpret_cast<QRgb *>(map.scanLine(y));
        for (int x = 0; x < map.width(); ++x)
            row[x] = 0xff000000 | (land[x] ? landColour : seaColour);
    }
}

// The box in the form Geography takes: y is the latitude, so the rectangle's top() is its southern
// edge.
QRectF lonLatBox(const RadarArea &area)
{
    const double west = area.longitudeAt(0), east = area.longitudeAt(area.sizePx.width());
    const double south = area.latitudeAt(area.sizePx.height()), north = area.latitudeAt(0);
    // Brings the western edge into 0..360 and leaves the width alone: -10 to 5 degrees becomes 350
    // with width 15, a box that runs past 360 instead of splitting in two.
    const double wrappedWest = west - 360 * std::floor(west / 360);
    return QRectF(wrappedWest, south, east - west, north - south);
}

void drawLines(QPainter &painter, const RadarArea &area, const QList<QPolygonF> &lines)
{
    // The pieces are only near the box, so they may reach outside the map; the painter clips them.
    for (const QPolygonF &line : lines) {
        QPolygonF onMap;
        onMap.reserve(line.size());
        for (const QPointF &point : line)
            onMap << area.pointAt(point.x(), point.y());
        painter.drawPolyline(onMap);
    }
}

void drawGraticule(QPainter &painter, const RadarArea &area)
{
    // Alpha 0x1e is 30 of 255, a faint line; fromRgba keeps it, where fromRgb would make the line
    // opaque.
    painter.setPen(QPen(QColor::fromRgba(graticuleColour | 0x1e000000), 1));
    const QSize size = area.sizePx;
    // Starts at the first multiple of the step inside the map: a western edge at 5.2 gives
    // ceil(10.4) * 0.5 = 5.5.
    for (double lon = std::ceil(area.longitudeAt(0) / graticuleStepDeg) * graticuleStepDeg; lon < area.longitudeAt(size.width());
         lon += graticuleStepDeg) {
        const double x = area.pointAt(lon, area.latitudeDeg).x();
        painter.drawLine(QPointF(x, 0), QPointF(x, size.height()));
    }
    for (double lat = std::ceil(area.latitudeAt(size.height()) / graticuleStepDeg) * graticuleStepDeg; lat < area.latitudeAt(0);
         lat += graticuleStepDeg) {
        const double y = area.pointAt(area.longitudeDeg, lat).y();
        painter.drawLine(QPointF(0, y), QPointF(size.width(), y));
    }
}

void drawCircuit(QPainter &painter, const RadarArea &area)
{
    const QPointF centre(area.sizePx.width() / 2.0, area.sizePx.height() / 2.0);
    painter.setPen(QPen(Qt::white, 1.5));
    painter.setBrush(QColor::fromRgb(circuitColour));
    painter.drawEllipse(centre, 4.5, 4.5);
}

QRgb rainColour(float mmPerHour)
{
    // The last threshold reached wins, so rainColours must stay in ascending order: 3 mm/h passes
    // 0.05, 0.5 and 2 and ends yellow. Below the first threshold the result is 0, which the caller
    // reads as no rain.
    QRgb colour = 0;
    for (const auto &[from, rgb] : rainColours) {
        if (mmPerHour >= from)
            colour = rgb;
    }
    return colour;
}

// Cloud colour and opacity (0..255) for a top height in (0, 1].
QRgb cloudPixel(float top, RadarLayer layer, bool night)
{
    // Higher tops are both brighter and more opaque: 0.5 gives grey 172 at alpha 162, and 1 gives
    // solid white.
    if (layer == RadarLayer::Infrared) {
        const int grey = int(90 + 165 * top);
        return qPremultiply(qRgba(grey, grey, grey, int(70 + 185 * top)));
    }
    // Thickness reaches its limit at a top of about 0.77; higher clouds look the same in the
    // visible layer.
    const float thickness = std::min(1.0f, top * 1.3f);
    if (night) {
        const int grey = int(40 + 30 * thickness);
        return qPremultiply(qRgba(grey, grey, grey + 6, int(170 + 70 * thickness)));
    }
    const int white = int(205 + 50 * thickness);
    return qPremultiply(qRgba(white, white, white, int(50 + 170 * thickness)));
}

// a over b, both premultiplied.
QRgb over(QRgb a, QRgb b)
{
    // The share of b that shows through: rain at alpha 200 keeps 55/255 of the cloud, and over an
    // opaque pixel the alpha adds up to 255 again.
    const int keep = 255 - qAlpha(a);
    return qRgba(qRed(a) + qRed(b) * keep / 255, qGreen(a) + qGreen(b) * keep / 255, qBlue(a) + qBlue(b) * keep / 255,
                 qAlpha(a) + qAlpha(b) * keep / 255);
}

// A 5 x 7 pixel face for the time label, one row of five bits per line, top to bottom.
const QHash<QChar, std::array<quint8, 7>> &labelGlyphs()
{
    // The highest of the five bits, 0x10, is the left column. The table is handed out by
    // reference, so that an iterator from constFind can be compared with cend of the same hash.
    static const QHash<QChar, std::array<quint8, 7>> glyphs{
        {u'0', {0x0e, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0e}}, {u'1', {0x04, 0x0c, 0x04, 0x04, 0x04, 0x04, 0x0e}},
        {u'2', {0x0e, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1f}}, {u'3', {0x1f, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0e}},
        {u'4', {0x02, 0x06, 0x0a, 0x12, 0x1f, 0x02, 0x02}}, {u'5', {0x1f, 0x10, 0x1e, 0x01, 0x01, 0x11, 0x0e}},
        {u'6', {0x06, 0x08, 0x10, 0x1e, 0x11, 0x11, 0x0e}}, {u'7', {0x1f, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08}},
        {u'8', {0x0e, 0x11, 0x11, 0x0e, 0x11, 0x11, 0x0e}}, {u'9', {0x0e, 0x11, 0x11, 0x0f, 0x01, 0x02, 0x0c}},
        {u'-', {0x00, 0x00, 0x00, 0x1f, 0x00, 0x00, 0x00}}, {u':', {0x00, 0x0c, 0x0c, 0x00, 0x0c, 0x0c, 0x00}},
        {u'U', {0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0e}}, {u'T', {0x1f, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04}},
        {u'C', {0x0e, 0x11, 0x10, 0x10, 0x10, 0x11, 0x0e}}, {u' ', {0, 0, 0, 0, 0, 0, 0}},
    };
    return glyphs;
}

// Pixels twice the face's size, white on a dark outline so that it reads over any cloud.
void drawLabel(QImage &frame, const TimeLabel &label)
{
    constexpr int scale = 2, advance = 6 * scale;
    QPainter painter(&frame);
    // The whole text is drawn twice, first each dot grown by one pixel on every side in dark, then
    // the plain dots in white. Doing both glyph by glyph would let an outline darken its left
    // neighbour.
    for (const auto &[colour, spread] : {std::pair{QColor(0, 0, 0, 200), 1}, std::pair{QColor(Qt::white), 0}}) {
        int x = label.baseLeft.x();
        for (const QChar c : label.text) {
            const auto glyph = labelGlyphs().constFind(c);
            if (glyph != labelGlyphs().cend()) {
                for (int row = 0; row < 7; ++row) {
                    for (int column = 0; column < 5; ++column) {
                        if ((*glyph)[size_t(row)] & (0x10 >> column))
                            painter.fillRect(x + column * scale - spread, label.baseLeft.y() - (7 - row) * scale - spread,
                                             scale + 2 * spread, scale + 2 * spread, colour);
                    }
                }
            }
            // Also reached for a character without a glyph, which therefore leaves a gap of one
            // cell. A cell is 12 px: five columns and a blank one, doubled.
            x += advance;
        }
    }
}

} // namespace

QByteArray radarBackgroundPng(const RadarArea &area, const art::Geography &geography, bool borders)
{
    QImage map(area.sizePx, QImage::Format_RGB32);
    if (geography.isEmpty())
        map.fill(QColor::fromRgb(noMapColour));
    else
        fillLand(map, area, geography);
    QPainter painter(&map);
    painter.setRenderHint(QPainter::Antialiasing);
    drawGraticule(painter, area);
    const QRectF box = lonLatBox(area);
    painter.setPen(QPen(QColor::fromRgb(coastColour), 1.2));
    drawLines(painter, area, geography.coastNear(box));
    if (borders) {
        painter.setPen(QPen(QColor::fromRgb(borderColour), 1.2, Qt::DashLine));
        drawLines(painter, area, geography.bordersNear(box));
    }
    // Drawn last so that no line crosses the marker.
    drawCircuit(painter, area);
    painter.end();
    return art::pngBytes(map);
}

QByteArray radarFramePng(const RadarScene &scene, RadarLayer layer, const std::optional<TimeLabel> &label)
{
    QImage frame = art::transparentCanvas(scene.sizePx);
    const QRgb nightVeil = qPremultiply(qRgba(0, 0, 10, 150));
    for (int y = 0; y < scene.sizePx.height(); ++y) {
        auto *row = reinterpret_cast<QRgb *>(frame.scanLine(y));
        for (int x = 0; x < scene.sizePx.width(); ++x) {
            // Night is decided for a whole column, and nightColumn is read for the visible layer
            // only; there it needs an entry for every column.
            const bool night = layer == RadarLayer::Visible && scene.nightColumn[size_t(x)];
            const float top = scene.topAt(x, y);
            QRgb pixel = top > 0 ? cloudPixel(top, layer, night) : (night ? nightVeil : 0);
            // Rain lies over whatever the pixel holds, even without a cloud. The mask clears the
            // alpha byte before 0xc8 (200) is set, and premultiplying comes after that, as over()
            // expects.
            if (const QRgb rain = rainColour(scene.rainAt(x, y)))
                pixel = over(qPremultiply((rain & 0xffffff) | 0xc8000000), pixel);
            row[x] = pixel;
        }
    }
    if (label)
        drawLabel(frame, *label);
    return art::pngBytes(frame);
}

} // namespace dataserver
