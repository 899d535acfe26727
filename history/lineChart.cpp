/*
 * Turns a number series into a smooth filled curve with scale lines, borders and texts, built once
 * as child graphics items. createChart() filters the values, lets computeScale() derive plain
 * numbers from them and passes these to the draw steps. Heights count upward from the baseline and
 * become y by subtraction from baselineY(). Properties have to be set before createChart(), since
 * later changes redraw nothing. The order of the steps matters: sibling items stack in the order
 * they are added, and the last-label adjustment reads a list that the label steps fill.
 */
#include "history/lineChart.h"

#include "app/base/Fonts.h"
#include "app/base/Numbers.h"
#include "app/base/TextStyles.h"
#include "history/SmoothCurve.h"

#include <QBrush>
#include <QGraphicsItemGroup>
#include <QGraphicsLineItem>
#include <QGraphicsPathItem>
#include <QGraphicsTextItem>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QStyleOptionGraphicsItem>

#include <algorithm>
#include <cmath>
#include <optional>

namespace brisquel {

namespace {

constexpr int kReservedLeftPx = 30;      // room for scale labels left of the plot
constexpr int kPlotGapPx = 10;           // between that room and the plot
constexpr int kWidthMarginPx = 50;       // chartWidth minus this is the plot width
constexpr int kBaselineOffsetPx = 2;     // the baseline sits H + 2 below the chart's top
constexpr int kScaleSpacingCutPx = 10;   // scale lines are spread over H - 10
constexpr double kScaleLabelRaisePx = 12;
constexpr double kPointLabelRaisePx = 20;
constexpr double kAvoidDistancePx = 20;
constexpr double kLastLabelTolerancePx = -5;
constexpr QRgb kScaleLineColor = 0x666666;
constexpr double kFillTopAlpha = 0.3;
constexpr double kFillSolidShare = 75.0 / 255.0;
constexpr int kTitleSizePx = 16;
constexpr int kTimeFieldWidthPx = 50;

QColor colourOr(QRgb colour, QRgb fallback)
{
    // Zero stands for "not set", so black has to be given with alpha bits, as 0xFF000000.
    // fromRgb() ignores alpha and yields an opaque colour, which is why plain 0x0099FF works.
    return QColor::fromRgb(colour != 0 ? colour : fallback);
}

/// The lift s: the minimum minus the steps, cut toward zero; from 100 on, to the nearest ten.
double liftFor(double minimum, double steps)
{
    // With 4 steps, a minimum of 57.6 gives 53, and 137 gives 133 and then 130. A minimum of -3.5
    // gives -7, because trunc() cuts toward zero.
    double lift = std::trunc(minimum - steps);
    if (lift >= 100)
        lift = roundHalfUp(lift / 10) * 10;
    return lift;
}

/// The unsigned top T: the maximum rounded up (to tens above 100), then up to a multiple of the
/// steps. An all-zero series gets the smallest top that still spreads the scale lines.
double unsignedTop(double maximum, double steps)
{
    // With 4 steps, a maximum of 11 ends at 12, and 101 goes to 110 and then 112. An all-zero
    // series starts from 1 and ends at 4, so the divisions by the top in computeScale() stay
    // defined.
    double top = maximum > 100 ? std::ceil(maximum / 10) * 10 : std::ceil(maximum);
    top = std::max(top, 1.0);
    // Bounded: a whole multiple is always within ceil(steps) for whole-numbered steps.
    for (int i = 0; i <= std::ceil(steps) && std::fmod(top, steps) != 0; ++i)
        top += 1;
    return top;
}

QPen linePen(const QColor &colour, double widthPx, Qt::PenCapStyle cap = Qt::FlatCap)
{
    QPen pen(colour, widthPx);
    pen.setCapStyle(cap);
    pen.setJoinStyle(Qt::RoundJoin);
    return pen;
}

void addLine(QGraphicsItem *parent, QLineF line, const QPen &pen)
{
    auto *item = new QGraphicsLineItem(line, parent);
    item->setPen(pen);
}

/// A curve over a long strip, drawn in pieces of a few segments, each only where it shows: the
/// scene then draws the part on screen, not the whole length. Filled, it closes each piece down
/// to `baseline`. The pieces overlap by a segment and are clipped at whole pixels, so that they
/// meet without a seam.
class CurvePieces : public QGraphicsItem {
public:
    CurvePieces(const QPainterPath &curve, std::optional<double> baseline, const QPen &pen,
                const QBrush &brush, QGraphicsItem *parent)
        : QGraphicsItem(parent), m_pen(pen), m_brush(brush)
    {
        // Asks Qt for a precise exposedRect. Without the flag it covers the whole bounding
        // rectangle, and paint() could skip no piece.
        setFlag(ItemUsesExtendedStyleOption);
        setAcceptedMouseButtons(Qt::NoButton);
        const QList<Segment> segments = segmentsOf(curve);
        const double margin = pen.style() == Qt::NoPen ? 0 : pen.widthF() / 2;
        // The open curve's box need not reach the baseline, so a zero-height rectangle there is
        // united with it. That counts because a QRectF is null only if width and height are both
        // zero. Half the pen width is then added for the stroke's edge.
        m_bounds = curve.boundingRect();
        if (baseline)
            m_bounds |= QRectF(m_bounds.left(), *baseline, m_bounds.width(), 0);
        m_bounds.adjust(-margin, -margin, margin, margin);
        if (segments.size() <= kSegmentsPerPiece) {
            m_pieces.append({closed(curve, baseline), m_bounds});
            return;
        }
        // With 40 segments the pieces cover 0-15, 16-31 and 32-39; the middle one is built from
        // 15-32 but clipped to its own area. Neighbouring areas share one floored x, so there is
        // neither gap nor overlap. This relies on x growing along the curve.
        for (int first = 0; first < segments.size(); first += kSegmentsPerPiece) {
            const int last = std::min<int>(first + kSegmentsPerPiece, segments.size());
            // One segment more on either side; the clip at whole pixels cuts it off again.
            const int from = std::max(0, first - 1), to = std::min<int>(last + 1, segments.size());
            QPainterPath piece(segments[from].from);
            for (int s = from; s < to; ++s)
                segments[s].appendTo(piece);
            const double left = first == 0 ? m_bounds.left() : std::floor(segments[first].from.x());
            const double right = last == segments.size() ? m_bounds.right()
                                                         : std::floor(segments[last].from.x());
            m_pieces.append({closed(piece, baseline),
                             QRectF(left, m_bounds.top(), right - left, m_bounds.height())});
        }
    }
    QRectF boundingRect() const override { return m_bounds; }
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *) override
    {
        painter->setPen(m_pen);
        painter->setBrush(m_brush);
        if (m_pieces.size() == 1) {
            painter->drawPath(m_pieces.first().path);
            return;
        }
        for (const Piece &piece : m_pieces) {
            if (!piece.area.intersects(option->exposedRect))
                continue;
            // The clip has to be undone before the next piece, or the clips would intersect down
            // to nothing. It also keeps the overlapping segments of a translucent fill from being
            // painted twice and showing darker. IntersectClip respects a clip the painter already
            // has.
            painter->save();
            painter->setClipRect(piece.area, Qt::IntersectClip);
            painter->drawPath(piece.path);
            painter->restore();
        }
    }

private:
    static constexpr int kSegmentsPerPiece = 16;
    struct Segment {
        QPointF from;
        bool curved = false;
        QPointF c1, c2, to;
        void appendTo(QPainterPath &path) const
        {
            if (curved)
                path.cubicTo(c1, c2, to);
            else
                path.lineTo(to);
        }
    };
    struct Piece {
        QPainterPath path;
        QRectF area;
    };
    /// The segments of a path of one subpath, as drawn from point to point.
    static QList<Segment> segmentsOf(const QPainterPath &path)
    {
        QList<Segment> segments;
        QPointF at;
        for (int i = 0; i < path.elementCount();) {
            const QPainterPath::Element e = path.elementAt(i);
            if (e.isMoveTo()) {
                at = e;
                ++i;
            } else if (e.isLineTo()) {
                segments.append({at, false, {}, {}, e});
                at = e;
                ++i;
            } else { // a curve: its first control point, then two data elements
                // QPainterPath stores quadTo() as a cubic too, so the curve's first and last
                // segments need no case of their own.
                const QPointF to = path.elementAt(i + 2);
                segments.append({at, true, e, path.elementAt(i + 1), to});
                at = to;
                i += 3;
            }
        }
        return segments;
    }
    /// The path closed down to the baseline when it is filled.
    static QPainterPath closed(QPainterPath path, std::optional<double> baseline)
    {
        if (!baseline || path.elementCount() == 0)
            return path;
        // The start x is read before the path is extended. The outline then drops from the last
        // point to the baseline, runs back below the first point and closes upward. A stroked
        // curve passes no baseline and stays open.
        const double firstX = path.elementAt(0).x;
        path.lineTo(path.currentPosition().x(), *baseline);
        path.lineTo(firstX, *baseline);
        path.closeSubpath();
        return path;
    }

    QPen m_pen;
    QBrush m_brush;
    QRectF m_bounds;
    QList<Piece> m_pieces;
};

} // namespace

lineChart::lineChart(QGraphicsItem *parent)
    : QGraphicsObject(parent)
{
    // The chart paints nothing itself; its children do. Its own bounding rectangle is therefore
    // empty, and the drawn extent has to be taken from the children.
    setFlag(ItemHasNoContents);
}

QRectF lineChart::boundingRect() const
{
    return {};
}

int lineChart::effectiveWidth() const
{
    // With a chartWidth of 470 this gives 470 with scale labels and 500 without, so the plot is
    // 420 or 450 wide.
    return markLabels ? chartWidth : chartWidth + kReservedLeftPx;
}

double lineChart::plotOriginX() const
{
    if (fullWidth)
        return 0;
    // The origin is 40 with scale labels and 10 without. Together with effectiveWidth() the right
    // edge stays put: 40 + 420 and 10 + 450 both give 460.
    return (markLabels ? kReservedLeftPx : 0) + kPlotGapPx;
}

LineChartScale lineChart::computeScale(const QList<double> &values) const
{
    LineChartScale scale;
    QList<double> drawn = shownValues(values);
    if (drawn.isEmpty())
        return scale;

    const double steps = numberOfMarkers > 0 ? numberOfMarkers : 1;
    // The lift is taken off before the sign is tested, so signedScale describes the lifted values.
    // Labels add it back below.
    scale.lift = skipFirst ? liftFor(*std::min_element(drawn.cbegin(), drawn.cend()), steps) : 0;
    for (double &v : drawn)
        v -= scale.lift;
    const auto [minIt, maxIt] = std::minmax_element(drawn.cbegin(), drawn.cend());
    const double minV = *minIt;
    const double maxV = *maxIt;

    const double heightPx = chartHeight;
    const double lineSpanPx = heightPx - kScaleSpacingCutPx;
    // shownValues() returns at least two values unless it returns none, so the divisor is not
    // zero. Eight values on a 420 wide plot lie 60 apart.
    scale.dx = double(effectiveWidth() - kWidthMarginPx) / double(drawn.size() - 1);
    scale.signedScale = minV < 0;

    double base = 0; // what is added to a drawn value before it is scaled
    // A negative minimum is raised to the baseline. For -5 to 15 with 4 steps, base is 5, top 20
    // and step 5, which gives five lines labelled -5, 0, 5, 10 and 15.
    if (scale.signedScale) {
        base = std::abs(minV);
        scale.top = std::abs(minV) + std::abs(maxV);
        scale.step = std::max(1.0, roundHalfUp(scale.top / steps));
    } else {
        // The step comes from the maximum, not from the rounded top. A maximum of 11 with 4 steps
        // gives top 12, step 3 and five lines; at a chart height of 130 they lie at 0, 30, 60, 90
        // and 120.
        scale.top = unsignedTop(maxV, steps);
        scale.step = std::max(1.0, roundHalfUp(maxV / steps));
    }
    scale.lines = int(roundHalfUp(scale.top / scale.step)) + 1;

    for (int m = 0; m < scale.lines; ++m) {
        scale.lineHeights.append(m * scale.step * lineSpanPx / scale.top);
        scale.lineLabels.append(roundDecimal(m * scale.step + scale.lift - base, 1));
    }
    // Points use the full chart height, unlike the scale lines: a value of 6 under a top of 12
    // lies at 65 when the height is 130.
    for (qsizetype i = 0; i < drawn.size(); ++i) {
        scale.pointX.append(roundDecimal(scale.dx * double(i), 2));
        scale.pointHeights.append(roundDecimal((drawn[i] + base) * heightPx / scale.top, 2));
    }
    return scale;
}

void lineChart::createChart(const QStringList &values)
{
    QList<double> numbers;
    for (const QString &text : values) {
        // NaN marks a text that failed to parse, since zero is a valid value.
        const double value = parseDecimal(text, qQNaN());
        if (!std::isnan(value))
            numbers.append(value);
    }
    createChart(numbers);
}

QList<double> lineChart::shownValues(const QList<double> &values)
{
    QList<double> shown;
    for (double value : values) {
        if (std::isfinite(value))
            shown.append(value);
    }
    // A curve needs two points, and the spacing divides by the count minus one.
    if (shown.size() == 1)
        shown.append(shown.first());
    return shown;
}

void lineChart::createChart(const QList<double> &values)
{
    if (m_drawn)
        return;
    // Set before the empty check, so a call with nothing to show also uses up the instance.
    m_drawn = true;
    const QList<double> shown = shownValues(values);
    if (shown.isEmpty())
        return;

    // computeScale() filters through shownValues() as well, so its point lists match `shown` index
    // by index. The draw steps call pointX.last() and rely on the empty case having returned
    // above.
    const LineChartScale scale = computeScale(values);

    auto *plot = new QGraphicsItemGroup(this);
    plot->setPos(plotOriginX(), 0);
    drawScaleLines(plot, scale);
    drawCurve(plot, scale);
    drawBorders(plot, scale);
    drawScaleLabels(scale);
    drawPointLabels(scale, shown);
    // Has to follow both label steps. Title and time texts bypass makeLabel(), so they cannot be
    // mistaken for the last label.
    adjustLastLabel(scale.pointX.last());
    drawTitle();
    drawTimescale();

    // Moves the chart up so that the y its owner gave becomes the baseline. A position set after
    // this call replaces the shift.
    if (fullHeight)
        setY(y() - (chartHeight + kBaselineOffsetPx));
}

double lineChart::baselineY() const
{
    return chartHeight + kBaselineOffsetPx;
}

QList<QPointF> lineChart::plotPoints(const LineChartScale &scale) const
{
    QList<QPointF> points;
    for (qsizetype i = 0; i < scale.pointX.size(); ++i)
        points.append({scale.pointX[i], baselineY() - scale.pointHeights[i]});
    return points;
}

void lineChart::drawScaleLines(QGraphicsItem *plot, const LineChartScale &scale) const
{
    if (!markLines)
        return;
    const QPen pen = linePen(QColor::fromRgb(kScaleLineColor), 1);
    for (double height : scale.lineHeights) {
        const double y = baselineY() - height;
        addLine(plot, {0, y, scale.pointX.last(), y}, pen);
    }
}

void lineChart::drawCurve(QGraphicsItem *plot, const LineChartScale &scale) const
{
    const QColor colour = QColor::fromRgb(chartColor);
    const QList<QPointF> points = plotPoints(scale);
    // Point heights lie between 0 and the chart height, so the points are inside this band and the
    // smoothed curve cannot swing past the top or below the baseline.
    const QPainterPath curve = smoothCurvePath(points, baselineY() - chartHeight, baselineY());
    QLinearGradient gradient(0, baselineY() - chartHeight, 0, baselineY());
    QColor top = colour;
    top.setAlphaF(kFillTopAlpha);
    QColor bottom = colour;
    bottom.setAlphaF(0);
    gradient.setColorAt(0, top);
    gradient.setColorAt(kFillSolidShare, top);
    gradient.setColorAt(1, bottom);

    // The fill closes the curve down to the baseline.
    new CurvePieces(curve, baselineY(), Qt::NoPen, gradient, plot);
    new CurvePieces(curve, std::nullopt, linePen(colour, 2), Qt::NoBrush, plot);
}

void lineChart::drawBorders(QGraphicsItem *plot, const LineChartScale &scale) const
{
    if (!borderLines)
        return;
    // Square caps close the corners where the borders meet.
    const QPen pen = linePen(QColor::fromRgb(chartColor), 2, Qt::SquareCap);
    const double base = baselineY();
    const double top = base - chartHeight;
    const double lastX = scale.pointX.last();
    addLine(plot, {0, base, 0, top}, pen);
    addLine(plot, {0, base, lastX, base}, pen);
    addLine(plot, {lastX, base, lastX, top}, pen); // right edge of the fill's closing path
}

QGraphicsTextItem *lineChart::makeLabel(const QString &text, const QFont &font, const QColor &colour,
                                        QGraphicsItem *parent)
{
    QGraphicsTextItem *label = createTextItem(text, font, colour, parent);
    m_labelsInOrder.append(label);
    return label;
}

QString lineChart::labelText(double value) const
{
    return premarkLabelSymbol + shortestDecimal(value) + markLabelSymbol;
}

void lineChart::drawScaleLabels(const LineChartScale &scale)
{
    if (!markLabels && !redirectMarkLabelsTo)
        return;
    QGraphicsItem *parent = this;
    // A redirect draws the labels even with markLabels off. The container and its labels then
    // belong to the other item's tree, so m_scaleLabels holds pointers whose lifetime this chart
    // does not control.
    if (redirectMarkLabelsTo) {
        auto *container = new QGraphicsItemGroup(redirectMarkLabelsTo);
        container->setPos(5, 0);
        if (markLabelStartLine)
            addLine(container, {25, double(chartHeight), 25, 0}, linePen(QColor::fromRgb(chartColor), 2));
        parent = container;
    }
    const QFont font = Fonts::light(chartLabelSize - 2);
    const QColor colour = colourOr(vertLabelColor, chartColor);
    for (int m = 0; m < scale.lines; ++m) {
        const double value = scale.lineLabels[m];
        // Both the flag and the function are needed. The label starts empty and is already placed
        // when the callback receives it with the unformatted value.
        const bool viaCallback = redirectTempFields && redirectTempFieldsTo;
        QGraphicsTextItem *label = makeLabel(viaCallback ? QString() : labelText(value), font, colour, parent);
        label->setPos(-5, baselineY() - scale.lineHeights[m] - kScaleLabelRaisePx);
        if (viaCallback)
            redirectTempFieldsTo(label, value);
        m_scaleLabels.append(label);
    }
}

QString lineChart::pointLabelText(qsizetype index, double value) const
{
    // The index counts shown values, after non-finite ones were dropped. Points beyond the end of
    // the array fall back to their number, and a record without "date" gives an empty text.
    if (index < alternateLabelArray.size())
        return alternateLabelArray[index].value(QStringLiteral("date")).toString();
    return labelText(value);
}

bool lineChart::isLabelledIndex(qsizetype index) const
{
    const double every = skipLabelsEvery > 0 ? skipLabelsEvery : 1;
    // Index 0 is labelled for any interval. An interval of 2 picks 0, 2, 4; a fractional 1.5 picks
    // 0, 3, 6.
    return std::fmod(double(index), every) == 0;
}

void lineChart::drawPointLabels(const LineChartScale &scale, const QList<double> &shown)
{
    // Cleared even when point labels are off, so the caller's list holds no pointers from before.
    if (graphlabelPositions)
        graphlabelPositions->clear();
    if (!graphlabels)
        return;
    const QFont font = Fonts::lightItalic(chartLabelSize);
    const QColor colour = colourOr(chartLabelColor, chartColor);
    for (qsizetype i = 0; i < shown.size(); ++i) {
        QGraphicsTextItem *label = nullptr;
        if (isLabelledIndex(i)) {
            label = makeLabel(pointLabelText(i, shown[i]), font, colour, this);
            // At a chart height of 130 the baseline is 132, so a point 120 high would put its
            // label at -8; it goes to 5 instead.
            double y = baselineY() - scale.pointHeights[i] - kPointLabelRaisePx;
            if (y < 0)
                y = 5;
            label->setPos(scale.pointX[i], y);
            avoidPosition(label, i);
            if (redirectTempFields && redirectTempFieldsTo)
                redirectTempFieldsTo(label, shown[i]);
            m_pointLabels.append(label);
        }
        // Unlabelled points add a null entry, which keeps list positions equal to point indexes.
        if (graphlabelPositions)
            graphlabelPositions->append(label);
    }
}

void lineChart::avoidPosition(QGraphicsTextItem *label, qsizetype index)
{
    if (index >= avoidLabelPosArray.size())
        return;
    // A reference on purpose: the entry itself may be moved below, and the new position stays
    // readable in avoidLabelPosArray.
    QPointF &other = avoidLabelPosArray[index];
    if (std::abs(label->x() - other.x()) >= kAvoidDistancePx
        || std::abs(label->y() - other.y()) >= kAvoidDistancePx)
        return;
    // Moves away from the other position: a label at y 30 with the other at 25 goes down to 50. On
    // equal y it also goes down.
    label->moveBy(0, other.y() <= label->y() ? kAvoidDistancePx : -kAvoidDistancePx);
    // With no room above, the label returns and the other position gives way. A label at 5 with
    // the other at 12 would go to -15, so it stays at 5 and the other moves to 32.
    if (label->y() < 0) {
        label->moveBy(0, kAvoidDistancePx);
        other.ry() += kAvoidDistancePx;
    }
    if (label->y() > chartHeight) {
        label->moveBy(0, -kAvoidDistancePx);
        other.ry() -= kAvoidDistancePx;
    }
}

void lineChart::adjustLastLabel(double lastPointX)
{
    QGraphicsTextItem *label = nullptr;
    // Looks back over at most three labels for one with text, as date texts or callbacks may leave
    // some empty. If all of them are empty, the earliest one looked at is used.
    for (qsizetype back = 1; back <= 3 && back <= m_labelsInOrder.size(); ++back) {
        label = m_labelsInOrder[m_labelsInOrder.size() - back];
        if (!label->toPlainText().isEmpty())
            break;
    }
    if (!label)
        return;
    const double width = label->boundingRect().width();
    // Right-aligns the label to the last point unless it reaches 5 or more beyond it. With the
    // last point at 420, a 30 wide label at 360 moves to 390, while one at 420 ends at 450 and
    // stays.
    if (lastPointX - (label->x() + width) > kLastLabelTolerancePx)
        label->setX(lastPointX - width);
}

void lineChart::drawTitle()
{
    if (title.isEmpty())
        return;
    QGraphicsTextItem *item = createTextItem(title, Fonts::lightItalic(kTitleSizePx),
                                             colourOr(chartLabelColor, chartColor), this);
    // At the default size the title is centred in a block from x 50 to 465, with its top at y -33,
    // above the plot.
    setTextBlock(item, effectiveWidth() - 55, Qt::AlignHCenter);
    item->setPos(50, baselineY() - chartHeight - 35);
}

void lineChart::drawTimescale()
{
    if (timescaleMaxs.size() < 2)
        return;
    const QFont font = Fonts::lightItalic(chartLabelSize);
    const QColor colour = colourOr(chartLabelColor, chartColor);
    QGraphicsTextItem *first = createTextItem(timescaleMaxs[0], font, colour, this);
    setTextBlock(first, kTimeFieldWidthPx, Qt::AlignLeft);
    first->setPos(30, baselineY());
    QGraphicsTextItem *second = createTextItem(timescaleMaxs[1], font, colour, this);
    setTextBlock(second, kTimeFieldWidthPx, Qt::AlignRight);
    // The right-aligned field ends 20 before the effective width: for 470 it spans 400 to 450.
    // Texts after the second are ignored.
    second->setPos(effectiveWidth() - 20 - kTimeFieldWidthPx, baselineY());
}

} // namespace brisquel
