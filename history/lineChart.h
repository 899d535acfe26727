#pragma once

#include <QColor>
#include <QFont>
#include <QGraphicsObject>
#include <QList>
#include <QPointF>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <optional>

class QGraphicsItem;
class QGraphicsTextItem;

namespace brisquel {

/// The numbers a line chart derives from its series before drawing: the lift, the scale and
/// the point heights. Plain data so that the rules can be checked without a scene.
struct LineChartScale {
    double lift = 0;              ///< s: subtracted from every value before drawing
    double step = 0;              ///< h
    int lines = 0;                ///< k: number of scale lines
    double top = 0;               ///< T (unsigned scale) or the range R (signed scale)
    bool signedScale = false;
    double dx = 0;                ///< point spacing in units
    QList<double> lineHeights;    ///< height of scale line m above the baseline
    QList<double> lineLabels;     ///< value of scale line m, rounded to one decimal
    QList<double> pointHeights;   ///< height of point i above the baseline, rounded to 0.01
    QList<double> pointX;         ///< x of point i from the plot origin, rounded to 0.01
};

/// One series drawn as a smooth filled curve over a scale. Set the properties, then call
/// createChart() once; the chart is a display element its owner positions.
class lineChart : public QGraphicsObject {
    Q_OBJECT
public:
    explicit lineChart(QGraphicsItem *parent = nullptr);

    // Properties, all optional (defaults as listed).
    int chartWidth = 470;            ///< width available to the chart; the plot spans chartWidth - 50
    int chartHeight = 130;           ///< plot height H
    double numberOfMarkers = 4;      ///< target number of scale steps n
    QRgb chartColor = 0x0099FF;      ///< curve, border lines, fill, scale start line
    QRgb chartLabelColor = 0;        ///< point labels, title, time axis; 0 means chartColor
    QRgb vertLabelColor = 0;         ///< scale labels; 0 means chartColor
    int chartLabelSize = 16;         ///< point-label text size; scale labels use this - 2
    bool graphlabels = true;
    bool markLabels = true;
    bool markLines = true;
    bool borderLines = true;
    bool fullWidth = false;
    bool fullHeight = false;
    bool skipFirst = false;
    QGraphicsItem *redirectMarkLabelsTo = nullptr;
    bool markLabelStartLine = true;
    QString markLabelSymbol;
    QString premarkLabelSymbol;
    QString title;
    QStringList timescaleMaxs;       ///< two texts, or empty for none
    QList<QVariantMap> alternateLabelArray; ///< when set, point label i shows record i's "date"
    double skipLabelsEvery = 1;
    bool redirectTempFields = false;
    std::function<void(QGraphicsTextItem *label, double value)> redirectTempFieldsTo;
    QList<QGraphicsTextItem *> *graphlabelPositions = nullptr; ///< receives point label i (nullptr where none)
    QList<QPointF> avoidLabelPosArray;
    double skipPercentage = 0;       ///< accepted, no effect
    QString font;                    ///< accepted, no effect

    /// Draws the chart for these values (numbers, or numeric texts). Once per instance.
    void createChart(const QList<double> &values);
    /// The same for numeric texts ("5.5" or "5,5"); texts that are not numbers are left out.
    void createChart(const QStringList &values);

    /// The preparation and scale rules for a series under the current properties.
    LineChartScale computeScale(const QList<double> &values) const;

    /// Point labels created by createChart(), in index order (for callers and tests).
    const QList<QGraphicsTextItem *> &pointLabels() const { return m_pointLabels; }
    const QList<QGraphicsTextItem *> &scaleLabels() const { return m_scaleLabels; }

    QRectF boundingRect() const override;
    void paint(QPainter *, const QStyleOptionGraphicsItem *, QWidget *) override {}

private:
    /// The values a chart shows: the finite ones, a single one doubled into a flat line.
    static QList<double> shownValues(const QList<double> &values);
    /// chartWidth with the room of absent scale labels given to the plot.
    int effectiveWidth() const;
    /// x of the plot's origin in chart coordinates.
    double plotOriginX() const;
    /// y of the baseline in chart coordinates (H + 2).
    double baselineY() const;
    QList<QPointF> plotPoints(const LineChartScale &scale) const;
    QString labelText(double value) const;
    QString pointLabelText(qsizetype index, double value) const;
    bool isLabelledIndex(qsizetype index) const;

    void drawScaleLines(QGraphicsItem *plot, const LineChartScale &scale) const;
    void drawCurve(QGraphicsItem *plot, const LineChartScale &scale) const;
    void drawBorders(QGraphicsItem *plot, const LineChartScale &scale) const;
    void drawScaleLabels(const LineChartScale &scale);
    void drawPointLabels(const LineChartScale &scale, const QList<double> &shown);
    void avoidPosition(QGraphicsTextItem *label, qsizetype index);
    void adjustLastLabel(double lastPointX);
    void drawTitle();
    void drawTimescale();
    QGraphicsTextItem *makeLabel(const QString &text, const QFont &font, const QColor &colour,
                                 QGraphicsItem *parent);

    QList<QGraphicsTextItem *> m_pointLabels;
    QList<QGraphicsTextItem *> m_scaleLabels;
    QList<QGraphicsTextItem *> m_labelsInOrder; ///< scale labels, then point labels
    bool m_drawn = false;
};

} // namespace brisquel
