#pragma once

#include "app/base/Describable.h"

#include <QList>
#include <QRectF>
#include <QString>

namespace brisquel {


/// The role of a touch-taking item by its name ("button7" a menu entry, "degreeF_row" with a
/// check box a check box, "tile_3" a list item, ...); a button when nothing else fits.
ControlRole controlRoleOf(const QString &itemName, bool hasCheckBox);

/// The English short name of a control that shows no text ("Menu", "Share", "Add to
/// calendar", ...); empty for the others.
QString shortControlName(const QString &itemName);

/// Items that take touches only to keep them from what lies beneath (the menu's dimmed area,
/// the settings screen's cover): never controls.
bool isTouchBlocker(const QString &itemName);

/// Reading order of rectangles: top to bottom, and left to right within a row (rectangles
/// whose tops lie within `rowSlackPx` of the row's first). Returns the indices in that order.
QList<int> readingOrder(const QList<QRectF> &rects, double rowSlackPx = 8);

enum class MoveDirection { Up, Down, Left, Right };
/// The rectangle an arrow key moves to from `current`: the nearest whose centre lies beyond the
/// current centre in that direction, distance across the direction counting double; -1 when
/// none lies that way.
int nextInDirection(const QList<QRectF> &rects, int current, MoveDirection direction);

/// Tab and Shift+Tab through `count` controls, wrapping round; from none (-1) Tab goes to the
/// first and Shift+Tab to the last. -1 when there are no controls.
int tabStep(int count, int current, bool backwards);

/// The scroll position that brings [top, top + height) of a content (at rest position 0) into
/// a frame `frame` long now scrolled to `position`; `position` when it is in view already.
double scrollToShow(double top, double height, double frame, double position);

} // namespace brisquel
