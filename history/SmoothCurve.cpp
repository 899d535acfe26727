#include "history/SmoothCurve.h"

#include <QLineF>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace brisquel {

namespace {

constexpr double kControlDistanceShare = 0.5;
constexpr double kAngleFactor = 0.75;

struct ControlPair {
    QPointF towardPrevious;
    QPointF towardNext;
};

struct Band {
    double top;
    double bottom;
};

/// The share (0..1) of an offset from `from` that keeps its y inside the band.
double shareInside(QPointF from, QPointF offset, Band band)
{
    const double y = from.y() + offset.y();
    if (y < band.top)
        return (band.top - from.y()) / offset.y();
    if (y > band.bottom)
        return (band.bottom - from.y()) / offset.y();
    return 1;
}

QPointF polar(double length, double angle)
{
    return {length * std::cos(angle), length * std::sin(angle)};
}

/// Control points of the inner point `p1` between `p0` and `p2`.
ControlPair controlPairAt(QPointF p0, QPointF p1, QPointF p2, Band band)
{
    const double a = QLineF(p0, p1).length();
    const double b = QLineF(p1, p2).length();
    const double c = QLineF(p0, p2).length();
    if (a == 0 || b == 0)
        return {p1, p1};

    // Angle at p1; acos's argument can drift past +-1 by rounding.
    const double cosine = std::clamp((a * a + b * b - c * c) / (2 * a * b), -1.0, 1.0);
    const double turn = std::acos(cosine);

    // Both neighbours at the same distance from p1, so their sum points along the bisector.
    const double shorter = std::min(a, b);
    const QPointF toPrevious = (p0 - p1) * (shorter / a);
    const QPointF toNext = (p2 - p1) * (shorter / b);
    QPointF bisector = -(toPrevious + toNext);
    if (bisector.isNull())
        bisector = {-toNext.y(), toNext.x()}; // straight through: tangent along the line
    const double theta = std::atan2(bisector.y(), bisector.x());

    const double distance = shorter * kControlDistanceShare
                          * ((1 - kAngleFactor) + kAngleFactor * turn / std::numbers::pi);
    const double tangent = theta + std::numbers::pi / 2;
    // Both control points shrink together, so the curve stays smooth through p1.
    const QPointF offset = polar(distance, tangent);
    const double share = std::clamp(std::min(shareInside(p1, offset, band), shareInside(p1, -offset, band)), 0.0, 1.0);
    const QPointF first = p1 + offset * share;
    const QPointF second = p1 - offset * share;
    if (QLineF(first, p2).length() > QLineF(second, p2).length())
        return {first, second};
    return {second, first};
}

} // namespace

QPainterPath smoothCurvePath(const QList<QPointF> &points, double topY, double bottomY)
{
    QPainterPath path;
    if (points.size() < 2)
        return path;
    path.moveTo(points.first());
    if (points.size() == 2) {
        path.lineTo(points.last());
        return path;
    }

    QList<ControlPair> controls(points.size());
    for (qsizetype i = 1; i + 1 < points.size(); ++i)
        controls[i] = controlPairAt(points[i - 1], points[i], points[i + 1], {topY, bottomY});

    const qsizetype last = points.size() - 1;
    path.quadTo(controls[1].towardPrevious, points[1]);
    for (qsizetype i = 1; i + 1 < last; ++i)
        path.cubicTo(controls[i].towardNext, controls[i + 1].towardPrevious, points[i + 1]);
    path.quadTo(controls[last - 1].towardNext, points[last]);
    return path;
}

} // namespace brisquel
