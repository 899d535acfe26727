#pragma once

#include <QImage>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>

class QGraphicsItem;
class QGraphicsItemGroup;
class QPainter;

namespace brisquel {

/// A finished graphic drawn into an image: `image` holds the graphic's own coordinates from
/// `origin` (the graphic's 0,0 or further up-left where it draws there) to its right and bottom.
struct RenderedGraphic {
    QImage image;
    QPoint origin;
};

/// Largest raster a graphic is drawn into: no side longer than kMaxRasterSide and no more pixels
/// than sixteen 480 x 800 screens (24 MB), which holds the widest chart strip with room to spare.
constexpr int kMaxRasterSide = 16384;
constexpr qint64 kMaxRasterPixels = 16LL * 480 * 800;

/// The whole-pixel area a graphic with `bounds` is drawn into, in its own coordinates: from its
/// origin (or further up-left where it draws there) to its right and bottom, cut to the raster
/// bounds on the right and at the bottom. Bounds that are not finite give an empty area. `cut`
/// (when given) says whether anything was left out.
QRect rasterArea(const QRectF &bounds, bool *cut = nullptr);

/// Draws a graphic and its children at scale 1, anti-aliased, onto a transparent image. The
/// graphic's own position, transform and opacity are left out; its children's are applied.
/// A graphic larger than the raster bounds is cut to them, with a log line.
RenderedGraphic renderGraphic(QGraphicsItem *graphic);

/// The 10 x 3 grid of tiles over an image of `size`: tiles of the truncated size width / 10 by
/// height / 3, the last column and row widened to the image's edge so nothing is left out.
/// Tiles of zero size (an image narrower than ten pixels) are left out.
QList<QRect> tileRects(QSize size);

/// Whether `rect` (in the painter's coordinates) lies wholly outside the painter's clip. A scene
/// drawn into an image offers every item of a tree, shown or not: an item that draws much asks
/// this first, so that a screen costs what it shows.
bool outsideClip(const QPainter &painter, const QRectF &rect);

/// The graphic as a group of image tiles, placed at the graphic's position, ready to be shown in
/// its place. The graphic itself is not changed; the caller owns the group.
QGraphicsItemGroup *splitBitmapToMC(QGraphicsItem *graphic);

} // namespace brisquel
