// Circuit outlines, drawn from point lists kept as data.
//
// Point list format (tracks/<circuit>.txt, plain UTF-8 text):
//   - one point per line: two numbers "x y" separated by blanks; any unit, as
//     the drawing is scaled to fit; y grows downwards, as on a screen;
//   - the points follow the track in lap order and the outline
//     closes itself from the last point back to the first;
//   - the first point is the start/finish line;
//   - blank lines and lines starting with "#" are comments.
// A file with any other line, fewer than 3 or more than maxPoints points, or
// larger than maxFileBytes is not a track.

#include "dataserver/art/Art.h"
#include "dataserver/art/Canvas.h"

#include <QFile>
#include <QLineF>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>

#include <cmath>

namespace dataserver {
namespace {

constexpr qint64 maxFileBytes = 64 * 1024;
constexpr int maxPoints = 1000;
constexpr QSizeF normalBoxPx(300, 220);
constexpr double marginPx = 12;
constexpr double lineWidthPx = 6;

QList<QPointF> parseTrackPoints(const QByteArray &text)
{
    QList<QPointF> points;
    for (const QByteArray &rawLine : text.split('\n')) {
        const QByteArray line = rawLine.trimmed();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        const QList<QByteArray> fields = line.simplified().split(' ');
        bool xOk = false, yOk = false;
        const double x = fields.value(0).toDouble(&xOk), y = fields.value(1).toDouble(&yOk);
        if (fields.size() != 2 || !xOk || !yOk || !std::isfinite(x) || !std::isfinite(y))
            return {};
        points << QPointF(x, y);
    }
    if (points.size() < 3 || points.size() > maxPoints)
        return {};
    return points;
}

QList<QPointF> loadTrackPoints(const QString &dataDir, const QString &servedFileName)
{
    // The name comes from a client: only plain names, so that it never leaves tracks/.
    static const QRegularExpression servedName(QStringLiteral("^([a-z0-9][a-z0-9-]*)\\.png$"));
    const QRegularExpressionMatch match = servedName.match(servedFileName);
    if (!match.hasMatch())
        return {};
    QFile file(dataDir + QStringLiteral("/tracks/") + match.captured(1) + QStringLiteral(".txt"));
    if (!file.open(QIODevice::ReadOnly) || file.size() > maxFileBytes)
        return {};
    return parseTrackPoints(file.read(maxFileBytes));
}

// Px of the normal drawing per unit of the point list: as large as fits the
// box with a margin on every side.
double normalScale(const QRectF &trackBounds)
{
    const double tiny = 1e-9; // a straight line of points still gets a finite scale
    return std::min((normalBoxPx.width() - 2 * marginPx) / std::max(trackBounds.width(), tiny),
                    (normalBoxPx.height() - 2 * marginPx) / std::max(trackBounds.height(), tiny));
}

// Size of the normal drawing in px, in the track's proportions.
QSize normalImageSize(const QRectF &trackBounds)
{
    const double scale = normalScale(trackBounds);
    // The side that sets the scale comes out at the box size give or take a
    // rounding error, which must not add a pixel beyond the box.
    auto wholePx = [](double px) { return int(std::ceil(px - 1e-6)); };
    return QSize(wholePx(trackBounds.width() * scale + 2 * marginPx),
                 wholePx(trackBounds.height() * scale + 2 * marginPx));
}

QPointF unitVector(QPointF v)
{
    const double length = std::hypot(v.x(), v.y());
    return length > 0 ? v / length : QPointF();
}

// A closed smooth curve through the points. Each point's tangent points from
// its previous to its next neighbour, and the control arms are a third of
// their segment, so that a long straight beside a tight corner neither bulges
// nor overshoots.
QPainterPath smoothClosedPath(const QList<QPointF> &points)
{
    const qsizetype n = points.size();
    auto at = [&](qsizetype i) { return points[(i % n + n) % n]; };
    QPainterPath path(points.first());
    for (qsizetype i = 0; i < n; ++i) {
        const double armLength = QLineF(at(i), at(i + 1)).length() / 3;
        const QPointF c1 = at(i) + unitVector(at(i + 1) - at(i - 1)) * armLength;
        const QPointF c2 = at(i + 1) - unitVector(at(i + 2) - at(i)) * armLength;
        path.cubicTo(c1, c2, at(i + 1));
    }
    path.closeSubpath();
    return path;
}

// A chequered bar across the track at the first point, in image px.
void drawStartFinish(QPainter &p, const QList<QPointF> &points, double lineWidth)
{
    const QLineF along(points.last(), points[1]);
    p.save();
    p.translate(points.first());
    p.rotate(-along.angle());
    const int squaresAcross = 4;
    const double square = lineWidth;
    for (int across = 0; across < squaresAcross; ++across) {
        for (int row = 0; row < 2; ++row) {
            const QRectF cell(-square + row * square, (across - squaresAcross / 2.0) * square, square, square);
            p.fillRect(cell, (across + row) % 2 == 0 ? Qt::black : Qt::white);
        }
    }
    p.restore();
}

QImage drawTrack(const QList<QPointF> &trackPoints, bool large)
{
    const QRectF bounds = QPolygonF(trackPoints).boundingRect();
    const int factor = large ? 2 : 1;
    const QSize size = normalImageSize(bounds) * factor;
    const double scale = normalScale(bounds) * factor;
    const QPointF offset((size.width() - bounds.width() * scale) / 2, (size.height() - bounds.height() * scale) / 2);
    QList<QPointF> points;
    for (const QPointF &point : trackPoints)
        points << offset + (point - bounds.topLeft()) * scale;

    QImage image = art::transparentCanvas(size);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::white, lineWidthPx * factor, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(smoothClosedPath(points));
    drawStartFinish(painter, points, lineWidthPx * factor);
    painter.end();
    return image;
}

} // namespace

QByteArray trackPng(const QString &dataDir, const QString &servedFileName, bool large)
{
    const QList<QPointF> points = loadTrackPoints(dataDir, servedFileName);
    if (points.isEmpty())
        return {};
    return art::pngBytes(drawTrack(points, large));
}

} // namespace dataserver
