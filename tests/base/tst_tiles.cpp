/*
 * Checks that a drawing cut into a grid of raster tiles looks the same as the drawing itself. The
 * first tests take the pure geometry, tileRects and rasterArea; the others send real items through
 * splitBitmapToMC and judge the result by its pixels, either with renderGraphic or by painting a
 * scene. The group that splitBitmapToMC returns belongs to the caller until a scene takes it. Size
 * limits come from kMaxRasterSide and kMaxRasterPixels, so changing either constant also changes
 * numbers written out in the tables.
 */
#include "app/base/Fonts.h"
#include "app/base/TextStyles.h"
#include "app/base/Tiles.h"

#include <QBrush>
#include <QGraphicsEllipseItem>
#include <QGraphicsItemGroup>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QLinearGradient>
#include <QPainter>
#include <QPen>
#include <QtTest>

#include <limits>
#include <memory>

using namespace brisquel;

namespace {

/// A finished block: a gradient panel, a translucent circle, a text and a line that reaches left
/// of and above the block's origin.
std::unique_ptr<QGraphicsItemGroup> makeGraphic(QSizeF size)
{
    auto graphic = std::make_unique<QGraphicsItemGroup>();
    // A position other than zero lets the tests see that it is carried over to the tiled group and
    // not drawn into the tiles.
    graphic->setPos(12, 34);
    // The gradient runs over the full height, so a tile that started it anew would differ from the
    // untiled drawing.
    QLinearGradient gradient(0, 0, 0, size.height());
    gradient.setColorAt(0, QColor(0x33B5E5));
    gradient.setColorAt(1, QColor(0x0099CC));
    auto *panel = new QGraphicsRectItem(QRectF(QPointF(0, 0), size), graphic.get());
    panel->setPen(Qt::NoPen);
    panel->setBrush(gradient);
    // Fractional coordinates give soft, partly transparent edges, which show small shifts between
    // tiles that whole pixels would hide.
    auto *circle = new QGraphicsEllipseItem(20.3, 10.7, size.width() / 2, size.height() / 2, graphic.get());
    circle->setBrush(QColor(255, 136, 0, 160));
    circle->setPen(QPen(Qt::white, 1.5));
    circle->setOpacity(0.8);
    QGraphicsTextItem *text = createTextItem(QStringLiteral("Mugello 2014"), Fonts::lightItalic(16), Qt::white,
                                             graphic.get());
    text->setPos(5.5, size.height() - 22);
    // The line starts at (-6, -3) and its pen is 2 wide, so the drawn area begins one further out,
    // at (-7, -4).
    auto *line = new QGraphicsLineItem(-6, -3, size.width() - 1, size.height() - 1, graphic.get());
    line->setPen(QPen(QColor(0xFF4444), 2));
    return graphic;
}

} // namespace

class TilesTest : public QObject {
    Q_OBJECT
private slots:
    void tileRectsCoverTheImageOnce_data();
    void tileRectsCoverTheImageOnce();
    void tilesEqualTheUntiledDrawing_data();
    void tilesEqualTheUntiledDrawing();
    void tilesMeetWithoutSeamsWhenTheViewScales_data();
    void tilesMeetWithoutSeamsWhenTheViewScales();
    void emptyGraphicGivesAnEmptyGroup();
    void rasterAreaIsBounded_data();
    void rasterAreaIsBounded();
    void hugeGraphicRendersWithinTheBound();
};

void TilesTest::tileRectsCoverTheImageOnce_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QSize>("firstTile");
    // The grid is ten columns by three rows: 470 / 10 = 47 and 150 / 3 = 50.
    QTest::newRow("divisible") << QSize(470, 150) << QSize(47, 50);
    // 479 / 10 gives 47 with 9 left over, so the last column is 56 wide; 187 / 3 gives 62 with 1
    // left, so the last row is 63 high.
    QTest::newRow("remainders go to the last column and row") << QSize(479, 187) << QSize(47, 62);
    // Dividing 7 by 10 would give tiles of width zero. The first tile is the whole image instead.
    QTest::newRow("narrower than ten pixels") << QSize(7, 2) << QSize(7, 2);
}

void TilesTest::tileRectsCoverTheImageOnce()
{
    QFETCH(QSize, size);
    const QList<QRect> tiles = tileRects(size);
    QTEST(tiles.first().size(), "firstTile");
    QVERIFY(tiles.size() <= 30);
    // One counter per pixel, stored row by row.
    QList<int> covered(size.width() * size.height(), 0);
    for (const QRect &tile : tiles) {
        // QRect's bottom and right are the last pixels inside it, hence the <= in both loops.
        for (int y = tile.top(); y <= tile.bottom(); ++y)
            for (int x = tile.left(); x <= tile.right(); ++x)
                ++covered[y * size.width() + x];
    }
    // A count of 0 would be a gap and 2 an overlap, which would darken translucent pixels; exactly
    // 1 excludes both.
    QVERIFY(std::all_of(covered.cbegin(), covered.cend(), [](int n) { return n == 1; }));
}

void TilesTest::tilesEqualTheUntiledDrawing_data()
{
    QTest::addColumn<QSizeF>("size");
    QTest::newRow("divisible") << QSizeF(470, 150);
    QTest::newRow("uneven, fractional") << QSizeF(476.6, 188.3);
}

void TilesTest::tilesEqualTheUntiledDrawing()
{
    QFETCH(QSizeF, size);
    const std::unique_ptr<QGraphicsItemGroup> graphic = makeGraphic(size);
    // The reference is rendered before the split, so nothing the split might do to the graphic can
    // reach it.
    const RenderedGraphic untiled = renderGraphic(graphic.get());
    QVERIFY(untiled.origin.x() <= -7 && untiled.origin.y() <= -4); // the line reaches past the origin

    const std::unique_ptr<QGraphicsItemGroup> tiles(splitBitmapToMC(graphic.get()));
    QCOMPARE(tiles->pos(), QPointF(12, 34));
    QCOMPARE(tiles->childItems().size(), 30);
    // Rendering the tiles through the same function gives two images that can be compared
    // directly, including where they start.
    const RenderedGraphic retiled = renderGraphic(tiles.get());
    QCOMPARE(retiled.origin, untiled.origin);
    QCOMPARE(retiled.image.size(), untiled.image.size());
    // Both go to one format first, since images of different formats don't compare equal. The
    // match is exact, without tolerance.
    QCOMPARE(retiled.image.convertToFormat(QImage::Format_ARGB32),
             untiled.image.convertToFormat(QImage::Format_ARGB32));
}

void TilesTest::tilesMeetWithoutSeamsWhenTheViewScales_data()
{
    QTest::addColumn<double>("scale");
    // Apart from 3.0 these factors are fractional, so tile edges fall between view pixels, where
    // smoothing could let the background through.
    for (double scale : {0.8, 1.37, 1.5, 2.25, 3.0})
        QTest::newRow(qPrintable(QString::number(scale))) << scale;
}

void TilesTest::tilesMeetWithoutSeamsWhenTheViewScales()
{
    QFETCH(double, scale);
    // An opaque white block on black: any darker pixel inside it is a seam between tiles.
    QGraphicsRectItem block(0, 0, 473, 187);
    block.setPen(Qt::NoPen);
    block.setBrush(Qt::white);
    // The quarter pixel keeps the block itself off the pixel grid even before scaling.
    block.setPos(5.25, 3);
    QGraphicsScene scene(0, 0, 480, 200);
    scene.setBackgroundBrush(Qt::black);
    // The scene takes over the tiled group and deletes it. The block stays on the stack and is
    // never added to the scene.
    scene.addItem(splitBitmapToMC(&block));

    QImage view(int(480 * scale), int(200 * scale), QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&view);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    painter.scale(scale, scale);
    scene.render(&painter, QRectF(0, 0, 480, 200), QRectF(0, 0, 480, 200));
    painter.end();

    // The block's own edge blends with black, so it is left out: the area is widened to whole
    // pixels and then drawn in by 2. At scale 0.8 it runs from 4.2 to 382.6 across, and columns 6
    // to 380 are checked.
    const QRect inside = QRectF(5.25 * scale, 3 * scale, 473 * scale, 187 * scale).toAlignedRect().adjusted(2, 2, -2, -2);
    // The message is formatted only for the first seam: QVERIFY2 builds it on every call.
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            if (qRed(view.pixel(x, y)) != 255)
                QFAIL(qPrintable(QString("seam at %1,%2").arg(x).arg(y)));
}

void TilesTest::emptyGraphicGivesAnEmptyGroup()
{
    QGraphicsItemGroup graphic;
    graphic.setPos(3, 4);
    // Nothing to draw still gives a group and not a null pointer, so callers can place it without
    // a check.
    const std::unique_ptr<QGraphicsItemGroup> tiles(splitBitmapToMC(&graphic));
    QVERIFY(tiles->childItems().isEmpty());
    QCOMPARE(tiles->pos(), QPointF(3, 4));
}

void TilesTest::rasterAreaIsBounded_data()
{
    QTest::addColumn<QRectF>("bounds");
    QTest::addColumn<QRect>("area");
    QTest::addColumn<bool>("cut");
    const double inf = std::numeric_limits<double>::infinity();
    QTest::newRow("chart strip") << QRectF(0, 0, 1400, 230) << QRect(0, 0, 1400, 230) << false;
    // Edges are moved outwards to whole pixels: -6.5 becomes -7 and 93.5 becomes 94, so the width
    // is 101 instead of 100.
    QTest::newRow("reaches up and left") << QRectF(-6.5, -3, 100, 50) << QRect(-7, -3, 101, 50) << false;
    QTest::newRow("longer than a side") << QRectF(0, 0, 40000, 100) << QRect(0, 0, kMaxRasterSide, 100) << true;
    QTest::newRow("taller than a side") << QRectF(0, 0, 10, 20000) << QRect(0, 0, 10, kMaxRasterSide) << true;
    // Neither side is over its own limit here, but ten million pixels are too many. The width
    // gives way and the height is kept.
    QTest::newRow("more pixels than the bound") << QRectF(0, 0, 10000, 1000) << QRect(0, 0, 6144, 1000) << true;
    QTest::newRow("drawn at 1e308") << QRectF(0, 0, 1e308, 100) << QRect(0, 0, kMaxRasterSide, 100) << true;
    // The part next to the origin is kept, from -kMaxRasterSide up to 0. Values this large don't
    // fit an int, so they must be limited before the conversion.
    QTest::newRow("reaching to -1e308") << QRectF(-1e308, 0, 10, 10) << QRect(-kMaxRasterSide, 0, kMaxRasterSide, 10) << true;
    // Without a usable size there is nothing to limit, so the area is empty and still reported as
    // cut.
    QTest::newRow("NaN width") << QRectF(0, 0, qQNaN(), 10) << QRect() << true;
    QTest::newRow("infinite height") << QRectF(0, 0, 10, inf) << QRect() << true;
}

void TilesTest::rasterAreaIsBounded()
{
    QFETCH(QRectF, bounds);
    QFETCH(bool, cut);
    // Starting from the opposite value makes the test fail if the call leaves the flag untouched.
    bool reported = !cut; // the call sets it either way
    QTEST(rasterArea(bounds, &reported), "area");
    QCOMPARE(reported, cut);
}

void TilesTest::hugeGraphicRendersWithinTheBound()
{
    // A chart of thousands of periods once took 383 MB: the raster is cut, the rest is tiled.
    QGraphicsRectItem strip(0, 0, 35.0 * 5000, 230);
    strip.setPen(Qt::NoPen);
    strip.setBrush(Qt::white);
    // The message must be announced before the call that logs it. QTest also fails the test if it
    // never arrives, so this checks the log line too.
    QTest::ignoreMessage(QtInfoMsg, QRegularExpression(QStringLiteral("^graphic of 175000 x 230 cut to 16384 x 230")));
    const std::unique_ptr<QGraphicsItemGroup> tiles(splitBitmapToMC(&strip));
    qint64 pixels = 0;
    for (const QGraphicsItem *tile : tiles->childItems())
        pixels += qint64(tile->boundingRect().width()) * qint64(tile->boundingRect().height());
    QVERIFY(pixels <= kMaxRasterPixels);
    // The tiles together span exactly the cut width, so the grid was laid over the bounded raster
    // and not over the 175000 of the item.
    QCOMPARE(tiles->childrenBoundingRect().width(), double(kMaxRasterSide));
}

QTEST_MAIN(TilesTest)
#include "tst_tiles.moc"
