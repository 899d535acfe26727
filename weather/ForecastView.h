#pragma once

#include "app/base/TextStyles.h"
#include "weather/ForecastRules.h"

#include <QColor>
#include <QElapsedTimer>
#include <QFont>
#include <QGraphicsObject>
#include <QList>
#include <QRectF>
#include <QString>

namespace brisquel {

class AppRoot;
struct ForecastDocument;

/// Converted start and end of every period of a document, in document order.
QList<PeriodSpan> periodSpans(const AppRoot &root, const ForecastDocument &document,
                              int raceOffsetMinutes);
/// Converted start of every period, for charts that place periods by their start alone.
QList<QDateTime> periodStarts(const AppRoot &root, const ForecastDocument &document,
                              int raceOffsetMinutes);
/// Temperatures of the periods at `positions`, in the user's unit, as numbers.
QList<double> temperaturesAt(const AppRoot &root, const ForecastDocument &document,
                             const QList<int> &positions);
/// Every position of a document, 0 .. periods - 1.
QList<int> allPositions(const ForecastDocument &document);

/// A container that groups drawn children and draws nothing itself. Named containers are found
/// by object name; `area` is where they count as shown and tapped.
class Layer : public QGraphicsObject {
    Q_OBJECT
public:
    explicit Layer(QGraphicsItem *parent = nullptr, const QString &name = {},
                   const QRectF &area = {});
    QRectF boundingRect() const override { return m_area; }
    void paint(QPainter *, const QStyleOptionGraphicsItem *, QWidget *) override {}

private:
    QRectF m_area;
};

/// The charts' small labels: the shared precipitation format at another size, alignment and
/// line spacing (pixels, negative tightens).
TextStyle chartLabelStyle(int pixelSize, Qt::Alignment alignment, double lineSpacingPx);

/// Where the lines of `text` lie in `field` after the style's alignment.
QRectF fieldInkRect(const QString &text, const QRectF &field, const TextStyle &style);
/// Draws `text` line by line into `field` in the style.
void drawFieldText(QPainter *painter, const QString &text, const QRectF &field, const TextStyle &style);

/// A fixed-size text field drawn straight into its rectangle (charts hold dozens of them, so
/// they skip the text-document machinery).
class FieldText : public QGraphicsItem {
public:
    FieldText(const QString &text, const QRectF &field, const TextStyle &style,
              QGraphicsItem *parent = nullptr);
    QString text() const { return m_text; }
    /// Where the text's lines lie within the field, after alignment.
    QRectF inkRect() const { return fieldInkRect(m_text, m_field, m_style); }
    QRectF boundingRect() const override { return m_field; }
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *) override;

private:
    QString m_text;
    QRectF m_field;
    TextStyle m_style;
};

/// A vertical line `width` wide from y = 0 to `height` at x, fading from `topOpacity` at the top
/// to `bottomOpacity` further down.
QGraphicsItem *fadingLine(QGraphicsItem *parent, double x, double width, double height,
                          QColor colour, double topOpacity, double bottomOpacity);
/// A filled rectangle without outline.
QGraphicsItem *filledRect(QGraphicsItem *parent, const QRectF &rect, QColor colour,
                          double opacity = 1);
/// A water drop `size` large with its top centre at the item's origin.
QGraphicsItem *waterDrop(QGraphicsItem *parent, const QSizeF &size, QColor colour);
/// A wind vane `diameter` across, centred on its origin, named "windvane_mc"; its child
/// "arrow" points north and is turned by the caller.
QGraphicsObject *windVane(QGraphicsItem *parent, double diameter);

/// A text as it was drawn into a chart's image: what it says and where it lies.
struct DrawnLabel {
    QString text;
    QRectF rect;
};

/// The texts of a drawing that became image tiles, kept beside the tiles so that the screen's
/// texts can still be listed and checked. Draws nothing.
class DrawnLabels : public QGraphicsItem {
public:
    DrawnLabels(QList<DrawnLabel> labels, QGraphicsItem *parent);
    /// The texts and where their ink lies, in the item's coordinates.
    virtual QList<DrawnLabel> labels() const { return m_labels; }
    QRectF boundingRect() const override { return m_bounds; }
    void paint(QPainter *, const QStyleOptionGraphicsItem *, QWidget *) override {}

private:
    QList<DrawnLabel> m_labels;
    QRectF m_bounds;
};

/// Where the visible text of a text item or field lies, in the item's coordinates; empty for
/// anything else.
QRectF textInkRect(const QGraphicsItem *item);

/// Renders a finished drawing once and returns it as tiles placed where the drawing was; the
/// drawing itself is deleted, its texts are kept as DrawnLabels beside the tiles. Null for an
/// empty drawing.
QGraphicsItem *replaceByTiles(QGraphicsItem *drawing, QGraphicsItem *parent);

} // namespace brisquel
