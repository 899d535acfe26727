#pragma once

#include <QByteArray>
#include <QImage>
#include <QPointF>
#include <QPolygonF>
#include <QSize>

// Shared by the three kinds of picture.
namespace dataserver::art {

// A fully transparent premultiplied ARGB image of the given size in px.
QImage transparentCanvas(QSize sizePx);

QByteArray pngBytes(const QImage &image);

// A regular star with its first point straight up. outerRadius in px;
// innerRatio: inner radius as a fraction of the outer one.
QPolygonF starPolygon(QPointF centre, double outerRadius, int points, double innerRatio);

} // namespace dataserver::art
