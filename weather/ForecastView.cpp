/*
 * Supplies the shared building blocks of the forecast drawings: lists derived from a forecast
 * document, and graphics items for text, lines, drops and the wind vane. The lists follow the
 * document's order, so positions found by the forecast rules index its periods directly. The item
 * functions attach what they create to the given parent, which then owns it. Once a drawing is
 * complete, replaceByTiles swaps it for bitmap tiles and keeps its texts and their places in a
 * DrawnLabels item.
 */
#include "weather/ForecastView.h"

#include "app/base/AppRoot.h"
#include "app/base/TextStyles.h"
#include "app/base/Tiles.h"
#include "weather/Forecast.h"

#include <QFontMetricsF>
#include <QGraphicsItemGroup>
#include <QGraphicsTextItem>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QTextDocument>

#include <algorithm>

namespace brisquel {

// Periods with unreadable times get an entry too. Leaving them out would shift the positions that
// searchSession and selectPeriods return away from those in document.periods.
QList<PeriodSpan> periodSpans(const AppRoot &root, const ForecastDocument &document,
                              int raceOffsetMinutes)
{
    QList<PeriodSpan> spans;
    spans.reserve(document.periods.size());
    for (const ForecastPeriod &p : document.periods)
        spans.append({periodStart(root, p, raceOffsetMinutes), periodEnd(root, p, raceOffsetMinutes)});
    return spans;
}

QList<QDateTime> periodStarts(const AppRoot &root, const ForecastDocument &document,
                              int raceOffsetMinutes)
{
    QList<QDateTime> starts;
    starts.reserve(document.periods.size());
    for (const ForecastPeriod &p : document.periods)
        starts.append(periodStart(root, p, raceOffsetMinutes));
    return starts;
}

// The result runs parallel to `positions`, each of which must be a valid index into
// document.periods. Values are in the unit that root.unit returns, not necessarily the document's.
QList<double> temperaturesAt(const AppRoot &root, const ForecastDocument &document,
                             const QList<int> &positions)
{
    QList<double> degrees;
    degrees.reserve(positions.size());
    for (int i : positions)
        degrees.append(root.unit(QStringLiteral("degree"), document.periods[i].temperature, {}, true)
                           .toDouble());
    return degrees;
}

// Lets temperaturesAt cover the whole document in the same way as a chart's selection.
QList<int> allPositions(const ForecastDocument &document)
{
    QList<int> positions;
    for (int i = 0; i < document.periods.size(); ++i)
        positions.append(i);
    return positions;
}

Layer::Layer(QGraphicsItem *parent, const QString &name, const QRectF &area)
    : QGraphicsObject(parent), m_area(area)
{
    // A layer only groups its children; with this flag the scene does not call its paint().
    setFlag(ItemHasNoContents);
    if (!name.isEmpty())
        setObjectName(name);
}

TextStyle chartLabelStyle(int pixelSize, Qt::Alignment alignment, double lineSpacingPx)
{
    // Works on a copy of the shared style and replaces three properties; the rest, including the
    // colour, stays as precipFormat gives it.
    TextStyle style = precipFormat();
    style.font.setPixelSize(pixelSize);
    style.alignment = alignment;
    style.lineSpacingPx = lineSpacingPx;
    return style;
}

FieldText::FieldText(const QString &text, const QRectF &field, const TextStyle &style,
                     QGraphicsItem *parent)
    : QGraphicsItem(parent), m_text(text), m_field(field), m_style(style)
{
}

// Has to follow the same layout as drawFieldText, line heights and alignment included, or the
// rectangle no longer covers the drawn text.
QRectF fieldInkRect(const QString &text, const QRectF &field, const TextStyle &style)
{
    const QFontMetricsF metrics(style.font);
    const QStringList lines = text.split(QLatin1Char('\n'));
    double width = 0;
    for (const QString &line : lines)
        width = std::max(width, metrics.horizontalAdvance(line));
    // Spacing lies between lines, so there is one less of it than there are lines: two lines of
    // height 10 with a spacing of -2 take 18. split() returns at least one part, so an empty text
    // still has the height of one line.
    const double height = lines.size() * metrics.height() + (lines.size() - 1) * style.lineSpacingPx;
    double left = field.left();
    // The text may be wider than its field, and the rectangle then sticks out as the drawing does:
    // centred in a field from 0 to 100, a width of 120 starts at -10.
    if (style.alignment & Qt::AlignHCenter)
        left += (field.width() - width) / 2;
    else if (style.alignment & Qt::AlignRight)
        left = field.right() - width;
    return {left, field.top(), width, height};
}

void drawFieldText(QPainter *painter, const QString &text, const QRectF &field, const TextStyle &style)
{
    painter->setFont(style.font);
    painter->setPen(style.color);
    const QFontMetricsF metrics(style.font);
    const double lineHeight = metrics.height() + style.lineSpacingPx;
    QRectF line(field.left(), field.top(), field.width(), metrics.height());
    for (const QString &part : text.split(QLatin1Char('\n'))) {
        // Each line is drawn in its own rectangle, so each is aligned by itself. TextDontClip lets
        // a line wider than the field show in full.
        painter->drawText(line, int(style.alignment | Qt::AlignTop) | Qt::TextDontClip, part);
        line.translate(0, lineHeight);
    }
}

void FieldText::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    drawFieldText(painter, m_text, m_field, m_style);
}

QGraphicsItem *fadingLine(QGraphicsItem *parent, double x, double width, double height,
                          QColor colour, double topOpacity, double bottomOpacity)
{
    QLinearGradient fade(0, 0, 0, height);
    QColor top = colour, bottom = colour;
    // setAlphaF replaces any transparency that `colour` already had.
    top.setAlphaF(float(topOpacity));
    bottom.setAlphaF(float(bottomOpacity));
    fade.setColorAt(0, top);
    fade.setColorAt(0.6, bottom);
    fade.setColorAt(1, bottom);
    auto *line = new QGraphicsRectItem(QRectF(x, 0, width, height), parent);
    line->setPen(Qt::NoPen);
    line->setBrush(fade);
    return line;
}

QGraphicsItem *filledRect(QGraphicsItem *parent, const QRectF &rect, QColor colour, double opacity)
{
    auto *item = new QGraphicsRectItem(rect, parent);
    item->setPen(Qt::NoPen);
    item->setBrush(colour);
    item->setOpacity(opacity);
    return item;
}

// The origin is the tip of the drop, which extends `size.height()` downwards and half the width to
// either side, so placing the item places its tip.
QGraphicsItem *waterDrop(QGraphicsItem *parent, const QSizeF &size, QColor colour)
{
    const double w = size.width(), h = size.height();
    QPainterPath drop(QPointF(0, 0));
    drop.cubicTo(QPointF(w * 0.15, h * 0.3), QPointF(w / 2, h * 0.45), QPointF(w / 2, h - w / 2));
    // Starts at the right of the circle, exactly where the first curve ended, and the negative
    // sweep runs clockwise through the bottom to the left, where the last curve takes over. For a
    // size of 10 by 16 it goes from (5, 11) through (0, 16) to (-5, 11).
    drop.arcTo(QRectF(-w / 2, h - w, w, w), 0, -180);
    drop.cubicTo(QPointF(-w / 2, h * 0.45), QPointF(-w * 0.15, h * 0.3), QPointF(0, 0));
    auto *item = new QGraphicsPathItem(drop, parent);
    item->setPen(Qt::NoPen);
    item->setBrush(colour);
    return item;
}

QGraphicsObject *windVane(QGraphicsItem *parent, double diameter)
{
    const double r = diameter / 2;
    // Centred on the origin, which is also the default point of rotation, so turning the arrow
    // layer spins it in place inside the ring.
    const QRectF area(-r, -r, diameter, diameter);
    auto *vane = new Layer(parent, QStringLiteral("windvane_mc"), area);
    auto *ring = new QGraphicsEllipseItem(area, vane);
    ring->setPen(QPen(QColor(255, 255, 255, 90), 1));
    ring->setBrush(QColor(255, 255, 255, 18));
    // The arrow shows where the wind blows to, pointing up before it is turned.
    auto *arrow = new Layer(vane, QStringLiteral("arrow"), area);
    QPainterPath head;
    head.moveTo(0, -r * 0.8);
    head.lineTo(r * 0.4, r * 0.55);
    head.lineTo(0, r * 0.3);
    head.lineTo(-r * 0.4, r * 0.55);
    head.closeSubpath();
    auto *shape = new QGraphicsPathItem(head, arrow);
    shape->setPen(Qt::NoPen);
    shape->setBrush(kHoloBlue);
    return vane;
}

DrawnLabels::DrawnLabels(QList<DrawnLabel> labels, QGraphicsItem *parent)
    : QGraphicsItem(parent), m_labels(std::move(labels))
{
    setFlag(ItemHasNoContents);
    // Mouse presses pass through to whatever lies beneath the labels.
    setAcceptedMouseButtons(Qt::NoButton);
    // Grows to the union of all label rectangles; without labels it stays as it was initialised.
    for (const DrawnLabel &label : m_labels)
        m_bounds |= label.rect;
}

QRectF textInkRect(const QGraphicsItem *item)
{
    if (const auto *field = dynamic_cast<const FieldText *>(item))
        return field->inkRect();
    if (const auto *text = dynamic_cast<const QGraphicsTextItem *>(item)) {
        // A text document keeps a margin on all four sides that bounding rectangles include. With
        // a margin of 4, a box of 48 by 28 shrinks to 40 by 20.
        const double margin = text->document()->documentMargin();
        return text->boundingRect().adjusted(margin, margin, -margin, -margin);
    }
    return {};
}

namespace {

/// The shown texts below `item`, in the coordinates of `drawing`.
void collectLabels(const QGraphicsItem *drawing, const QGraphicsItem *item, QList<DrawnLabel> *labels)
{
    for (const QGraphicsItem *child : item->childItems()) {
        // Skips the whole branch, so texts below a hidden or fully transparent item are not
        // collected either.
        if (!child->isVisible() || child->opacity() <= 0)
            continue;
        QString text;
        if (const auto *field = dynamic_cast<const FieldText *>(child))
            text = field->text();
        else if (const auto *textItem = dynamic_cast<const QGraphicsTextItem *>(child))
            text = textItem->toPlainText();
        if (!text.trimmed().isEmpty())
            labels->append({text, child->mapRectToItem(drawing, textInkRect(child))});
        // Runs for every shown child, whether or not it is a text itself, since groups and layers
        // hold texts further down.
        collectLabels(drawing, child, labels);
    }
}

} // namespace

// Takes over `drawing` and deletes it whether or not tiles result, so the caller must not use that
// pointer afterwards. On nullptr there is nothing left to show.
QGraphicsItem *replaceByTiles(QGraphicsItem *drawing, QGraphicsItem *parent)
{
    QList<DrawnLabel> labels;
    // Must come before the deletion: the texts live in the drawing's items, and the tiles hold
    // just their pixels.
    collectLabels(drawing, drawing, &labels);
    QGraphicsItemGroup *tiles = splitBitmapToMC(drawing);
    delete drawing;
    if (!tiles)
        return nullptr;
    // Not leaked: the tile group becomes its parent and deletes it. The label rectangles are used
    // unchanged, so the drawing's coordinates are taken as those of the group.
    new DrawnLabels(std::move(labels), tiles);
    tiles->setParentItem(parent);
    return tiles;
}

} // namespace brisquel
