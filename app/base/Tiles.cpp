/*
 * Draws a tree of graphics items into an image and cuts that image into pixmap tiles.
 * splitBitmapToMC runs the whole path: renderGraphic measures the tree, rasterArea turns the
 * bounds into a limited whole-pixel area, paintTree draws the items without needing a scene, and
 * tileRects divides the result. The area's top left travels along as the origin, because the image
 * may start left of or above the graphic's own 0,0 and each tile must land where its pixels were
 * drawn.
 */
#include "app/base/Tiles.h"

#include <QGraphicsItem>
#include <QGraphicsItemGroup>
#include <QGraphicsPixmapItem>
#include <QPainter>
#include <QStyleOptionGraphicsItem>
#include <QtDebug>

#include <algorithm>
#include <cmath>

namespace brisquel {

namespace {

constexpr int kTileColumns = 10;
constexpr int kTileRows = 3;

/// A tile whose edges are snapped to whole device pixels, so that neighbouring tiles meet
/// without a gap or an overlap however the view scales the stage.
class TileItem : public QGraphicsPixmapItem {
public:
    using QGraphicsPixmapItem::QGraphicsPixmapItem;

    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override
    {
        const QTransform toDevice = painter->worldTransform();
        if (toDevice.type() > QTransform::TxScale) { // rotated or sheared: no shared grid to snap to
            QGraphicsPixmapItem::paint(painter, option, widget);
            return;
        }
        // Neighbours map their shared edge to the same device x or y and round it the same way.
        const QRectF device = toDevice.mapRect(QRectF(QPointF(0, 0), pixmap().deviceIndependentSize()));
        // QRect's second corner is inclusive, hence the -1. At scale 1.25 a tile from 0 to 50 ends
        // at 62.5, which rounds to 63, so its last pixel is 62; the neighbour starting at 50
        // begins at pixel 63.
        const QRect target(QPoint(qRound(device.left()), qRound(device.top())),
                           QPoint(qRound(device.right()) - 1, qRound(device.bottom()) - 1));
        if (target.isEmpty())
            return;
        painter->save();
        // The target is already in device pixels, so the view's transform must not be applied a
        // second time.
        painter->resetTransform();
        painter->setRenderHint(QPainter::Antialiasing, false);
        // A tile shown at its own size is copied pixel for pixel; smoothing is only for a
        // stretched or shrunk one.
        painter->setRenderHint(QPainter::SmoothPixmapTransform, target.size() != pixmap().size());
        painter->drawPixmap(target, pixmap());
        painter->restore();
    }
};

QList<QGraphicsItem *> inStackingOrder(const QGraphicsItem *item)
{
    QList<QGraphicsItem *> children = item->childItems();
    // The sort is stable so that siblings with equal z values keep the order childItems() gave
    // them.
    std::stable_sort(children.begin(), children.end(),
                     [](const QGraphicsItem *a, const QGraphicsItem *b) { return a->zValue() < b->zValue(); });
    return children;
}

// Declared ahead because paintTree and paintChildren call each other, one level of the tree per
// round.
void paintTree(QPainter *painter, QGraphicsItem *item, const QTransform &toImage, double opacity);

void paintChildren(QPainter *painter, QGraphicsItem *item, const QTransform &toImage, double opacity,
                   bool behindParent)
{
    for (QGraphicsItem *child : inStackingOrder(item)) {
        // A hidden child is skipped with its whole subtree. The child's transform is applied
        // first, then the parent's way to the image, and opacities multiply: 0.5 inside 0.5 paints
        // at 0.25.
        if (child->isVisible() && bool(child->flags() & QGraphicsItem::ItemStacksBehindParent) == behindParent)
            paintTree(painter, child, child->itemTransform(item) * toImage, opacity * child->opacity());
    }
}

void paintTree(QPainter *painter, QGraphicsItem *item, const QTransform &toImage, double opacity)
{
    // Children flagged to stack behind go first, then the item, then the others. The painter's
    // transform and opacity are set after the first pass because painting those children leaves
    // their own values behind.
    paintChildren(painter, item, toImage, opacity, true);
    if (!(item->flags() & QGraphicsItem::ItemHasNoContents)) {
        painter->setTransform(toImage);
        painter->setOpacity(opacity);
        QStyleOptionGraphicsItem option;
        // The whole bounds count as exposed, so an item that paints only its exposed part still
        // draws completely.
        option.exposedRect = item->boundingRect();
        item->paint(painter, &option, nullptr);
    }
    paintChildren(painter, item, toImage, opacity, false);
}

} // namespace

QRect rasterArea(const QRectF &bounds, bool *cut)
{
    if (cut)
        *cut = false;
    if (!std::isfinite(bounds.left()) || !std::isfinite(bounds.top()) || !std::isfinite(bounds.right())
        || !std::isfinite(bounds.bottom())) {
        if (cut)
            *cut = true;
        return {};
    }
    // Measured from the graphic's origin; parts drawn left of or above it are kept as well.
    const double left = std::min(0.0, std::floor(bounds.left()));
    const double top = std::min(0.0, std::floor(bounds.top()));
    const double width = std::max(0.0, std::ceil(bounds.right())) - left;
    const double height = std::max(0.0, std::ceil(bounds.bottom())) - top;
    // Cut in doubles: no int holds the edges of a graphic drawn at 1e308.
    const double keptHeight = std::min(height, double(kMaxRasterSide));
    // Height is settled first and width gets what the pixel budget leaves: 6,144,000 pixels allow
    // 7680 columns at height 800, but only 375 at height 16384. The test on keptHeight avoids
    // dividing by zero.
    const double widthBound = keptHeight > 0 ? std::min(double(kMaxRasterSide), std::floor(kMaxRasterPixels / keptHeight)) : 0;
    const double keptWidth = std::min(width, widthBound);
    if (cut)
        *cut = keptWidth < width || keptHeight < height || left < -kMaxRasterSide || top < -kMaxRasterSide;
    // The edges are limited before the casts, since converting a double that does not fit an int
    // is undefined.
    return QRect(int(std::max(left, -double(kMaxRasterSide))), int(std::max(top, -double(kMaxRasterSide))),
                 int(keptWidth), int(keptHeight));
}

RenderedGraphic renderGraphic(QGraphicsItem *graphic)
{
    const QRectF bounds = graphic->boundingRect() | graphic->childrenBoundingRect();
    bool cut = false;
    const QRect area = rasterArea(bounds, &cut);
    if (cut)
        qInfo().noquote() << "graphic of" << bounds.width() << "x" << bounds.height() << "cut to" << area.width()
                          << "x" << area.height() << "pixels";

    RenderedGraphic rendered{QImage(area.size(), QImage::Format_ARGB32_Premultiplied), area.topLeft()};
    // An empty area, or an image that cannot be allocated, gives a null image, which a QPainter
    // cannot draw on. Callers must expect this result.
    if (rendered.image.isNull())
        return rendered;
    // A new QImage has uninitialised pixels, so it is cleared before anything is blended onto it.
    rendered.image.fill(Qt::transparent);
    QPainter painter(&rendered.image);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing
                           | QPainter::SmoothPixmapTransform);
    // Moves the area's top left to pixel 0,0: with a left edge of -4, everything shifts 4 px to
    // the right.
    paintTree(&painter, graphic, QTransform::fromTranslate(-area.left(), -area.top()), 1.0);
    return rendered;
}

QList<QRect> tileRects(QSize size)
{
    const int tileWidth = size.width() / kTileColumns;
    const int tileHeight = size.height() / kTileRows;
    QList<QRect> tiles;
    for (int column = 0; column < kTileColumns; ++column) {
        const int x = column * tileWidth;
        // For an image of 325 x 100, nine columns are 32 wide and the last starts at 288 with 37;
        // the rows are 33, 33 and 34 high. At width 7 the first nine columns are empty and the
        // last takes all 7.
        const int width = column == kTileColumns - 1 ? size.width() - x : tileWidth;
        for (int row = 0; row < kTileRows; ++row) {
            const int y = row * tileHeight;
            const int height = row == kTileRows - 1 ? size.height() - y : tileHeight;
            if (width > 0 && height > 0)
                tiles.append(QRect(x, y, width, height));
        }
    }
    return tiles;
}

bool outsideClip(const QPainter &painter, const QRectF &rect)
{
    // Only the clip's bounding rectangle is compared, so false can also mean that the rect lies in
    // a gap of an irregular clip. Without a clip the answer is false.
    return painter.hasClipping() && !painter.clipBoundingRect().intersects(rect);
}

QGraphicsItemGroup *splitBitmapToMC(QGraphicsItem *graphic)
{
    auto *group = new QGraphicsItemGroup;
    // Only the position is carried over. The graphic's own transform and opacity are neither drawn
    // into the tiles nor set on the group. A null image yields a group without tiles.
    group->setPos(graphic->pos());
    const RenderedGraphic rendered = renderGraphic(graphic);
    for (const QRect &tile : tileRects(rendered.image.size())) {
        auto *item = new TileItem(QPixmap::fromImage(rendered.image.copy(tile)), group);
        item->setPos(rendered.origin + tile.topLeft());
    }
    return group;
}

} // namespace brisquel
