// The hourly chart, the week chart and the session forecast drawn on real scenes from forecast
// documents.
#include "ChartTestSupport.h"

#include "app/base/ItemNames.h"
#include "app/base/Tiles.h"
#include "platform/ScrollViewport.h"
#include "weather/hourForecaster.h"
#include "weather/sessionForecast.h"
#include "weather/weekForecaster.h"

#include <QGraphicsSceneMouseEvent>
#include <QGraphicsTextItem>
#include <QSignalSpy>
#include <QTest>

#include <cmath>

using namespace brisquel;
using namespace brisquel::test;

namespace {

// The result is a local time. With the track setting of ChartRoot the periods come out as local
// wall-clock times too, so both sides compare directly.
QDateTime at(int day, int hour, int minute = 0)
{
    return QDateTime(QDate(2015, 4, day), QTime(hour, minute));
}

/// An opaque pixel of this colour, give or take the rounding of a translucent bar of the same
/// colour lying over it.
bool isColour(QRgb pixel, QRgb colour)
{
    const auto near = [](int a, int b) { return std::abs(a - b) <= 2; };
    // Colours are given as plain RGB such as 0xFF8800, whose alpha byte is 0, so alpha is tested
    // on the pixel alone.
    return qAlpha(pixel) == 255 && near(qRed(pixel), qRed(colour))
        && near(qGreen(pixel), qGreen(colour)) && near(qBlue(pixel), qBlue(colour));
}

bool isCurveBlue(QRgb pixel)
{
    // A soft-edged pixel counts, since an alpha above 0 is enough; greys have equal blue and red
    // and stay out by the margin of 30.
    const QColor c = QColor::fromRgba(pixel);
    return c.alpha() > 0 && c.blue() > c.red() + 30;
}

// Searches depth first below root; root itself is not looked at, and the first match wins. A null
// result means that there is no such item, which says more than an empty text, so callers can test
// for it with isNull.
QString textOf(QGraphicsItem *root, const QString &name)
{
    for (QGraphicsItem *item : root->childItems()) {
        if (auto *text = dynamic_cast<QGraphicsTextItem *>(item); text && text->objectName() == name)
            return text->toPlainText();
        if (const QString found = textOf(item, name); !found.isNull())
            return found;
    }
    return QString();
}

// Events go straight to the scene, so no view is needed. The release follows the press at once,
// which leaves the distance between down and up to decide whether the item takes it for a tap.
void click(QGraphicsScene &scene, const QPointF &down, const QPointF &up)
{
    QGraphicsSceneMouseEvent press(QEvent::GraphicsSceneMousePress);
    press.setScenePos(down);
    press.setButton(Qt::LeftButton);
    press.setButtons(Qt::LeftButton);
    QCoreApplication::sendEvent(&scene, &press);
    QGraphicsSceneMouseEvent release(QEvent::GraphicsSceneMouseRelease);
    release.setScenePos(up);
    release.setButton(Qt::LeftButton);
    QCoreApplication::sendEvent(&scene, &release);
}

/// Hourly periods of 12 April from `firstHour`, dry but for the hours in `wet` (1 mm).
ForecastDocument hourly(int firstHour, int count, const QList<int> &wet)
{
    QStringList periods;
    // Hours are not carried into the next day, so firstHour + count must stay below 24: with 10
    // and 10 the last period ends at 20:00.
    for (int h = firstHour; h < firstHour + count; ++h) {
        const auto clock = [](int hour) { return QStringLiteral("2015-04-12T%1:00:00").arg(hour, 2, 10, QLatin1Char('0')); };
        periods << period(clock(h), clock(h + 1), wet.contains(h) ? QStringLiteral("1") : QStringLiteral("0"));
    }
    return document(periods);
}

/// The four six-hour periods of 12 April with the rain amounts and maxima given.
ForecastDocument sixHourly(const QStringList &rain, const QStringList &max)
{
    // Five edges make four periods, and the last edge is midnight of 13 April. Both lists must
    // hold four entries, with "" in max for a period without a maximum.
    const QStringList bounds{"2015-04-12T00:00:00", "2015-04-12T06:00:00", "2015-04-12T12:00:00",
                             "2015-04-12T18:00:00", "2015-04-13T00:00:00"};
    QStringList periods;
    for (int i = 0; i < 4; ++i)
        periods << period(bounds[i], bounds[i + 1], rain[i], max[i]);
    return document(periods);
}

} // namespace

// Items are handed to a scene, which owns them from then on, and they draw when they enter it, so
// checks on bars, texts and pixels come after that. Where a test has a ChartRoot, it is declared
// before the scene so that it is destroyed after the items that refer to it.
class ForecastChartsTest : public QObject {
    Q_OBJECT
private slots:
    void hourBarsTakeTheirColoursAndPlaces()
    {
        ChartRoot r;
        const ForecastDocument doc = document({
            period("2015-04-12T13:00:00", "2015-04-12T14:00:00", "0"),
            period("2015-04-12T14:00:00", "2015-04-12T15:00:00", "12"),
            period("2015-04-12T15:00:00", "2015-04-12T16:00:00", "3", "5"),
            period("2015-04-12T16:00:00", "2015-04-12T17:00:00", "0"),
        });
        QGraphicsScene scene;
        // The period at 13:00, the hour before the session, is selected too, so the hour with 12
        // mm is block 1 and not block 0.
        auto *chart = new hourForecaster(r.root, 157, 68, doc, at(12, 14), "hour", -300);
        scene.addItem(chart);
        QVERIFY(chart->isDrawn());
        QCOMPARE(chart->selection().bars.size(), 4);
        QCOMPARE(chart->blockWidth(), 33.5);
        const QImage image = renderItem(scene, chart, QSizeF(157, 72));
        // Block 1 (x 60.5 .. 94) holds 12 mm: orange over the full height.
        QVERIFY(isColour(image.pixel(70, 30), 0xFF8800));
        QVERIFY(isColour(image.pixel(90, 20), 0xFF8800));
        // Block 2: 3 mm purple up to 20.4 units, the 0.4 maximum bar above it up to 34.
        QVERIFY(isColour(image.pixel(100, 62), 0xAA66CC));
        // The full height stands for 10 mm: 3 mm gives 0.3 × 68 = 20.4, and the maximum of 5 mm
        // gives 0.5 × 68 = 34. An opacity of 0.4 is about 102 of 255, well inside the limits of 60
        // and 200.
        const QColor max = QColor::fromRgba(image.pixel(100, 42));
        QVERIFY(max.alpha() > 60 && max.alpha() < 200);
        QVERIFY(!isColour(image.pixel(100, 30), 0xAA66CC));
        // Only the tiled image is shown.
        QCOMPARE(chart->childItems().size(), 1);
        QVERIFY(dynamic_cast<QGraphicsItemGroup *>(chart->childItems().first()));
    }

    void hourCurveStaysInsideThePlot()
    {
        ChartRoot r;
        QStringList periods;
        // Temperatures run 16, 19, 10, 13 and repeat, a steep saw that would show it if a smoothed
        // curve overshot its points and left the plot.
        for (int h = 10; h < 20; ++h)
            periods << period(QStringLiteral("2015-04-12T%1:00:00").arg(h),
                              QStringLiteral("2015-04-12T%1:00:00").arg(h + 1), "0", {},
                              QString::number(10 + (h % 4) * 3));
        QGraphicsScene scene;
        auto *chart = new hourForecaster(r.root, 157, 68, document(periods), at(12, 14), "hour", -300);
        scene.addItem(chart);
        // The picture is taller than the chart so that drawing below it is caught.
        const QImage image = renderItem(scene, chart, QSizeF(157, 90));
        for (int x : {30, 60, 100, 150}) {
            bool found = false;
            for (int y = 5; y <= 72 && !found; ++y)
                found = isCurveBlue(image.pixel(x, y));
            QVERIFY2(found, qPrintable(QStringLiteral("no curve at x %1").arg(x)));
        }
        // From y 73 down nothing at all may be drawn, not even a faint edge.
        for (int y = 73; y < 90; ++y)
            for (int x = 0; x < 157; ++x)
                QVERIFY(qAlpha(image.pixel(x, y)) == 0);
    }

    void hourChartFailsWithoutPeriods_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QDateTime>("sessionStart");
        QTest::newRow("hour, beyond the document") << "hour" << at(25, 14);
        QTest::newRow("day, beyond the document") << "day" << at(25, 14);
    }
    void hourChartFailsWithoutPeriods()
    {
        QFETCH(QString, mode);
        QFETCH(QDateTime, sessionStart);
        ChartRoot r;
        QGraphicsScene scene;
        auto *chart = new hourForecaster(r.root, 157, 68, fixture("rainy-weekend-day.xml"),
                                         sessionStart, mode, -300);
        // The spy has to be attached before addItem, as drawing and the signal happen there.
        QSignalSpy failed(chart, &hourForecaster::failed);
        scene.addItem(chart);
        QCOMPARE(failed.count(), 1);
        QVERIFY(chart->childItems().isEmpty());
        // A second draw must not report again, or an owner would handle one failure twice.
        chart->draw();
        QCOMPARE(failed.count(), 1);
    }

    void dayModeFromTheDayDocument()
    {
        ChartRoot r;
        QGraphicsScene scene;
        auto *chart = new hourForecaster(r.root, 157, 68, fixture("rainy-weekend-day.xml"),
                                         at(12, 14), "day", -300);
        scene.addItem(chart);
        QCOMPARE(chart->selection().bars.size(), 5);
        QVERIFY(chart->childItems().size() == 1);
    }

    void weekBarsBoundariesAndLayout()
    {
        ChartRoot r;
        // Blocks are 35 wide, so three take 105. The label of 12 April starts at block 1, x 35,
        // and needs 100, which takes the strip to 135.
        const ForecastDocument doc = document({
            period("2015-04-11T18:00:00", "2015-04-12T00:00:00", "0"),
            period("2015-04-12T00:00:00", "2015-04-12T06:00:00", "12"),
            period("2015-04-12T06:00:00", "2015-04-12T12:00:00", "25", "30"),
        });
        QGraphicsScene scene;
        auto *week = new weekForecaster(r.root, "480", doc, -300);
        scene.addItem(week);
        QVERIFY(week->isDrawn());
        QCOMPARE(week->scrollViewport()->pos(), QPointF(30, -5));
        QCOMPARE(week->scrollViewport()->frameSize(), QSizeF(445, 220));
        QCOMPARE(week->scrollViewport()->content(), week->scrollBackground());
        // The last day label starts on block 1 of 3: its 100-wide field sets the width.
        QCOMPARE(week->stripWidth(), 135.0);

        const QImage strip = renderGraphic(week->scrollBackground()).image;
        // 12 mm: orange, 99 units high from the gauge bottom at 15 + 165.
        QVERIFY(isColour(strip.pixel(40, 180 - 95), 0xFF8800));
        // The gauge is 165 high and stands for 20 mm, so 12 mm gives 12 / 20 × 165 = 99 and the
        // bar's top lies at y 81: y 85 is inside it and y 77 is above. The 25 mm of the next block
        // exceed the gauge and are cut at its top.
        QVERIFY(!isColour(strip.pixel(40, 180 - 103), 0xFF8800));
        // 25 mm: red up to the top of the gauge.
        QVERIFY(isColour(strip.pixel(76, 20), 0xCC0000));
        // The 00:00 period opens a new day with a strong line; 06:00 on the same day does not.
        QVERIFY(QColor::fromRgba(strip.pixel(36, 60)).red()
                > QColor::fromRgba(strip.pixel(71, 60)).red() + 60);
    }

    void longWeekScrollsToItsLastBlock_data()
    {
        QTest::addColumn<int>("periods");
        // 41 periods of six hours are ten days and a quarter; at 35 units each they need 1435,
        // over three times the 445 of the frame.
        QTest::newRow("ten days") << 41;
        QTest::newRow("ten times as long") << 410;
    }
    void longWeekScrollsToItsLastBlock()
    {
        // The strip is built in groups of blocks; the scroll must still end at the last block.
        QFETCH(int, periods);
        ChartRoot r;
        QStringList list;
        const QDateTime first(QDate(2015, 4, 8), QTime(18, 0));
        for (int i = 0; i < periods; ++i) {
            list << period(first.addSecs(6 * 3600 * i).toString(Qt::ISODate),
                           first.addSecs(6 * 3600 * (i + 1)).toString(Qt::ISODate), "0");
        }
        QGraphicsScene scene;
        auto *week = new weekForecaster(r.root, "480", document(list), -300);
        scene.addItem(week);
        // This is only a lower limit, because the last label may need more room than the blocks,
        // as it does with three periods in weekBarsBoundariesAndLayout.
        QVERIFY(week->stripWidth() >= periods * 35.0);
        // The grid's last line may stand half a pixel out.
        QVERIFY2(std::abs(week->scrollViewport()->contentExtent() - week->stripWidth()) <= 1,
                 qPrintable(QString::number(week->scrollViewport()->contentExtent())));
    }

    void emptyWeekStaysEmpty()
    {
        ChartRoot r;
        QGraphicsScene scene;
        auto *week = new weekForecaster(r.root, "480", ForecastDocument{}, -300);
        scene.addItem(week);
        // Having nothing to show still counts as drawn. There is no strip then, so callers must
        // expect a null background and null content.
        QVERIFY(week->isDrawn());
        QVERIFY(!week->scrollBackground());
        QVERIFY(!week->scrollViewport()->content());
    }

    void sessionChoosesItsPeriod_data()
    {
        QTest::addColumn<QDateTime>("start");
        QTest::addColumn<double>("length");
        QTest::addColumn<bool>("hourMode");
        QTest::addColumn<int>("match");
        QTest::addColumn<QString>("temperature");
        // Hour document from 10 April 08:00, day document from 8 April 18:00.
        QTest::newRow("practice, hour document") << at(10, 14, 5) << 0.75 << true << 6 << "22.8°C";
        // Index 15 is 15 × 6 = 90 hours after 8 April 18:00, thus 12 April 12:00 to 18:00. In the
        // row above, index 6 is six hours after 08:00, and the session from 14:05 for 0.75 h ends
        // at 14:50, inside that hour.
        QTest::newRow("race, day document") << at(12, 14) << 0.75 << false << 15 << "19°C";
    }
    void sessionChoosesItsPeriod()
    {
        QFETCH(QDateTime, start);
        QFETCH(double, length);
        QFETCH(bool, hourMode);
        QFETCH(int, match);
        QFETCH(QString, temperature);
        ChartRoot r;
        ZoomHost host;
        QGraphicsScene scene;
        const ForecastDocument hour = fixture("rainy-weekend-hour.xml");
        const ForecastDocument day = fixture("rainy-weekend-day.xml");
        auto *session = new sessionForecast(r.root, host, hour, day, start, length, "Race", -300);
        scene.addItem(session);
        QCOMPARE(session->state(), sessionForecast::State::Accepted);
        QCOMPARE(session->mode() == ForecastMode::Hour, hourMode);
        QCOMPARE(session->match(), match);
        const ForecastPeriod &p = (hourMode ? hour : day).periods[match];
        QCOMPARE(textOf(session, "temperature_txt"), temperature);
        QCOMPARE(textOf(session, "windspeed_txt"), p.windSpeedMps + "m/s");
        QCOMPARE(textOf(session, "wind_txt"), p.windSpeedName);
        QCOMPARE(textOf(session, "sessionName"), QStringLiteral("Race"));
        QVERIFY(session->chart() && session->chart()->isDrawn());
        QCOMPARE(session->chart()->pos(), QPointF(0, 152));
        QVERIFY(session->acceptsTaps());

        // The finger moves 10 across and 20 down, about 22 units, and this must still count as a
        // tap.
        click(scene, QPointF(78, 76), QPointF(88, 96));
        QCOMPARE(host.toggles, 1);
        QCOMPARE(textOf(&host.view, "condition_txt"), p.symbolName);
        QCOMPARE(textOf(&host.view, "temperature_txt"), temperature);
        auto *zoomChart = dynamic_cast<hourForecaster *>(host.view.chart());
        QVERIFY(zoomChart && zoomChart->isDrawn());
        QCOMPARE(zoomChart->scale(), 1.8);
        // boundingRect is in the chart's own units and ignores its scale; on the zoom view it
        // covers 158 × 1.8 = 284.4.
        QCOMPARE(zoomChart->boundingRect().width(), 158.0);
    }

    void sessionNotAvailable_data()
    {
        QTest::addColumn<QString>("hourFile");
        QTest::addColumn<QString>("dayFile");
        QTest::addColumn<QDateTime>("start");
        QTest::addColumn<QString>("text");
        QTest::newRow("beyond the forecast") << "rainy-weekend-hour.xml" << "rainy-weekend-day.xml"
                                             << at(25, 14) << "Race forecast available in 7 day(s)";
        // 1 April lies before the first period of either document, and the text then speaks of the
        // past instead of counting days.
        QTest::newRow("passed") << "rainy-weekend-hour.xml" << "rainy-weekend-day.xml" << at(1, 14)
                                << "Race has passed. Forecast not available";
        // Without a period there is no day to count from, so a dash follows the session's name.
        QTest::newRow("no periods at all") << "missing.xml" << "missing.xml" << at(12, 14)
                                           << "Race \u2014";
    }
    void sessionNotAvailable()
    {
        QFETCH(QString, hourFile);
        QFETCH(QString, dayFile);
        QFETCH(QDateTime, start);
        QFETCH(QString, text);
        ChartRoot r;
        ZoomHost host;
        QGraphicsScene scene;
        auto *session = new sessionForecast(r.root, host, fixture(hourFile), fixture(dayFile),
                                            start, 0.75, "Race", -300);
        scene.addItem(session);
        QCOMPARE(session->state(), sessionForecast::State::NotAvailable);
        QCOMPARE(session->errorText(), text);
        QVERIFY(!session->chart());
        QVERIFY(!session->acceptsTaps());
        QCOMPARE(textOf(session, "sessionName"), QString(""));
        QGraphicsItem *error = nullptr;
        for (QGraphicsItem *item : scene.items())
            if (auto *t = dynamic_cast<QGraphicsTextItem *>(item); t && t->objectName() == "error_txt")
                error = item;
        QVERIFY(error);
        const QRectF box = error->boundingRect();
        QCOMPARE(error->pos().y(), (230 - box.height()) / 2);
        QCOMPARE(error->pos().x() + box.width() / 2, sessionForecast::kWidth / 2);
        click(scene, QPointF(60, 60), QPointF(60, 60));
        QCOMPARE(host.toggles, 0);
    }

    void chartFindingNothingKeepsTheTap()
    {
        // The day check ignores the year, the chart's selection does not.
        ChartRoot r;
        ZoomHost host;
        QGraphicsScene scene;
        // The day matches 12 April, so the session first takes this period and becomes tappable.
        // Its chart then compares full dates and finds nothing, which turns the state to
        // NotAvailable.
        const ForecastDocument lastYear =
            document({period("2014-04-12T12:00:00", "2014-04-12T18:00:00", "1")});
        auto *session = new sessionForecast(r.root, host, ForecastDocument{}, lastYear, at(12, 14),
                                            0.75, "Race", -300);
        scene.addItem(session);
        QCOMPARE(session->state(), sessionForecast::State::NotAvailable);
        // The days are counted from the document's last day to the session, not from the clock: 12
        // April 2014 to 12 April 2015 is 365, while the clock stands at 10 April 2015.
        QCOMPARE(session->errorText(), QStringLiteral("Race forecast available in 365 day(s)"));
        QVERIFY(session->acceptsTaps());
        QVERIFY(textOf(session, "temperature_txt").isNull());
        click(scene, QPointF(60, 60), QPointF(60, 60));
        QCOMPARE(host.toggles, 1);
        // The zoom view is filled from the period that matched by day; 15 is the default
        // temperature of period().
        QCOMPARE(textOf(&host.view, "temperature_txt"), QStringLiteral("15°C"));
        auto *zoomChart = dynamic_cast<hourForecaster *>(host.view.chart());
        QVERIFY(zoomChart && zoomChart->isDrawn());
        // A chart that found nothing still reports being drawn, so its children have to be looked
        // at to see that it is empty.
        QVERIFY(zoomChart->childItems().isEmpty());
    }

    void builtUnderAShownParent()
    {
        ChartRoot r;
        ZoomHost host;
        QGraphicsScene scene;
        // The panel is in the scene before its children are made, so each of them enters the scene
        // inside its own constructor and no addItem follows.
        auto *panel = scene.addRect(0, 0, 480, 800);
        const ForecastDocument day = fixture("rainy-weekend-day.xml");
        auto *session = new sessionForecast(r.root, host, fixture("rainy-weekend-hour.xml"), day,
                                            at(12, 14), 0.75, "Race", -300, panel);
        QCOMPARE(session->state(), sessionForecast::State::Accepted);
        auto *week = new weekForecaster(r.root, "480", day, -300, panel);
        QVERIFY(week->isDrawn());
        auto *chart = new hourForecaster(r.root, 157, 68, day, at(25, 14), "day", -300, panel);
        // The spy can only be attached after the constructor, so a signal sent from there would be
        // lost. QTRY_COMPARE runs the event loop, and the failure has to arrive then, which gives
        // an owner time to connect.
        QSignalSpy failed(chart, &hourForecaster::failed);
        QTRY_COMPARE(failed.count(), 1);
    }

    void sessionRainRiskAgainstThePreviousFetch_data()
    {
        QTest::addColumn<ForecastDocument>("previousHour");
        QTest::addColumn<ForecastDocument>("previousDay");
        QTest::addColumn<QString>("cell");
        QTest::addColumn<QString>("arrow");
        QTest::addColumn<QString>("zoom");
        // Now: hour mode, 14:00-16:00 with rain in the 14:00 hour only: 1 of 2 covered periods.
        const ForecastDocument noHours;
        // The session lies within the third period, 12:00 to 18:00, so a single covered period
        // counts as wet or dry: a maximum of 0.3 gives 100%, one of 0.2 gives 0%.
        QTest::newRow("previous day document, maximum above 0.2 counts")
            << noHours << sixHourly({"0", "0", "0", "0"}, {"", "", "0.3", ""}) << "50%" << "rainTrend_down"
            << "Rain risk 50%, down from 100% at the previous forecast";
        QTest::newRow("previous day document, maximum 0.2 does not")
            << noHours << sixHourly({"0", "0", "0", "0"}, {"", "", "0.2", ""}) << "50%" << "rainTrend_up"
            << "Rain risk 50%, up from 0% at the previous forecast";
        // The dry day document would give 0%, so 50% shows that the previous hour document goes
        // first: 15:00 is wet and 14:00 dry, 1 of 2.
        QTest::newRow("previous hour document")
            << hourly(10, 10, {15}) << sixHourly({"0", "0", "0", "0"}, {"", "", "", ""}) << "50%"
            << "rainTrend_none" << "Rain risk 50%, unchanged since the previous forecast";
        // Without a period to compare with there is neither an arrow nor a second half of the
        // sentence.
        QTest::newRow("previous fetch does not reach the session")
            << noHours << ForecastDocument{} << "50%" << "rainTrend_none" << "Rain risk 50%";
    }
    void sessionRainRiskAgainstThePreviousFetch()
    {
        QFETCH(ForecastDocument, previousHour);
        QFETCH(ForecastDocument, previousDay);
        QFETCH(QString, cell);
        QFETCH(QString, arrow);
        QFETCH(QString, zoom);
        ChartRoot r;
        ZoomHost host;
        QGraphicsScene scene;
        const ForecastDocument hour = hourly(10, 10, {14});
        auto *session = new sessionForecast(r.root, host, hour, sixHourly({"0", "0", "0", "0"}, {"", "", "", ""}),
                                            at(12, 14), 2, "Race", -300);
        // The previous fetch is set before addItem, where the session is drawn. Its spans are made
        // from the same two documents and the same offset, so that each span belongs to its
        // period.
        session->setPreviousForecast({previousHour, previousDay, periodSpans(r.root, previousHour, -300),
                                      periodSpans(r.root, previousDay, -300)});
        scene.addItem(session);
        QCOMPARE(session->mode(), ForecastMode::Hour);
        QCOMPARE(textOf(session, "rainRisk_txt"), cell);
        // The loop asks for presence and absence alike: with rainTrend_none as the expected name,
        // neither arrow may exist.
        for (const QString trend : {"rainTrend_up", "rainTrend_down"})
            QCOMPARE(findItemNamed(session, trend) != nullptr, trend == arrow);
        // The row stays clear of the temperature above it and the wind speed below it.
        QRectF row;
        // Text items have margins around their glyphs, so their bounding rectangles could touch
        // although nothing overlaps on screen. The ink rectangle is taken for texts and the plain
        // one for other parts, all in scene coordinates.
        for (QGraphicsItem *part : findItemNamed(session, "rainRisk")->childItems())
            row |= part->mapRectToScene(dynamic_cast<QGraphicsTextItem *>(part) ? textInkRect(part) : part->boundingRect());
        for (const QString neighbour : {"temperature_txt", "windspeed_txt"}) {
            QGraphicsItem *item = findItemNamed(session, neighbour);
            QVERIFY2(!item->mapRectToScene(textInkRect(item)).intersects(row), qPrintable(neighbour));
        }
        QVERIFY(row.right() <= sessionForecast::kWidth);
        session->openZoom();
        QCOMPARE(textOf(&host.view, "rainRisk_txt"), zoom);
    }

    void zoomRainRiskStaysBetweenConditionAndWind_data()
    {
        QTest::addColumn<QString>("condition");
        QTest::addColumn<QString>("rainRisk");
        QTest::newRow("short") << "Fair" << "Rain risk 0%";
        QTest::newRow("two lines each") << "Heavy rain showers and thunder"
                                        << "Rain risk 40%, up from 20% at the previous forecast";
        QTest::newRow("a long translation")
            << "Heavy sleet showers and thunder"
            << "Risque de pluie 100 %, en hausse par rapport aux 20 % de la prévision précédente";
    }
    void zoomRainRiskStaysBetweenConditionAndWind()
    {
        QFETCH(QString, condition);
        QFETCH(QString, rainRisk);
        SessionZoomView view;
        SessionDisplay display;
        display.sessionName = QStringLiteral("Race");
        display.temperature = QStringLiteral("21°C");
        display.condition = condition;
        display.windSpeed = QStringLiteral("8.8m/s");
        display.wind = QStringLiteral("Fresh breeze");
        display.rainRisk = rainRisk;
        view.fill(display, nullptr);
        const auto ink = [&](const QString &name) {
            QGraphicsItem *item = findItemNamed(&view, name);
            // mapRectToParent gives the view's coordinates only while these texts are its direct
            // children.
            return item->mapRectToParent(textInkRect(item));
        };
        QCOMPARE(textOf(&view, "rainRisk_txt"), rainRisk);
        for (const QString other : {"condition_txt", "windspeed_txt", "temperature_txt"})
            QVERIFY2(!ink("rainRisk_txt").intersects(ink(other)), qPrintable(other));
        QVERIFY(ink("rainRisk_txt").right() <= SessionZoomView::kWidth);
    }

    void notAvailableSessionShowsNoRainRisk()
    {
        ChartRoot r;
        ZoomHost host;
        QGraphicsScene scene;
        // All of 12 April is wet, now and at the previous fetch, but the session is on 20 April,
        // so the risk has to be missing rather than 0%.
        const ForecastDocument day = sixHourly({"3", "3", "3", "3"}, {"", "", "", ""});
        auto *session = new sessionForecast(r.root, host, ForecastDocument{}, day, at(20, 14), 2, "Race", -300);
        session->setPreviousForecast({ForecastDocument{}, day, {}, periodSpans(r.root, day, -300)});
        scene.addItem(session);
        QCOMPARE(session->state(), sessionForecast::State::NotAvailable);
        QVERIFY(!session->rainRisk() && !session->previousRainRisk());
        QVERIFY(!findItemNamed(session, "rainRisk_txt"));
    }

    void slowOrLongTouchIsNoTap()
    {
        ChartRoot r;
        ZoomHost host;
        QGraphicsScene scene;
        auto *session = new sessionForecast(r.root, host, fixture("rainy-weekend-hour.xml"),
                                            fixture("rainy-weekend-day.xml"), at(12, 14), 0.75,
                                            "Race", -300);
        scene.addItem(session);
        // The finger ends 35 units lower than it began, while the tap in sessionChoosesItsPeriod
        // moves about 22; the limit lies between the two.
        click(scene, QPointF(60, 60), QPointF(60, 95));
        QCOMPARE(host.toggles, 0);
    }
};

// Fonts, images and graphics items need a full application object, unlike the tests that run
// without a GUI.
QTEST_MAIN(ForecastChartsTest)
#include "tst_ForecastCharts.moc"
