#pragma once

#include <QList>
#include <QPainterPath>
#include <QPointF>

namespace brisquel {

/// A smooth path through every point in order. Each inner point gets two control points on its
/// tangent (perpendicular to the bisector of the angle its neighbours make), at 0.5 x the
/// shorter adjacent segment, shortened for sharp turns (angle factor 0.75). Inner segments are
/// cubic, the first and last quadratic; two points give a straight line, fewer an empty path.
QPainterPath smoothCurvePath(const QList<QPointF> &points);

} // namespace brisquel
