/*
 * Counts how often each distinct text occurs and draws the result as a pie of translucent wedges
 * with a legend and an optional title. createChart() drops the previous drawing, has
 * pieCategories() turn the list into counts, shares and angles, and hands those categories to both
 * the wedges and the legend. Both look up pieColourPair() by category index, which keeps a swatch
 * in the colours of its wedge. The chart paints nothing itself; its child items do, and they last
 * until the next createChart().
 */
#include "history/pieChart.h"

#include "app/base/Fonts.h"
#include "app/base/Numbers.h"
#include "app/base/TextStyles.h"

#include <QGraphicsItemGroup>
#include <QPainter>
#include <QGraphicsRectItem>
#include <QGraphicsTextItem>
#include <QHash>
#include <QPen>
#include <QRadialGradient>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextDocument>

#include <cmath>
#include <numbers>

namespace brisquel {

namespace {

constexpr double kPieTopPx = 50;
constexpr double kLegendSquarePx = 15;
constexpr double kLegendX = 10;
constexpr double kLegendTextX = 25;
constexpr double kLegendTextGapPx = 6; // the text field starts at the square's edge; its text a little after
constexpr double kLegendTop = 50;
constexpr double kLegendRowPx = 25;
constexpr double kWedgeAlpha = 0.7;
constexpr double kSeamCoverPx = 2; // device pixels
constexpr int kTextSizePx = 16;
constexpr double kTitleX = 35;
constexpr double kTitleWidthPx = 420;
constexpr QRgb kTitleFallback = 0x0099FF;

QColor withAlpha(QRgb rgb, double alpha)
{
    // fromRgb() ignores the alpha byte, so a plain 0xRRGGBB value starts out opaque and the
    // transparency comes from `alpha` alone.
    QColor colour = QColor::fromRgb(rgb);
    colour.setAlphaF(alpha);
    return colour;
}

// The wedges pass an alpha of 1 because their finished layer is faded as a whole; the legend
// swatches pass kWedgeAlpha themselves. Beyond `radius` the outer colour simply continues.
QRadialGradient radialBlend(const PieColourPair &pair, QPointF centre, double radius, double alpha)
{
    QRadialGradient gradient(centre, radius);
    gradient.setColorAt(0, withAlpha(pair.inner, alpha));
    gradient.setColorAt(1, withAlpha(pair.outer, alpha));
    return gradient;
}

/// The wedges as one translucent layer around (0, 0). Drawn translucent one by one, neighbours
/// would leave a light seam where their anti-aliased edges meet; so the wedges are composed
/// opaque off-screen, each reaching under the next by a stroke along its closing edge, and the
/// layer is shown at 0.7.
class PieWedges : public QGraphicsItem {
public:
    struct Wedge {
        QPolygonF outline;
        PieColourPair colours;
        QLineF closingEdge; ///< stroked under the next wedge; null for none
    };

    PieWedges(double radius, QList<Wedge> wedges, QGraphicsItem *parent)
        : QGraphicsItem(parent)
        , m_radius(radius)
        , m_wedges(std::move(wedges))
    {
    }

    QRectF boundingRect() const override { return {-m_radius, -m_radius, 2 * m_radius, 2 * m_radius}; }

    void paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *) override
    {
        const QTransform toDevice = painter->deviceTransform();
        // In device pixels, rounded outward so that partly covered pixels at the rim stay inside
        // the layer.
        QRect area = toDevice.mapRect(boundingRect()).toAlignedRect();
        if (painter->device())
            area &= QRect(0, 0, painter->device()->width(), painter->device()->height());
        // Nothing of the pie falls on the device; going on would also mean painting on a null
        // image.
        if (area.isEmpty())
            return;

        QImage layer(area.size(), QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds undefined pixels, and whatever the wedges leave uncovered must stay
        // see-through.
        layer.fill(Qt::transparent);
        QPainter layerPainter(&layer);
        layerPainter.setRenderHint(QPainter::Antialiasing);
        layerPainter.setPen(Qt::NoPen);
        // The target's own mapping, then a shift that brings the area's corner to the layer's
        // origin: with an area starting at (40, 60), device point (45, 62) lands on (5, 2).
        layerPainter.setTransform(toDevice * QTransform::fromTranslate(-area.left(), -area.top()));
        for (const Wedge &wedge : m_wedges) {
            const QRadialGradient blend = radialBlend(wedge.colours, QPointF(0, 0), m_radius, 1.0);
            layerPainter.setPen(Qt::NoPen);
            layerPainter.setBrush(blend);
            layerPainter.drawPolygon(wedge.outline);
            if (!wedge.closingEdge.isNull()) {
                QPen cover(blend, kSeamCoverPx);
                // A cosmetic pen keeps its width at every scale, so one pixel lies on each side of
                // the edge; the flat cap ends the stroke at the rim.
                cover.setCosmetic(true);
                cover.setCapStyle(Qt::FlatCap);
                layerPainter.setPen(cover);
                layerPainter.drawLine(wedge.closingEdge);
            }
        }
        layerPainter.end();

        // After resetTransform() the painter still scales by the device's pixel ratio. Dividing
        // the position by it and giving the layer the same ratio puts each layer pixel on one
        // device pixel: at ratio 2, an area starting at pixel 80 is drawn at 40.
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        layer.setDevicePixelRatio(ratio);
        painter->save();
        painter->resetTransform();
        // Multiplied, not replaced, so that an opacity set on the chart or its parents still
        // counts.
        painter->setOpacity(painter->opacity() * kWedgeAlpha);
        painter->drawImage(QPointF(area.topLeft()) / ratio, layer);
        painter->restore();
    }

private:
    double m_radius;
    QList<Wedge> m_wedges;
};

/// The wedges in drawing order: each but a lone one covers its closing edge with a stroke that
/// its successor paints over; the first is drawn again at the end over the last one's stroke.
QList<PieWedges::Wedge> layeredWedges(const QList<PieCategory> &categories,
                                      const QList<PieColourPair> &colours, double radius)
{
    QList<PieWedges::Wedge> wedges;
    for (qsizetype i = 0; i < categories.size(); ++i) {
        const PieCategory &category = categories[i];
        const double end = category.startDegrees + category.spanDegrees;
        const QPolygonF outline = wedgeOutline(radius, category.startDegrees, end);
        // The outline ends with the last rim point and then the centre again, so size() - 2 is the
        // rim end of the closing edge.
        const QLineF closingEdge = categories.size() > 1 ? QLineF(outline.first(), outline[outline.size() - 2])
                                                         : QLineF();
        wedges.append({outline, pieColourPair(colours, i), closingEdge});
    }
    // Three categories are drawn as 0, 1, 2, 0. The repeat carries no stroke, which would
    // otherwise show on top of wedge 1.
    if (categories.size() > 1)
        wedges.append({wedges.first().outline, wedges.first().colours, QLineF()});
    return wedges;
}

void indentFirstLine(QGraphicsTextItem *item, double indentPx)
{
    // A new cursor stands in the first block; changing a copy of its format leaves the block's
    // other settings alone.
    QTextCursor cursor(item->document());
    QTextBlockFormat format = cursor.blockFormat();
    format.setTextIndent(indentPx);
    cursor.setBlockFormat(format);
}

} // namespace

QList<PieColourPair> defaultPieColours()
{
    return {{0x33B5E5, 0x0099CC}, {0xAA66CC, 0x9933CC}, {0x99CC00, 0x669900}, {0xFFBB33, 0xFF8800},
            {0xFF4444, 0xCC0000}, {0xFAFA00, 0xD4D400}, {0x985D00, 0x674600}, {0xE685AF, 0xD657AF}};
}

QList<PieCategory> pieCategories(const QStringList &texts)
{
    QList<PieCategory> categories;
    // Holds positions rather than pointers, because append() may move the categories in memory.
    QHash<QString, qsizetype> indexOf;
    for (const QString &text : texts) {
        const auto found = indexOf.constFind(text);
        if (found != indexOf.cend()) {
            ++categories[*found].count;
            continue;
        }
        indexOf.insert(text, categories.size());
        categories.append({text, 1});
    }
    // Sunny, Cloudy, Sunny, Rain gives 90 degrees per entry: Sunny spans 0 to 180, Cloudy 180 to
    // 270, Rain 270 to 360. An empty list makes the total 0, but then the loop below has no
    // category to visit.
    const double total = double(texts.size());
    const double degreesPerEntry = 360.0 / total;
    double start = 0;
    for (PieCategory &category : categories) {
        // Each share is rounded by itself, so the legend need not add up to 100: three equal
        // categories show 33% each. The angles use the exact count instead, so the circle still
        // closes.
        category.sharePercent = int(roundHalfUp(100.0 * category.count / total));
        category.startDegrees = start;
        category.spanDegrees = category.count * degreesPerEntry;
        start += category.spanDegrees;
    }
    return categories;
}

QString pieLegendText(const PieCategory &category)
{
    return category.text + QStringLiteral(", ") + QString::number(category.sharePercent) + QLatin1Char('%');
}

PieColourPair pieColourPair(const QList<PieColourPair> &pairs, qsizetype index)
{
    // The conditional yields a list of its own, which the reference keeps alive until the return.
    const QList<PieColourPair> &source = pairs.isEmpty() ? defaultPieColours() : pairs;
    // `index` must not be negative. With eight pairs, category 8 takes pair 0 again.
    return source[index % source.size()];
}

QPolygonF wedgeOutline(double radius, double startDegrees, double endDegrees)
{
    const auto onCircle = [radius](double degrees) {
        const double radians = degrees * std::numbers::pi / 180.0;
        return QPointF(radius * std::cos(radians), radius * std::sin(radians));
    };
    QPolygonF outline{QPointF(0, 0)};
    // A wedge from 51.43 to 102.86 gets points at 51, 52 and so on to 102, then one at 102.86. The
    // early start overlaps the previous wedge, which is already painted by then.
    for (double degrees = std::floor(startDegrees); degrees <= endDegrees; degrees += 1)
        outline.append(onCircle(degrees));
    if (std::floor(endDegrees) != endDegrees)
        outline.append(onCircle(endDegrees));
    outline.append(QPointF(0, 0));
    return outline;
}

pieChart::pieChart(QGraphicsItem *parent)
    : QGraphicsObject(parent)
{
    setFlag(ItemHasNoContents);
}

QRectF pieChart::boundingRect() const
{
    return {};
}

void pieChart::clear()
{
    // childItems() returns a copy, so children may leave the real list while being deleted. The
    // labels belong to the legend group and die with it, so the stored pointers must go too, and
    // pointers a caller took from legendLabels() end here.
    qDeleteAll(childItems());
    m_legendLabels.clear();
}

void pieChart::createChart(double radius, const QStringList &texts)
{
    // Runs before the empty check, so an empty list also removes an earlier pie.
    clear();
    const QList<PieCategory> categories = pieCategories(texts);
    if (categories.isEmpty())
        return;
    drawWedges(categories, radius);
    drawLegend(categories);
    drawTitle();
}

void pieChart::drawWedges(const QList<PieCategory> &categories, double radius)
{
    auto *wedges = new PieWedges(radius, layeredWedges(categories, chartColors, radius), this);
    // The wedges are drawn around their own origin, so the item is placed by its centre: with
    // chartCenterY 0 and radius 100 that is y 150, and the top of the circle is at 50.
    wedges->setPos(chartCenterX, chartCenterY + kPieTopPx + radius);
}

void pieChart::drawLegend(const QList<PieCategory> &categories)
{
    auto *legend = new QGraphicsItemGroup(this);
    const QFont font = Fonts::blackItalic(kTextSizePx);
    const QColor colour = QColor::fromRgb(labelColor);
    for (qsizetype d = 0; d < categories.size(); ++d) {
        const double top = kLegendTop + kLegendRowPx * double(d);
        const QRectF square(kLegendX, top, kLegendSquarePx, kLegendSquarePx);
        auto *swatch = new QGraphicsRectItem(square, legend);
        swatch->setPen(Qt::NoPen);
        // The radius is half the square's side, so the corners lie beyond it and show the plain
        // outer colour.
        swatch->setBrush(radialBlend(pieColourPair(chartColors, d), square.center(), kLegendSquarePx / 2, kWedgeAlpha));
        QGraphicsTextItem *text = createTextItem(pieLegendText(categories[d]), font, colour, legend);
        indentFirstLine(text, kLegendTextGapPx);
        text->setPos(kLegendTextX, top);
        m_legendLabels.append(text);
    }
}

void pieChart::drawTitle()
{
    if (title.isEmpty())
        return;
    // The fallback applies to the title only; a labelColor of 0 leaves the legend black.
    const QRgb rgb = labelColor != 0 ? labelColor : kTitleFallback;
    QGraphicsTextItem *item = createTextItem(title, Fonts::blackItalic(kTextSizePx), QColor::fromRgb(rgb), this);
    setTextBlock(item, kTitleWidthPx, Qt::AlignHCenter);
    item->setPos(kTitleX, 0);
}

} // namespace brisquel
