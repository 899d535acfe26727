#pragma once

#include "app/MenuRules.h"

#include <QColor>
#include <QRectF>

class QPainter;

namespace brisquel {

/// Flat line icons of the menu and the header, drawn into `box` with a pen of `colour`.
void drawMenuIcon(QPainter *painter, MenuIcon icon, const QRectF &box, const QColor &colour);
/// Three stacked bars.
void drawHamburgerIcon(QPainter *painter, const QRectF &box, const QColor &colour);
/// Three joined dots, the share glyph.
void drawShareIcon(QPainter *painter, const QRectF &box, const QColor &colour);

} // namespace brisquel
