#pragma once

#include <QColor>
#include <QFont>
#include <QString>

class QGraphicsItem;
class QGraphicsObject;
class QGraphicsTextItem;

namespace brisquel {

/// Width in pixels of a single line of `text` in `font`.
qreal textWidthPx(const QString &text, const QFont &font);

/// `font` at the largest pixel size from `startPx` down at which a single line of `text` is at
/// most `maxWidthPx` wide.
QFont fittedFont(const QString &text, QFont font, int startPx, qreal maxWidthPx);

/// A single-line text field in `font` at `startPx`, reduced one pixel size at a time while the
/// text is wider than `maxWidthPx`.
QGraphicsTextItem *fittedText(const QString &text, QFont font, int startPx, qreal maxWidthPx,
                              const QColor &colour, QGraphicsItem *parent);

/// Reduces an existing field's font one pixel size at a time while its text is wider than
/// `maxWidthPx`.
void shrinkTextToFit(QGraphicsTextItem *field, qreal maxWidthPx);

/// The first descendant of `root` (depth first) that is a graphics object named `name`.
QGraphicsObject *findNamedItem(const QGraphicsItem *root, const QString &name);

} // namespace brisquel
