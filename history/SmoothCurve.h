#pragma once

#include <QList>
#include <QPainterPath>
#include <QPointF>

#include <limits>

namespace brisquel {

/// A smooth path through every point in order. Each inner point gets two control points on its
/// tangent (perpendicular to the bisector of the angle its neighbours make), at 0.5 x the
/// shorter adjacent segment, shortened for sharp turns (angle factor 0.75). Inner segments are
/// cubic, the first and last quadratic; two points give a straight line, fewer an empty path.
/// When the points lie within the band `topY`..`bottomY`, so does the curve: control points that
/// would leave it are drawn in along their tangent.
QPainterPath smoothCurvePath(const QList<QPointF> &points,
                             double topY = -std::numeric_limits<double>::infinity(),
                             double bottomY = std::numeric_limits<double>::infinity());

} // namespace brisquel
