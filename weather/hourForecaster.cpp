/*
 * Draws an hourly chart of rain blocks over a temperature curve, once, as soon as the item is in a
 * scene. draw() works out the time spans, selects the positions for blocks and curve, and either
 * emits failed() or builds the drawing and hands it to replaceByTiles(). The positions index the
 * spans and the forecast's periods alike, so both lists must stay in the same order. Selection and
 * spans are kept afterwards, and the spoken description is made from them.
 */
#include "weather/hourForecaster.h"

#include "app/base/AppRoot.h"
#include "app/base/TextStyles.h"
#include "history/lineChart.h"
#include "weather/ForecastSpeech.h"
#include "weather/ForecastView.h"

#include <QGraphicsScene>

#include <algorithm>

namespace brisquel {

namespace {

constexpr double kFullScaleMm = 10;   // rain that fills the chart's height
constexpr double kPlotLeft = 27;      // left edge of the first block and of the curve
constexpr double kBarLayerTop = 2;
const QColor kDrop(Qt::white);

} // namespace

hourForecaster::hourForecaster(AppRoot &root, int width, int height,
                               const ForecastDocument &forecast, const QDateTime &sessionStart,
                               const QString &mode, int raceOffsetMinutes, QGraphicsItem *parent)
    : QGraphicsObject(parent), m_root(root), m_width(width), m_height(height),
      m_forecast(forecast), m_sessionStart(sessionStart), m_mode(modeFromName(mode)),
      m_raceOffsetMinutes(raceOffsetMinutes)
{
    setObjectName(QStringLiteral("hourForecaster"));
    setFlag(ItemHasNoContents);
    // Built under a parent that is already shown: no scene change will follow. Drawn from the
    // event loop so that the creator can still connect to failed().
    if (scene())
        QMetaObject::invokeMethod(this, &hourForecaster::draw, Qt::QueuedConnection);
}

QRectF hourForecaster::boundingRect() const
{
    return QRectF(0, 0, m_width, m_height);
}

QVariant hourForecaster::itemChange(GraphicsItemChange change, const QVariant &value)
{
    // The value is the new scene and is null when the item is taken out of one, which must not
    // start a drawing.
    if (change == ItemSceneHasChanged && value.value<QGraphicsScene *>())
        draw();
    return QGraphicsObject::itemChange(change, value);
}

void hourForecaster::draw()
{
    if (m_drawn)
        return;
    // Set before the work starts, so a failed attempt is not repeated when the item changes
    // scenes, and a queued call after a drawing does nothing.
    m_drawn = true;
    const QList<PeriodSpan> spans =
        m_spans ? *m_spans : periodSpans(m_root, m_forecast, m_raceOffsetMinutes);
    m_selection = selectPeriods(spans, m_sessionStart, m_mode);
    m_drawnSpans = spans;
    // This check also protects drawCurve(), which takes the minimum of the curve's temperatures
    // and needs at least one.
    if (m_selection.bars.isEmpty() || m_selection.curve.isEmpty()) {
        emit failed();
        return;
    }
    replaceByTiles(buildDrawing(spans), this);
}

QGraphicsItem *hourForecaster::buildDrawing(const QList<PeriodSpan> &spans)
{
    auto *drawing = new Layer;
    auto *labels = new Layer(drawing);
    // Siblings stack in the order they are made: the label layer lowest, then the curve, then the
    // rain blocks on top.
    const lineChart *curve = drawCurve(drawing, labels);
    auto *bars = new Layer(drawing);
    bars->setY(kBarLayerTop);
    std::optional<int> previousDay;
    QList<QGraphicsItem *> topLabels;
    for (int j = 0; j < m_selection.bars.size(); ++j) {
        const int position = m_selection.bars[j];
        const PeriodSpan &span = spans[position];
        if (QGraphicsItem *label = drawBlock(bars, j, m_forecast.periods[position], span,
                                             opensNewDay(previousDay, span.start)))
            topLabels.append(label);
        // Updated only after the block is drawn, since the new-day test compares with the block
        // before. The first block has no previous day.
        previousDay = span.start.date().day();
    }
    clearScaleLabels(drawing, *curve, topLabels);
    return drawing;
}

QGraphicsItem *hourForecaster::drawBlock(QGraphicsItem *bars, int j, const ForecastPeriod &p,
                                         const PeriodSpan &span, bool newDay)
{
    const double width = blockWidth();
    // With blocks 30 wide, block 2 starts at 2 * 30 + 27 = 87. Its bar runs from 89 to 116,
    // leaving room before the separator at 117.
    const double x = j * width + kPlotLeft;
    const double rain = p.rainMm();
    const double rainHeight = barHeight(rain, kFullScaleMm, m_height);
    filledRect(bars, QRectF(x + 2, m_height - rainHeight, width - 3, rainHeight),
               hourRainColour(rain));
    // The maximum is optional. Its bar covers the same columns and is drawn later, so the opacity
    // of 0.4 lets the expected rain show through.
    if (const auto max = p.maxRainMm()) {
        const double maxHeight = barHeight(*max, kFullScaleMm, m_height);
        filledRect(bars, QRectF(x + 2, m_height - maxHeight, width - 3, maxHeight),
                   hourMaxColour(rain, *max), 0.4);
    }
    fadingLine(bars, x + width, 1, m_height, kHoloBlue, 0, 0.5);
    // This x is also the right edge of the block before, so the day line lies over that block's
    // separator.
    if (newDay)
        fadingLine(bars, x, 1, m_height, kHoloBlue, 0.1, 1);
    if (rain > 0) {
        auto *drop = waterDrop(bars, QSizeF(7, 11.5), kDrop);
        drop->setPos(x + width / 2, m_height - 23);
        drop->setRotation(-5);
        drop->setOpacity(0.5);
        new FieldText(hourAmountLabel(p.precipitation, width),
                      QRectF(x, m_height - 15, width, 12),
                      chartLabelStyle(8, Qt::AlignHCenter, -1), bars);
    }
    const QRectF top(x, 0, width, 14);
    if (m_mode == ForecastMode::Hour)
        return new FieldText(hourLabel(span.start, width), top,
                             chartLabelStyle(11, Qt::AlignHCenter, 0), bars);
    // Outside hour mode only the first block of a day is labelled. The label is moved 3 px right
    // at full width, and the other blocks return null, which buildDrawing() leaves out.
    if (newDay)
        return new FieldText(weekdayName(span.start, m_root.dayNames()), top.adjusted(3, 0, 3, 0),
                             chartLabelStyle(11, Qt::AlignLeft, 0), bars);
    return nullptr;
}

void hourForecaster::clearScaleLabels(QGraphicsItem *drawing, const lineChart &curve,
                                      const QList<QGraphicsItem *> &topLabels) const
{
    QList<QRectF> taken;
    // The labels have different parents, so their ink is mapped to the drawing's coordinates
    // before it is compared.
    for (const QGraphicsItem *label : topLabels)
        taken.append(label->mapRectToItem(drawing, textInkRect(label)));
    const QRectF chart = boundingRect();
    for (QGraphicsTextItem *label : curve.scaleLabels()) {
        const QRectF ink = label->mapRectToItem(drawing, textInkRect(label));
        // The bounds are the chart joined with the label's own ink, so a label that already sticks
        // out still starts within them. The shift is found in the drawing's coordinates but
        // applied in the parent's, so the layers between may be moved but not scaled or turned.
        const QPointF shift = clearingShift(ink, taken, chart | ink);
        label->moveBy(shift.x(), shift.y());
        // Measured again after the move, so the next scale labels also keep clear of this one.
        taken.append(label->mapRectToItem(drawing, textInkRect(label)));
    }
}

lineChart *hourForecaster::drawCurve(QGraphicsItem *drawing, QGraphicsItem *labels)
{
    const QList<double> degrees = temperaturesAt(m_root, m_forecast, m_selection.curve);
    auto *curve = new lineChart(drawing);
    curve->chartLabelColor = 0xFFFFFF;
    curve->vertLabelColor = 0xFFFFFF;
    curve->skipFirst = *std::min_element(degrees.begin(), degrees.end()) < 0;
    curve->markLabels = false;
    curve->numberOfMarkers = 2;
    curve->chartLabelSize = 14;
    curve->graphlabels = false;
    curve->borderLines = false;
    curve->redirectMarkLabelsTo = labels;
    curve->markLabelStartLine = false;
    curve->markLines = false;
    curve->fullWidth = true;
    curve->fullHeight = true;
    curve->markLabelSymbol = QStringLiteral("°");
    curve->chartWidth = m_width - 3;
    curve->chartHeight = m_height - 5;
    curve->createChart(degrees);
    curve->setPos(kPlotLeft, 5);
    // Opacity passes down to child items only. What the chart puts into `labels` lies outside the
    // curve and is not dimmed.
    curve->setOpacity(0.3);
    return curve;
}

QString hourForecaster::accessibleName() const
{
    return m_root._(QStringLiteral("Hourly forecast"));
}

QString hourForecaster::accessibleDescription() const
{
    // Covers the time before draw() has run as well as a selection without blocks.
    if (m_selection.bars.isEmpty())
        return {};
    const auto blocks = [this](const QList<int> &positions) {
        QList<ChartBlockSpeech> out;
        // value() gives a default entry for a position outside the list, where operator[] would be
        // undefined.
        for (int position : positions) {
            const QString label = spokenBlockLabel(m_mode, m_drawnSpans.value(position).start, m_root.dayNamesFull());
            out << blockSpeech(m_root, m_forecast.periods.value(position), label);
        }
        return out;
    };
    return hourChartSpeech(m_root.translator(), blocks(m_selection.bars),
                           blocks(m_selection.curve));
}

} // namespace brisquel
