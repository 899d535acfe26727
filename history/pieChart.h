#pragma once

#include <QColor>
#include <QGraphicsObject>
#include <QList>
#include <QString>
#include <QStringList>

namespace brisquel {

/// A colour pair of the pie: the inner colour at the centre, the outer towards the rim.
struct PieColourPair {
    QRgb inner;
    QRgb outer;
    friend bool operator==(const PieColourPair &, const PieColourPair &) = default;
};

/// One distinct text of the list with what the pie makes of it.
struct PieCategory {
    QString text;
    int count = 0;
    int sharePercent = 0;     ///< round(100 x count / total), halves up
    double startDegrees = 0;  ///< 0 points right, angles grow clockwise
    double spanDegrees = 0;   ///< count x 360 / total
};

/// The categories of a list in order of first appearance, with counts, shares and wedge angles.
/// Empty for an empty list; the empty text is a category like any other.
QList<PieCategory> pieCategories(const QStringList &texts);
/// The legend line of a category: "<text>, <share>%".
QString pieLegendText(const PieCategory &category);
/// The colour pair of category `index`: pair index, the pairs reused in turn past the last.
PieColourPair pieColourPair(const QList<PieColourPair> &pairs, qsizetype index);
/// The eight Holo pairs the pie uses unless told otherwise.
QList<PieColourPair> defaultPieColours();
/// Outline of a wedge around (0, 0): the centre, the circle at every whole degree from the whole
/// part of `startDegrees` to `endDegrees` (and at `endDegrees` itself, so wedges meet), closed.
QPolygonF wedgeOutline(double radius, double startDegrees, double endDegrees);

/// How often each distinct text occurs in a list, as a pie with a legend of shares. Set the
/// properties, then call createChart(); calling it again redraws from scratch.
class pieChart : public QGraphicsObject {
    Q_OBJECT
public:
    explicit pieChart(QGraphicsItem *parent = nullptr);

    QRgb labelColor = 0xCCCCCC;                       ///< legend and title; title 0x0099FF when 0
    QList<PieColourPair> chartColors = defaultPieColours();
    int chartCenterX = 0;                            ///< x of the pie's centre
    int chartCenterY = 0;                            ///< the pie's top is 50 below this
    QString title;
    int chartOffsetX = 0;                            ///< accepted, no effect

    /// Draws the pie of `texts` with a radius in pixels. An empty list draws nothing.
    void createChart(double radius, const QStringList &texts);

    /// The legend texts drawn by the last createChart(), in category order.
    const QList<QGraphicsTextItem *> &legendLabels() const { return m_legendLabels; }

    QRectF boundingRect() const override;
    void paint(QPainter *, const QStyleOptionGraphicsItem *, QWidget *) override {}

private:
    void clear();
    void drawWedges(const QList<PieCategory> &categories, double radius);
    void drawLegend(const QList<PieCategory> &categories);
    void drawTitle();

    QList<QGraphicsTextItem *> m_legendLabels;
};

} // namespace brisquel
