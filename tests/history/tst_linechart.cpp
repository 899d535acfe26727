/*
 * Checks the chart's scale arithmetic and its drawing separately. The scale tests call
 * computeScale with plain numbers and compare heights, labels and spacing. The drawing tests call
 * createChart once per chart and then inspect the label items, the child count or the rendered
 * pixels. The constants that recur link the two: points are 420 px across with scale labels and
 * 450 without, and the baseline lies at y 132, so a point of height h is expected at 132 - h. The
 * smooth curve helper is tested on its own first, then through a chart.
 */
#include "app/base/Tiles.h"
#include "history/SmoothCurve.h"
#include "history/lineChart.h"

#include <QGraphicsItemGroup>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QtTest>

using namespace brisquel;

namespace {

// Line heights come out of computeScale unrounded, while the table gives two decimals, so they are
// brought to the same precision before comparing: 25 of 112 on 120 px is 26.7857 and becomes
// 26.79.
QList<double> rounded2(const QList<double> &values)
{
    QList<double> out;
    for (double v : values)
        out.append(std::round(v * 100) / 100);
    return out;
}

QStringList texts(const QList<QGraphicsTextItem *> &labels)
{
    QStringList out;
    for (const QGraphicsTextItem *label : labels)
        out.append(label->toPlainText());
    return out;
}

/// The right edge of a label in its parent's coordinates.
double rightEdge(const QGraphicsTextItem *label)
{
    // Holds only for a label that is neither scaled nor rotated, as its own width is added
    // directly to its x in the parent.
    return label->x() + label->boundingRect().width();
}

} // namespace

// Each slot builds its own charts on the stack, so no state passes from one test to the next and
// they can be run singly.
class LineChartTest : public QObject {
    Q_OBJECT
private slots:
    void scale_data();
    void scale();
    void labelsShowValuesBeforeTheLift();
    void numericTextsAreRead();
    void pointLabelsSitAboveTheirPoints();
    void pointLabelsAvoidGivenPositions();
    void everyKthLabelAndAlternateTexts();
    void zeroLabelColourMeansChartColour();
    void withoutScaleLabelsThePlotIsWider();
    void topScaleLabelMovesToTheRightEndOfTheRedirectTarget();
    void fullHeightLiftsTheChart();
    void emptySeriesDrawsNothing();
    void drawsOnlyOnce();
    void smoothCurveShapes();
    void curvePassesThroughItsPointsInsideThePlot();
};

void LineChartTest::scale_data()
{
    // The first three columns are input, the others the expected scale. Points and lines are
    // measured against the same top but on different lengths: a point's height is its value above
    // the bottom, divided by top, times 130 px, and a line's is the same share of 120 px.
    QTest::addColumn<QList<double>>("values");
    QTest::addColumn<double>("markers");
    QTest::addColumn<bool>("skipFirst");
    QTest::addColumn<double>("lift");
    QTest::addColumn<double>("top");
    QTest::addColumn<double>("step");
    QTest::addColumn<QList<double>>("labels");
    QTest::addColumn<QList<double>>("lineHeights");
    QTest::addColumn<QList<double>>("pointHeights");
    QTest::addColumn<double>("dx");

    // The maximum 21 gives top 24 and step 21 / 4 = 5.25, rounded to 5. Lines are then 5 / 24 *
    // 120 = 25 px apart, and the value 12 lies at 12 / 24 * 130 = 65. Five values leave four gaps,
    // so dx is 420 / 4 = 105.
    QTest::newRow("worked example") << QList<double>{12, 15, 18, 21, 17} << 4.0 << false << 0.0 << 24.0 << 5.0
                                    << QList<double>{0, 5, 10, 15, 20, 25}
                                    << QList<double>{0, 25, 50, 75, 100, 125}
                                    << QList<double>{65, 81.25, 97.5, 113.75, 92.08} << 105.0;
    // With a lift of -7 the values become 4, 6, 9 and 11, so top is 12 and -3 lies at 4 / 12 * 130
    // = 43.33. The labels count from the lift, -7, -4, -1 and so on, and not from zero.
    QTest::newRow("skipFirst lifts to the minimum") << QList<double>{-3, -1, 2, 4} << 4.0 << true << -7.0 << 12.0
                                                    << 3.0 << QList<double>{-7, -4, -1, 2, 5}
                                                    << QList<double>{0, 30, 60, 90, 120}
                                                    << QList<double>{43.33, 65, 97.5, 119.17} << 140.0;
    QTest::newRow("maximum 100 keeps T 100") << QList<double>{50, 100} << 4.0 << false << 0.0 << 100.0 << 25.0
                                             << QList<double>{0, 25, 50, 75, 100}
                                             << QList<double>{0, 30, 60, 90, 120}
                                             << QList<double>{65, 130} << 420.0;
    // One unit past 100 changes the top but not the step: 101 / 4 still rounds to 25, while the
    // lines move closer together, 25 / 112 * 120 = 26.79 px instead of 30.
    QTest::newRow("maximum 101 gives 110, then 112") << QList<double>{50, 101} << 4.0 << false << 0.0 << 112.0
                                                     << 25.0 << QList<double>{0, 25, 50, 75, 100}
                                                     << QList<double>{0, 26.79, 53.57, 80.36, 107.14}
                                                     << QList<double>{58.04, 117.23} << 420.0;
    // 1.5 / 4 would round to a step of 0, which would put all scale lines on the baseline, so the
    // step is held at 1 and the top at 4.
    QTest::newRow("zero step is at least one unit") << QList<double>{1, 1.5} << 4.0 << false << 0.0 << 4.0 << 1.0
                                                    << QList<double>{0, 1, 2, 3, 4}
                                                    << QList<double>{0, 30, 60, 90, 120}
                                                    << QList<double>{32.5, 48.75} << 420.0;
    // A maximum of zero must not lead to a division by zero: the top is still 4 and the points get
    // height 0.
    QTest::newRow("all zero lies on the baseline") << QList<double>{0, 0, 0} << 4.0 << false << 0.0 << 4.0 << 1.0
                                                   << QList<double>{0, 1, 2, 3, 4}
                                                   << QList<double>{0, 30, 60, 90, 120}
                                                   << QList<double>{0, 0, 0} << 210.0;
    // The NaN is dropped and the one value left is used for both ends, so there is a line to draw:
    // two points at 7 / 8 * 130 = 113.75, a full 420 apart.
    QTest::newRow("one value is a flat line") << QList<double>{7, qQNaN()} << 4.0 << false << 0.0 << 8.0 << 2.0
                                              << QList<double>{0, 2, 4, 6, 8}
                                              << QList<double>{0, 30, 60, 90, 120}
                                              << QList<double>{113.75, 113.75} << 420.0;
    // The lift stays 0 here, yet the scale starts at the minimum -5 and spans 15. The value 5 is
    // 10 above the bottom, giving 10 / 15 * 130 = 86.67, and the step is 15 / 4 = 3.75, rounded to
    // 4.
    QTest::newRow("signed scale without lift") << QList<double>{-5, 5, 10} << 4.0 << false << 0.0 << 15.0 << 4.0
                                               << QList<double>{-5, -1, 3, 7, 11}
                                               << QList<double>{0, 32, 64, 96, 128}
                                               << QList<double>{0, 86.67, 130} << 210.0;
    // Above the lift of 150 the largest value is 10, and 10 / 4 = 2.5 rounds up to a step of 3.
    // That value lies at 10 / 12 * 130 = 108.33.
    QTest::newRow("lift from 100 rounds to tens, step halves up") << QList<double>{150, 160} << 4.0 << true << 150.0
                                                                  << 12.0 << 3.0
                                                                  << QList<double>{150, 153, 156, 159, 162}
                                                                  << QList<double>{0, 30, 60, 90, 120}
                                                                  << QList<double>{0, 108.33} << 420.0;
    // The marker count divides the range, so 9 / 2 = 4.5 becomes a step of 5 and three lines are
    // drawn, the baseline included.
    QTest::newRow("two markers") << QList<double>{3, 9} << 2.0 << false << 0.0 << 10.0 << 5.0
                                 << QList<double>{0, 5, 10} << QList<double>{0, 60, 120}
                                 << QList<double>{39, 117} << 420.0;
}

void LineChartTest::scale()
{
    QFETCH(QList<double>, values);
    QFETCH(double, markers);
    QFETCH(bool, skipFirst);
    lineChart chart;
    chart.numberOfMarkers = markers;
    chart.skipFirst = skipFirst;
    const LineChartScale s = chart.computeScale(values);

    QTEST(s.lift, "lift");
    QTEST(s.top, "top");
    QTEST(s.step, "step");
    QTEST(s.lineLabels, "labels");
    // The count and the label list are separate fields and must agree, or a loop over the lines
    // would run past the labels.
    QCOMPARE(s.lines, s.lineLabels.size());
    QTEST(rounded2(s.lineHeights), "lineHeights");
    // Unlike the line heights these are compared as they come, so computeScale itself has to
    // return them rounded to two decimals, such as 92.08 for 17 of 24.
    QTEST(s.pointHeights, "pointHeights");
    QTEST(s.dx, "dx");
    QCOMPARE(s.pointX.first(), 0.0);
    // Whatever the number of values, the last point must end exactly at the right edge of the
    // plot.
    QCOMPARE(s.pointX.last(), 420.0);
}

void LineChartTest::labelsShowValuesBeforeTheLift()
{
    lineChart chart;
    chart.skipFirst = true;
    chart.markLabelSymbol = QStringLiteral("°");
    chart.premarkLabelSymbol = QStringLiteral("~");
    // The lift of -7 moves the points for drawing only. Had the labels been taken from the lifted
    // values, the first point would read 4 instead of -3.
    chart.createChart(QList<double>{-3, -1, 2, 4});
    QCOMPARE(texts(chart.scaleLabels()), (QStringList{"~-7°", "~-4°", "~-1°", "~2°", "~5°"}));
    QCOMPARE(texts(chart.pointLabels()), (QStringList{"~-3°", "~-1°", "~2°", "~4°"}));
}

void LineChartTest::numericTextsAreRead()
{
    lineChart chart;
    // A decimal comma is read like a point, and a text that is no number is left out without
    // keeping its place.
    chart.createChart(QStringList{"12", "15,5", "dry", "18.25"});
    QCOMPARE(texts(chart.pointLabels()), (QStringList{"12", "15.5", "18.25"}));
    // The spacing has to come from the three values kept, 420 / 2 = 210. Counting all four texts
    // would give 140 and leave the last label at 280.
    QCOMPARE(chart.pointLabels().last()->x(), 420.0);
}

void LineChartTest::pointLabelsSitAboveTheirPoints()
{
    lineChart chart;
    chart.createChart(QList<double>{12, 15, 18, 21, 17});
    const QList<QGraphicsTextItem *> labels = chart.pointLabels();
    QCOMPARE(labels.size(), 5);
    // Left edge at the point's x from the chart's edge; top 20 above the point, or 5 when that is above the chart.
    const QList<double> expectedY{132 - 65 - 20, 132 - 81.25 - 20, 132 - 97.5 - 20, 5, 132 - 92.08 - 20};
    for (int i = 0; i < labels.size(); ++i) {
        // The label's x is the point's own x without the 10 px plot inset, so label 4 is at 420
        // and not 430.
        QCOMPARE(labels[i]->x(), 105.0 * i);
        // For the value 21 the sum is 132 - 113.75 - 20 = -1.75, which lies above the chart, so
        // that label is put at 5.
        QCOMPARE(labels[i]->y(), expectedY[i]);
    }
    // Scale labels at x -5 with their tops 12 above their lines.
    QCOMPARE(chart.scaleLabels()[1]->pos(), QPointF(-5, 132 - 25 - 12));
}

void LineChartTest::pointLabelsAvoidGivenPositions()
{
    lineChart chart;
    // Label 0 sits at (0, 47); label 2 at (210, 14.5).
    chart.avoidLabelPosArray = {QPointF(5, 40), QPointF(900, 0), QPointF(200, 30)};
    // The three positions cover the three outcomes: one just above a label, one far from it and
    // one just below it. Labels 3 and 4 have no position of their own.
    chart.createChart(QList<double>{12, 15, 18, 21, 17});
    const QList<QGraphicsTextItem *> labels = chart.pointLabels();
    QCOMPARE(labels[0]->y(), 47.0 + 20);  // the position is above: the label moves down
    QCOMPARE(labels[1]->y(), 132 - 81.25 - 20); // far away: unchanged
    // The position is below: the label moves up to -5.5, then both move down again.
    QCOMPARE(labels[2]->y(), 14.5);
    // Drawing writes to the caller's array: the position moves from 30 to 50, so whoever placed
    // something at the old position has to read it again afterwards.
    QCOMPARE(chart.avoidLabelPosArray[2], QPointF(200, 50));
}

void LineChartTest::everyKthLabelAndAlternateTexts()
{
    lineChart chart;
    chart.skipLabelsEvery = 2;
    QList<QGraphicsTextItem *> byIndex;
    // The chart fills a list that the caller owns, so the list has to outlive the drawing.
    chart.graphlabelPositions = &byIndex;
    for (const char *date : {"2010", "2011", "2012", "2013", "2014"})
        chart.alternateLabelArray.append(QVariantMap{{"date", QString::fromLatin1(date)}});
    chart.createChart(QList<double>{12, 15, 18, 21, 17});
    // Alternate texts are chosen by the value's index and not by counting the labels drawn,
    // otherwise the second label would read 2011.
    QCOMPARE(texts(chart.pointLabels()), (QStringList{"2010", "2012", "2014"}));
    QCOMPARE(byIndex.size(), 5);
    // The list keeps one entry per value, null where no label was drawn, so that an index into the
    // values is also valid here.
    QVERIFY(byIndex[0] && !byIndex[1] && byIndex[2] && !byIndex[3] && byIndex[4]);
}

void LineChartTest::zeroLabelColourMeansChartColour()
{
    lineChart chart;
    chart.chartColor = 0xFF8800;
    chart.vertLabelColor = 0x123456;
    chart.createChart(QList<double>{1, 2});
    // No colour was set for the point labels, so they take the chart's, while the scale labels
    // keep the colour given to them.
    QCOMPARE(chart.pointLabels().first()->defaultTextColor(), QColor(0xFF8800));
    QCOMPARE(chart.scaleLabels().first()->defaultTextColor(), QColor(0x123456));
}

void LineChartTest::withoutScaleLabelsThePlotIsWider()
{
    lineChart chart;
    chart.markLabels = false;
    // Without the column of scale labels the points span 450 px instead of 420, so four gaps are
    // 112.5 wide.
    QCOMPARE(chart.computeScale({12, 15, 18, 21, 17}).dx, 112.5);
    chart.createChart(QList<double>{12, 15, 18, 21, 17});
    QVERIFY(chart.scaleLabels().isEmpty());
    const RenderedGraphic drawn = renderGraphic(&chart);
    // The plot starts 10 in (no reserved room) and spans 450.
    QCOMPARE(drawn.origin.x(), 0);
    QVERIFY(drawn.image.width() >= 10 + 450);
}

void LineChartTest::topScaleLabelMovesToTheRightEndOfTheRedirectTarget()
{
    // The settings of the forecast charts: scale labels redirected, no point labels.
    QGraphicsItemGroup target;
    // The target is declared before the chart and so is destroyed after it, which keeps the
    // redirected labels alive for as long as the chart can refer to them.
    lineChart chart;
    chart.markLabels = false;
    chart.graphlabels = false;
    chart.fullWidth = true;
    chart.redirectMarkLabelsTo = &target;
    chart.markLabelStartLine = false;
    chart.markLabelSymbol = QStringLiteral("°");
    chart.chartWidth = 200;
    chart.createChart(QList<double>{14, 16, 21, 18});

    const QList<QGraphicsTextItem *> labels = chart.scaleLabels();
    QCOMPARE(texts(labels), (QStringList{"0°", "5°", "10°", "15°", "20°", "25°"}));
    for (const QGraphicsTextItem *label : labels)
        QCOMPARE(label->parentItem()->parentItem(), &target);
    // The labels hang in a holder of their own within the target, shifted by 5 px, which is why
    // the check above goes up two parents.
    QCOMPARE(labels.first()->parentItem()->pos(), QPointF(5, 0));
    const double lastX = 200 + 30 - 50;
    // The right edge is compared, not x, because the width of the text depends on the font.
    QCOMPARE(rightEdge(labels.last()), lastX);
    QCOMPARE(labels.last()->y(), 132 - 125 - 12.0); // at its own height
    QCOMPARE(labels.first()->x(), -5.0);           // the others stay in the column
}

void LineChartTest::fullHeightLiftsTheChart()
{
    lineChart chart;
    chart.fullHeight = true;
    chart.chartHeight = 100;
    chart.setPos(10, 300);
    chart.createChart(QList<double>{1, 2, 3});
    // The chart moves up by its height plus 2, the same 2 px that put the baseline at 132 when the
    // height is 130.
    QCOMPARE(chart.pos(), QPointF(10, 300 - 102));
}

void LineChartTest::emptySeriesDrawsNothing()
{
    QGraphicsItemGroup target;
    lineChart chart;
    chart.redirectMarkLabelsTo = &target;
    chart.title = QStringLiteral("Title");
    // Nothing may be drawn for an empty series, not even the title or labels in the redirect
    // target.
    chart.createChart(QList<double>{});
    QVERIFY(chart.childItems().isEmpty());
    QVERIFY(target.childItems().isEmpty());
    QCOMPARE(chart.computeScale({}).lines, 0);

    lineChart broken;
    // The text "inf" does parse as a number in Qt, so finite values have to be asked for
    // explicitly. None of the three texts is left, and the series counts as empty.
    broken.createChart(QStringList{"n/a", "", "inf"});
    QVERIFY(broken.childItems().isEmpty());
}

void LineChartTest::drawsOnlyOnce()
{
    lineChart chart;
    chart.createChart(QList<double>{1, 2, 3});
    const qsizetype children = chart.childItems().size();
    chart.createChart(QList<double>{4, 5, 6, 7});
    // The second call is ignored as a whole: the child count stays and the labels still belong to
    // the first three values. New data needs a new chart.
    QCOMPARE(chart.childItems().size(), children);
    QCOMPARE(chart.pointLabels().size(), 3);
}

void LineChartTest::smoothCurveShapes()
{
    QVERIFY(smoothCurvePath({}).isEmpty());
    QVERIFY(smoothCurvePath({QPointF(1, 1)}).isEmpty());

    const QPainterPath line = smoothCurvePath({QPointF(0, 10), QPointF(100, 50)});
    // Two points give a move and a straight line, with no curve element between them.
    QCOMPARE(line.elementCount(), 2);
    QVERIFY(line.elementAt(1).isLineTo());

    // A symmetric peak: the tangent at the top is horizontal, so the curve never rises above it.
    const QPainterPath peak = smoothCurvePath({QPointF(0, 100), QPointF(50, 0), QPointF(100, 100)});
    QCOMPARE(peak.boundingRect().top(), 0.0);
    QVERIFY(peak.contains(QPointF(50, 1)) || peak.intersects(QRectF(49, -0.5, 2, 1)));
    QCOMPARE(peak.pointAtPercent(1), QPointF(100, 100));

    // An uneven peak would swing above its top; inside a band it is held in.
    const QList<QPointF> uneven{QPointF(0, 90), QPointF(20, 10), QPointF(100, 60)};
    // Y grows downwards, so a top below 10 means that the curve has swung above the highest point.
    QVERIFY(smoothCurvePath(uneven).boundingRect().top() < 10);
    const QRectF held = smoothCurvePath(uneven, 10, 90).boundingRect();
    QCOMPARE(held.top(), 10.0);
    QVERIFY(held.bottom() <= 90);

    // Collinear points give a straight curve.
    const QPainterPath straight = smoothCurvePath({QPointF(0, 0), QPointF(10, 10), QPointF(20, 20), QPointF(30, 30)});
    // Positions along the path are given as 0 to 1. A straight diagonal has x equal to y
    // throughout, so any bulge between the points shows as a difference.
    for (double t = 0; t <= 1.0; t += 0.1) {
        const QPointF p = straight.pointAtPercent(t);
        QVERIFY2(std::abs(p.x() - p.y()) < 1e-6, qPrintable(QString::number(t)));
    }
}

void LineChartTest::curvePassesThroughItsPointsInsideThePlot()
{
    lineChart chart;
    chart.graphlabels = false;
    chart.markLabels = false;
    chart.markLines = false;
    chart.borderLines = false;
    chart.chartColor = 0xFF0000;
    // Uneven peaks at the top (24 = T) and the baseline (0) would swing out of a plain curve.
    const QList<double> values{12, 24, 15, 9, 0, 14, 17};
    chart.createChart(values);
    // The same values give the same scale again, so the points can be looked up without reading
    // them from the drawing.
    const LineChartScale s = chart.computeScale(values);
    const RenderedGraphic drawn = renderGraphic(&chart);
    // With the origin at (0, 0) image pixels are chart coordinates, which the checks below rely
    // on.
    QCOMPARE(drawn.origin, QPoint(0, 0));

    const double plotLeft = 10;
    // The plot runs from y 2 to the baseline at 132. The 1.5 px on each side leaves room for the
    // width of the stroke and its soft edge.
    const QRectF plot(plotLeft - 1.5, 2 - 1.5, s.pointX.last() + 3, 130 + 3);
    int inked = 0;
    for (int y = 0; y < drawn.image.height(); ++y) {
        for (int x = 0; x < drawn.image.width(); ++x) {
            if (qAlpha(drawn.image.pixel(x, y)) == 0)
                continue;
            // Counted so that an empty image cannot pass the loop without a single check.
            ++inked;
            QVERIFY2(plot.contains(QPointF(x + 0.5, y + 0.5)), qPrintable(QString("ink at %1,%2").arg(x).arg(y)));
        }
    }
    QVERIFY(inked > 0);
    // The curve, opaque red, runs through every point (within a pixel); the fill alone stays translucent.
    const auto strongestAround = [&](QPointF p) {
        int best = 0;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                // A point seldom falls on a whole pixel, so the 3 by 3 pixels around it are
                // searched and the strongest one counts.
                const QPoint q = p.toPoint() + QPoint(dx, dy);
                if (drawn.image.rect().contains(q) && drawn.image.pixelColor(q).red() > 200)
                    best = std::max(best, drawn.image.pixelColor(q).alpha());
            }
        return best;
    };
    for (int i = 0; i < s.pointX.size(); ++i)
        QVERIFY2(strongestAround(QPointF(plotLeft + s.pointX[i], 132 - s.pointHeights[i])) > 230,
                 qPrintable(QString("point %1").arg(i)));
}

QTEST_MAIN(LineChartTest)
#include "tst_linechart.moc"
