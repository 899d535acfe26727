/*
 * Drawing helpers for the pictures: a cleared image to paint on, its PNG encoding in memory, and
 * the outline of a star.
 */
#include "dataserver/art/Canvas.h"

#include <QBuffer>
#include <QtMath>

namespace dataserver::art {

QImage transparentCanvas(QSize sizePx)
{
    QImage image(sizePx, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

QByteArray pngBytes(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QPolygonF starPolygon(QPointF centre, double outerRadius, int points, double innerRatio)
{
    QPolygonF star;
    const int corners = 2 * points;
    // Outer and inner corners alternate: 5 points give ten corners 36 degrees apart, starting at
    // -90 degrees, which is up because y grows downwards.
    for (int i = 0; i < corners; ++i) {
        const double radius = (i % 2 == 0) ? outerRadius : outerRadius * innerRatio;
        const double angleRad = -M_PI / 2 + i * M_PI / points;
        star << centre + QPointF(radius * qCos(angleRad), radius * qSin(angleRad));
    }
    return star;
}

} // namespace dataserver::art
