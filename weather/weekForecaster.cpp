#include "weather/weekForecaster.h"

#include "app/base/AppRoot.h"
#include "app/base/Tiles.h"
#include "history/lineChart.h"
#include "platform/ScrollViewport.h"
#include "weather/ForecastSpeech.h"
#include "weather/ForecastRules.h"
#include "weather/ForecastView.h"

#include <QGraphicsRectItem>
#include <QPainter>
#include <QStyleOptionGraphicsItem>
#include <QGraphicsScene>
#include <QPen>

#include <algorithm>
#include <cmath>

namespace brisquel {

namespace {

constexpr double kStripTop = 15;     // bar layer and curve, below the day labels
const QSizeF kFrame(445, 220);
const QPointF kFramePos(30, -5);
const QColor kGrid(0xCCCCCC);
constexpr QRgb kScaleLabel = 0xEEEEEE;

/// The outlines of `count` cells side by side, drawn as lines, and only those in the exposed
/// part: a long forecast costs no more to draw than a short one.
class CellGrid : public QGraphicsItem {
public:
    CellGrid(int count, double height, QGraphicsItem *parent)
        : QGraphicsItem(parent), m_count(count), m_height(height)
    {
        setFlag(ItemUsesExtendedStyleOption);
        setAcceptedMouseButtons(Qt::NoButton);
    }
    QRectF boundingRect() const override
    {
        return QRectF(0, 0, m_count * kWeekBlockWidth, m_height).adjusted(-1, -1, 1, 1);
    }
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *) override
    {
        const QRectF shown = option->exposedRect & boundingRect();
        const int first = std::max(0, int(std::floor(shown.left() / kWeekBlockWidth)));
        const int last = std::min(m_count, int(std::ceil(shown.right() / kWeekBlockWidth)));
        painter->setPen(QPen(kGrid, 1));
        for (int i = first; i <= last; ++i)
            painter->drawLine(QLineF(i * kWeekBlockWidth, 0, i * kWeekBlockWidth, m_height));
        const double left = first * kWeekBlockWidth, right = last * kWeekBlockWidth;
        painter->drawLine(QLineF(left, 0, right, 0));
        painter->drawLine(QLineF(left, m_height, right, m_height));
    }

private:
    int m_count;
    double m_height;
};

/// Blocks are grouped, so that drawing a screen of the strip looks at the few groups it shows
/// instead of at every block of a long forecast.
constexpr int kBlocksPerGroup = 16;

/// The looks of a block's texts: the day label, the rain amount and the hour.
enum class BlockText { Day, Amount, Hour };

const TextStyle &blockTextStyle(BlockText kind)
{
    static const TextStyle styles[] = {chartLabelStyle(11, Qt::AlignLeft, 0), precipFormat(),
                                       chartLabelStyle(11, Qt::AlignHCenter, 0)};
    return styles[int(kind)];
}

/// A group of blocks drawn straight from their values: a long forecast keeps a few numbers per
/// period instead of a handful of items each. Its area takes in room to the right for a day label
/// that runs on into the next group, and clips there. Its texts are listed like a chart's drawn
/// labels.
class BlockGroup : public DrawnLabels {
public:
    BlockGroup(const QRectF &area, QGraphicsItem *parent) : DrawnLabels({}, parent), m_area(area)
    {
        setFlag(ItemHasNoContents, false);
    }
    void addBar(const QRectF &rect, const QColor &colour, double opacity = 1) { m_bars.append({rect, colour, opacity}); }
    void addText(const QString &text, const QRectF &field, BlockText kind) { m_texts.append({text, field, kind}); }

    QRectF boundingRect() const override { return m_area; }
    QList<DrawnLabel> labels() const override
    {
        QList<DrawnLabel> out;
        for (const Text &t : m_texts)
            out.append({t.text, fieldInkRect(t.text, t.field, blockTextStyle(t.kind)) & m_area});
        return out;
    }
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *) override
    {
        if (outsideClip(*painter, m_area))
            return;
        painter->setClipRect(m_area, Qt::IntersectClip);
        for (const Bar &bar : m_bars) {
            painter->setOpacity(bar.opacity);
            painter->fillRect(bar.rect, bar.colour);
        }
        painter->setOpacity(1);
        // The texts lie above the bars they share room with: bars first.
        for (const Text &t : m_texts)
            drawFieldText(painter, t.text, t.field, blockTextStyle(t.kind));
    }

private:
    struct Bar {
        QRectF rect;
        QColor colour;
        double opacity;
    };
    struct Text {
        QString text;
        QRectF field;
        BlockText kind;
    };
    QRectF m_area;
    QList<Bar> m_bars;
    QList<Text> m_texts;
};

/// The group of the blocks from `first` on, within the strip's width.
BlockGroup *blockGroup(QGraphicsItem *bars, int first, double gauge, double stripWidth)
{
    const double left = first * kWeekBlockWidth;
    const double right = std::min(left + kBlocksPerGroup * kWeekBlockWidth + kWeekDayLabelWidth, stripWidth);
    return new BlockGroup(QRectF(left, -kStripTop, right - left, kStripTop + gauge + 20), bars);
}

} // namespace

weekForecaster::weekForecaster(AppRoot &root, const QString &width,
                               const ForecastDocument &forecast, int raceOffsetMinutes,
                               QGraphicsItem *parent)
    : QGraphicsObject(parent), m_root(root), m_forecast(forecast),
      m_raceOffsetMinutes(raceOffsetMinutes)
{
    Q_UNUSED(width);
    setObjectName(QStringLiteral("weekForecaster"));
    setFlag(ItemHasNoContents);
    auto *scale = new Layer(this, QStringLiteral("scaleLabels"));
    scale->setY(12);
    m_scaleLayer = scale;
    m_viewport = new ScrollViewport(ScrollViewport::Direction::Horizontal, kFrame, this);
    m_viewport->setPos(kFramePos);
    // Built under a parent that is already shown: no scene change will follow.
    if (scene())
        draw();
}

QRectF weekForecaster::boundingRect() const
{
    return QRectF(kFramePos, kFrame).united(QRectF(0, 0, kFramePos.x(), kFrame.height()));
}

QVariant weekForecaster::itemChange(GraphicsItemChange change, const QVariant &value)
{
    if (change == ItemSceneHasChanged && value.value<QGraphicsScene *>())
        draw();
    return QGraphicsObject::itemChange(change, value);
}

void weekForecaster::draw()
{
    if (m_drawn)
        return;
    m_drawn = true;
    if (m_forecast.isEmpty())
        return;
    auto *strip = new Layer;
    QGraphicsItem *bars = buildBars();
    drawCurve(strip);
    bars->setParentItem(strip);
    bars->setY(kStripTop);

    // The strip stays a tree of items, which the scene draws only where they show: an image of
    // it would grow with the forecast's length.
    auto *content = new Layer(nullptr, QStringLiteral("weekStrip"));
    auto *background = new QGraphicsRectItem(QRectF(0, 0, m_stripWidth, kFrame.height()), content);
    background->setPen(Qt::NoPen);
    background->setBrush(Qt::transparent);
    strip->setParentItem(content);
    m_scrollBackground = content;
    m_viewport->setContent(content);
    m_viewport->refresh();
}

QGraphicsItem *weekForecaster::buildBars()
{
    const QList<QDateTime> starts = periodStarts(m_root, m_forecast, m_raceOffsetMinutes);
    auto *bars = new Layer;
    std::optional<int> previousDay;
    std::optional<int> lastLabel;
    const QString today = m_root._(QStringLiteral("Today"));
    const QStringList dayNames = m_root.dayNamesFull();
    const double g = kWeekGauge;
    for (int i = 0; i < starts.size(); ++i) {
        if (opensNewDay(previousDay, starts[i]))
            lastLabel = i;
        previousDay = starts[i].date().day();
    }
    m_stripWidth = weekStripWidth(int(starts.size()), lastLabel);
    previousDay.reset();
    m_dayLabels.clear();
    BlockGroup *group = nullptr;
    for (int i = 0; i < starts.size(); ++i) {
        if (i % kBlocksPerGroup == 0)
            group = blockGroup(bars, i, g, m_stripWidth);
        const ForecastPeriod &p = m_forecast.periods[i];
        const QDateTime &start = starts[i];
        const double x = i * kWeekBlockWidth;
        const double rain = p.rainMm();
        const QColor colour = weekBarColour(rain);
        const double rainHeight = barHeight(rain, kWeekFullScaleMm, g);
        group->addBar(QRectF(x + 2, g - rainHeight, 32, rainHeight), colour);
        if (const auto max = p.maxRainMm()) {
            const double maxHeight = barHeight(*max, kWeekFullScaleMm, g);
            group->addBar(QRectF(x + 2, g - maxHeight, 32, maxHeight), colour, 0.4);
        }
        const bool newDay = opensNewDay(previousDay, start);
        m_dayLabels << (newDay ? weekDayLabel(i, start, dayNames, today) : QString());
        if (newDay) {
            group->addBar(QRectF(x, 0, 2, g), kGrid, 0.5);
            group->addText(m_dayLabels.last(),
                           QRectF(x + 3, -kStripTop, kWeekDayLabelWidth - 3, kStripTop), BlockText::Day);
        }
        if (rain > 0)
            group->addText(weekAmountLabel(p.precipitation), QRectF(x, g * 3 / 4, kWeekBlockWidth, 30),
                           BlockText::Amount);
        group->addText(weekHourLabel(start), QRectF(x, g, kWeekBlockWidth, 16), BlockText::Hour);
        previousDay = start.date().day();
    }
    auto *cells = new CellGrid(int(starts.size()), g, bars);
    cells->setOpacity(0.1);
    return bars;
}

void weekForecaster::drawCurve(QGraphicsItem *strip)
{
    const QList<double> degrees = temperaturesAt(m_root, m_forecast, allPositions(m_forecast));
    auto *curve = new lineChart(strip);
    curve->chartLabelColor = kScaleLabel;
    curve->vertLabelColor = kScaleLabel;
    curve->skipFirst = *std::min_element(degrees.begin(), degrees.end()) < 0;
    curve->markLabels = false;
    curve->graphlabels = false;
    curve->borderLines = true;
    curve->redirectMarkLabelsTo = m_scaleLayer;
    curve->markLabelStartLine = true;
    curve->markLines = true;
    curve->fullWidth = true;
    curve->fullHeight = true;
    curve->markLabelSymbol = QStringLiteral("°");
    curve->chartWidth = int(m_stripWidth) + 19;
    curve->chartHeight = int(kWeekGauge);
    curve->createChart(degrees);
    curve->setPos(0, kStripTop);
}

QString weekForecaster::accessibleName() const
{
    return m_root._(QStringLiteral("10 day forecast"));
}

QString weekForecaster::accessibleDescription() const
{
    QList<ChartBlockSpeech> blocks;
    for (int i = 0; i < m_dayLabels.size() && i < m_forecast.periods.size(); ++i)
        blocks << blockSpeech(m_root, m_forecast.periods[i], m_dayLabels[i]);
    return weekChartSpeech(m_root.translator(), daysOfWeekChart(blocks));
}

} // namespace brisquel
