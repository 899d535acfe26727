#pragma once

#include <QImage>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>

class QGraphicsItem;
class QGraphicsItemGroup;

namespace brisquel {

/// A finished graphic drawn into an image: `image` holds the graphic's own coordinates from
/// `origin` (the graphic's 0,0 or further up-left where it draws there) to its right and bottom.
struct RenderedGraphic {
    QImage image;
    QPoint origin;
};

/// Draws a graphic and its children at scale 1, anti-aliased, onto a transparent image. The
/// graphic's own position, transform and opacity are left out; its children's are applied.
RenderedGraphic renderGraphic(QGraphicsItem *graphic);

/// The 10 x 3 grid of tiles over an image of `size`: tiles of the truncated size width / 10 by
/// height / 3, the last column and row widened to the image's edge so nothing is left out.
/// Tiles of zero size (an image narrower than ten pixels) are left out.
QList<QRect> tileRects(QSize size);

/// The graphic as a group of image tiles, placed at the graphic's position, ready to be shown in
/// its place. The graphic itself is not changed; the caller owns the group.
QGraphicsItemGroup *splitBitmapToMC(QGraphicsItem *graphic);

} // namespace brisquel
