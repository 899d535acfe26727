/*
 * Checks the pie chart from its arithmetic to its pixels. Texts are first grouped into categories
 * with a share and an angle, then come the legend text, the colour pair and the outline of a
 * wedge, each tested as a plain function. The remaining tests draw a whole chart and read its
 * legend items or the rendered image. Angles start at three o'clock and grow clockwise, and the
 * circle's centre lies 50 px further down than its radius.
 */
#include "app/base/Tiles.h"
#include "history/pieChart.h"

#include <QGraphicsTextItem>
#include <QtTest>

using namespace brisquel;

using Expected = QList<QVariantList>; // text, count, share, start, span

// The slots share nothing; each draws into a chart of its own.
class PieChartTest : public QObject {
    Q_OBJECT
private slots:
    void categories_data();
    void categories();
    void legendTexts();
    void colourPairsRepeatPastTheLast();
    void wedgeOutlineFollowsWholeDegrees();
    void drawsWedgesAndLegend();
    void wedgesMeetWithoutSeams();
    void emptyListDrawsNothing();
    void redrawReplacesTheOldChart();
    void singleCategoryFillsTheWholeCircle();
};

void PieChartTest::categories_data()
{
    // Categories are expected in the order of their first appearance, and each wedge starts where
    // the one before it ends.
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<Expected>("expected");

    QTest::newRow("Dry, Dry, Wet, Dry") << QStringList{"Dry", "Dry", "Wet", "Dry"}
                                        << Expected{{"Dry", 3, 75, 0.0, 270.0}, {"Wet", 1, 25, 270.0, 90.0}};
    // Each share is rounded by itself, so the three add up to 99, while the spans stay exact at
    // 120 degrees and still close the circle.
    QTest::newRow("three singles") << QStringList{"Sun", "Rain", "Fog"}
                                   << Expected{{"Sun", 1, 33, 0.0, 120.0}, {"Rain", 1, 33, 120.0, 120.0},
                                               {"Fog", 1, 33, 240.0, 120.0}};
    // An empty text is a category like the others: one of five is 20 percent and 72 degrees.
    // Dropping it would change the shares of the rest.
    QTest::newRow("an empty text among five") << QStringList{"Dry", "", "Dry", "Wet", "Dry"}
                                              << Expected{{"Dry", 3, 60, 0.0, 216.0}, {"", 1, 20, 216.0, 72.0},
                                                          {"Wet", 1, 20, 288.0, 72.0}};
    QTest::newRow("single category") << QStringList{"Wet", "Wet"} << Expected{{"Wet", 2, 100, 0.0, 360.0}};
    // 1 of 8 is 12.5 percent and 7 of 8 is 87.5, shown as 13 and 88. The spans come from the
    // counts, 360 / 8 = 45 degrees, and not from the rounded shares.
    QTest::newRow("halves round up") << QStringList{"A", "B", "B", "B", "B", "B", "B", "B"}
                                     << Expected{{"A", 1, 13, 0.0, 45.0}, {"B", 7, 88, 45.0, 315.0}};
    QTest::newRow("empty list") << QStringList{} << Expected{};
}

void PieChartTest::categories()
{
    QFETCH(QStringList, texts);
    QFETCH(Expected, expected);
    const QList<PieCategory> got = pieCategories(texts);
    // The sizes are compared first, since the loop indexes the expected list by the position in
    // the result.
    QCOMPARE(got.size(), expected.size());
    for (qsizetype i = 0; i < got.size(); ++i) {
        QCOMPARE(got[i].text, expected[i][0].toString());
        QCOMPARE(got[i].count, expected[i][1].toInt());
        QCOMPARE(got[i].sharePercent, expected[i][2].toInt());
        QCOMPARE(got[i].startDegrees, expected[i][3].toDouble());
        QCOMPARE(got[i].spanDegrees, expected[i][4].toDouble());
    }
}

void PieChartTest::legendTexts()
{
    const QList<PieCategory> got = pieCategories({"Dry", "", "Dry", "Wet", "Dry"});
    QCOMPARE(pieLegendText(got[0]), QStringLiteral("Dry, 60%"));
    // The comma stays even when the category has no text.
    QCOMPARE(pieLegendText(got[1]), QStringLiteral(", 20%"));
}

void PieChartTest::colourPairsRepeatPastTheLast()
{
    const QList<PieColourPair> pairs = defaultPieColours();
    QCOMPARE(pairs.size(), 8);
    QCOMPARE(pieColourPair(pairs, 0), (PieColourPair{0x33B5E5, 0x0099CC}));
    QCOMPARE(pieColourPair(pairs, 7), (PieColourPair{0xE685AF, 0xD657AF}));
    // The index wraps at the number of pairs, 8 to 0 and 10 to 2, so more than eight categories
    // can still be drawn.
    QCOMPARE(pieColourPair(pairs, 8), pairs[0]);
    QCOMPARE(pieColourPair(pairs, 10), pairs[2]);
    // An empty list falls back to the default pairs; wrapping at a size of zero would be a
    // division by zero.
    QCOMPARE(pieColourPair({}, 1), pairs[1]);
}

void PieChartTest::wedgeOutlineFollowsWholeDegrees()
{
    const QPolygonF quarter = wedgeOutline(100, 0, 90);
    // The centre, one point for each whole degree from 0 to 90, and a closing point. The end angle
    // is a whole degree here and is not added twice.
    QCOMPARE(quarter.size(), 1 + 91 + 1);
    QCOMPARE(quarter.first(), QPointF(0, 0));
    QCOMPARE(quarter[1], QPointF(100, 0));
    QVERIFY(std::abs(quarter[91].x()) < 1e-9 && std::abs(quarter[91].y() - 100) < 1e-9); // clockwise: down
    // A wedge from 51.43 to 102.86 starts at 51 and ends on its exact angle.
    const QPolygonF odd = wedgeOutline(10, 360.0 / 7, 720.0 / 7);
    // Whole degrees 51 to 102 make 52 points. The exact end is added after them, as stopping at
    // 102 would leave a gap of 0.86 degrees before the next wedge.
    QCOMPARE(odd.size(), 1 + (102 - 51 + 1) + 1 + 1);
    // The last point closes the outline, so the end of the arc is the one before it.
    const QPointF end = odd[odd.size() - 2];
    QVERIFY(std::abs(std::atan2(end.y(), end.x()) * 180 / M_PI - 720.0 / 7) < 1e-9);
}

void PieChartTest::drawsWedgesAndLegend()
{
    pieChart chart;
    // Moves the circle to x 140 to 340, so that the sample points below have positive coordinates.
    chart.chartCenterX = 240;
    chart.createChart(100, {"Dry", "Dry", "Wet", "Dry"});
    const QList<QGraphicsTextItem *> legend = chart.legendLabels();
    QCOMPARE(legend.size(), 2);
    QCOMPARE(legend[0]->toPlainText(), QStringLiteral("Dry, 75%"));
    QCOMPARE(legend[1]->toPlainText(), QStringLiteral("Wet, 25%"));
    QCOMPARE(legend[1]->pos(), QPointF(25, 75));
    QCOMPARE(legend[0]->defaultTextColor(), QColor(0xCCCCCC));

    // Centre at (240, 150): the first wedge (0..270, pair 1) covers below and left, the second
    // (270..360, pair 2) the upper right quarter.
    const RenderedGraphic drawn = renderGraphic(&chart);
    // Takes chart coordinates and subtracts the image's origin, which need not be (0, 0).
    const auto at = [&](int x, int y) { return drawn.image.pixelColor(x - drawn.origin.x(), y - drawn.origin.y()); };
    const QColor below = at(240, 200);
    // Layer opacity 0.7 is an alpha of about 178, and the band from 150 to 200 allows for
    // rounding.
    QVERIFY(below.blue() > below.red() && below.alpha() > 150 && below.alpha() < 200); // 0.7 of blue
    const QColor upperRight = at(280, 110);
    QVERIFY(upperRight.red() > upperRight.green()); // purple
    // This point is 80 right and 80 below the centre, about 113 px away and so beyond the radius
    // of 100.
    QCOMPARE(at(320, 230).alpha(), 0);              // outside the circle
}

void PieChartTest::wedgesMeetWithoutSeams()
{
    pieChart chart;
    chart.createChart(100, {"A", "B", "C"});
    const RenderedGraphic drawn = renderGraphic(&chart);
    const QPointF centre = QPointF(0, 150) - drawn.origin;
    // Along the slanted edges at 120 and 240 degrees the layer is as dense as inside the wedges.
    for (double degrees : {120.0, 240.0}) {
        const QPointF direction(std::cos(degrees * M_PI / 180), std::sin(degrees * M_PI / 180));
        for (double r = 10; r < 95; r += 3) {
            // The rounded position can fall on either side of the edge, so the neighbours left and
            // right are checked too.
            const QPoint p = (centre + direction * r).toPoint();
            // Two translucent wedges with soft edges would let the background through where they
            // meet. The limit 176 lies just under the full 0.7 layer, so such a seam fails.
            for (int dx = -1; dx <= 1; ++dx)
                QVERIFY2(drawn.image.pixelColor(p + QPoint(dx, 0)).alpha() >= 176,
                         qPrintable(QString("seam at %1 degrees, radius %2").arg(degrees).arg(r)));
        }
    }
}

void PieChartTest::emptyListDrawsNothing()
{
    pieChart chart;
    chart.title = QStringLiteral("Weather");
    // A title is set so that it, too, is shown to stay away when there are no categories.
    chart.createChart(100, {});
    QVERIFY(chart.childItems().isEmpty());
}

void PieChartTest::redrawReplacesTheOldChart()
{
    pieChart chart;
    chart.createChart(50, {"A", "B", "C"});
    const qsizetype firstChildren = chart.childItems().size();
    chart.createChart(50, {"A", "B", "C"});
    // An equal child count shows that the old items are removed before the new ones are added, so
    // the same chart can be drawn repeatedly.
    QCOMPARE(chart.childItems().size(), firstChildren);
    QCOMPARE(chart.legendLabels().size(), 3);
    chart.createChart(50, {"A"});
    QCOMPARE(chart.legendLabels().size(), 1);
}

void PieChartTest::singleCategoryFillsTheWholeCircle()
{
    pieChart chart;
    chart.createChart(50, {"Dry", "Dry"});
    const RenderedGraphic drawn = renderGraphic(&chart);
    const QPoint centre = QPoint(0, 100) - drawn.origin;
    for (double degrees = 0; degrees < 360; degrees += 15) {
        const double rad = degrees * M_PI / 180;
        // Samples lie 5 px inside the radius of 50, every 15 degrees. A span of 360 that collapsed
        // to 0 would leave them empty.
        const QPoint p = centre + QPoint(int(std::lround(45 * std::cos(rad))), int(std::lround(45 * std::sin(rad))));
        QVERIFY2(drawn.image.pixelColor(p).alpha() > 150, qPrintable(QString::number(degrees)));
    }
}

QTEST_MAIN(PieChartTest)
#include "tst_piechart.moc"
