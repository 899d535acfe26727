/*
 * Compares land lookups with known places, and pixels of drawn pictures with what the area or
 * scene should give there. Each picture takes the same path: a drawing function returns PNG bytes,
 * these are decoded back into an image, and its size and single pixels are checked. The map tests
 * share the system's geography data, whose presence is tested before all else, while the frame
 * tests draw small scenes built in memory. Qt Test runs a slot once for each row of the matching
 * slot ending in _data.
 */
#include "dataserver/art/Geography.h"
#include "dataserver/art/RadarArt.h"

#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace dataserver;

namespace {

// Bytes that are no PNG give a null image, whose size fails the callers' size checks. ARGB32 keeps
// colour apart from alpha, so the colour of a half-transparent pixel is read without premultiplied
// rounding.
QImage decodePng(const QByteArray &bytes)
{
    return QImage::fromData(bytes, "PNG").convertToFormat(QImage::Format_ARGB32);
}

const art::Geography &geography()
{
    return art::Geography::system();
}

// A 4 x 2 scene: clear, low, middle and high tops in the first row, rain under the high top;
// the right half of the area has night.
RadarScene sampleScene()
{
    RadarScene scene;
    scene.sizePx = QSize(4, 2);
    // Row by row, four values to a row: the pixel at x, y is entry y * 4 + x, so (2, 1) is entry
    // 6, a top of 0.6. Both rows have the same tops; only the first has rain, at entry 3.
    scene.cloudTop = {0, 0.2f, 0.6f, 1.0f, 0, 0.2f, 0.6f, 1.0f};
    scene.rainMmPerHour = {0, 0, 0, 8, 0, 0, 0, 0};
    // One flag per column, not per pixel: columns 2 and 3 are dark in both rows.
    scene.nightColumn = {false, false, true, true};
    return scene;
}

} // namespace

// The pictures of the satellite image service and the geography under them.
class RadarArtTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this first, and a skip here skips every test of the class, those that need no
    // geography included.
    void initTestCase()
    {
        if (geography().isEmpty())
            QSKIP("no GSHHG data in the system's gmt-gshhg folder (scripts/setup installs gmt-gshhg-low)");
    }

    void landAndWater_data()
    {
        QTest::addColumn<double>("lat");
        QTest::addColumn<double>("lon");
        QTest::addColumn<bool>("land");
        QTest::newRow("Cheste") << 39.4889 << -0.6267 << true;
        QTest::newRow("off Valencia") << 39.45 << 0.0 << false;
        QTest::newRow("Mallorca, an island") << 39.6 << 2.95 << true;
        QTest::newRow("Mugello") << 43.9975 << 11.3719 << true;
        QTest::newRow("Losail") << 25.49 << 51.4542 << true;
        QTest::newRow("Gulf east of Doha") << 25.4 << 51.8 << false;
        QTest::newRow("Phillip Island") << -38.5025 << 145.23 << true;
        QTest::newRow("Bass Strait") << -38.8 << 145.23 << false;
        QTest::newRow("Lake Geneva, a lake") << 46.45 << 6.55 << false;
        QTest::newRow("Motegi") << 36.5333 << 140.2283 << true;
        QTest::newRow("open Atlantic") << 40.0 << -30.0 << false;
        QTest::newRow("Sahara, on a bin edge") << 25.0 << 10.0 << true;
        QTest::newRow("Castile, on a bin edge") << 40.0 << -4.0 << true;
        QTest::newRow("Indianapolis, west longitude past 180") << 39.795 << -86.235 << true;
    }
    void landAndWater()
    {
        QFETCH(double, lat);
        QFETCH(double, lon);
        QFETCH(bool, land);
        QCOMPARE(geography().isLand(lat, lon), land);
        // A full turn more must not change the answer: -86.235 is asked again as 273.765, and
        // 11.3719 as 371.3719.
        QCOMPARE(geography().isLand(lat, lon + 360), land);
    }

    // Every circuit of the bundled season, in both hemispheres and on both sides of 0° and 180°.
    void seasonCircuitsLieOnLand()
    {
        QFile season(qEnvironmentVariable("BRISQUEL_SOURCE_DIR") + QStringLiteral("/dataserver/data/MotoGP/raceData_2015.xml"));
        QVERIFY(season.open(QIODevice::ReadOnly));
        // The [^>]* cannot leave the tag, so a short name is paired only with the coordinates of
        // its own element.
        const QRegularExpression point(QStringLiteral("shortname=\"([^\"]*)\"[^>]*lat=\"([^\"]*)\" lon=\"([^\"]*)\""));
        int circuits = 0;
        for (auto it = point.globalMatch(QString::fromUtf8(season.readAll())); it.hasNext(); ++circuits) {
            const QRegularExpressionMatch m = it.next();
            QVERIFY2(geography().isLand(m.captured(2).toDouble(), m.captured(3).toDouble()), qPrintable(m.captured(1)));
        }
        // Without the count, a pattern that matches nothing would let the loop pass with no
        // circuit checked.
        QCOMPARE(circuits, 18);
    }

    void missingDataGivesAnEmptyMap()
    {
        QTemporaryDir empty;
        const art::Geography none = art::Geography::load(empty.path());
        QVERIFY(none.isEmpty());
        // The Sahara point that is land when the data is there, so the false comes from the
        // missing data.
        QVERIFY(!none.isLand(25.0, 10.0));
        QVERIFY(none.coastNear(QRectF(0, 0, 10, 10)).isEmpty());
        // The background must still be drawn, at the size asked for, when there is no geography to
        // put on it.
        const QImage map = decodePng(radarBackgroundPng({39.49, -0.63, 45, QSize(100, 80)}, none, true));
        QCOMPARE(map.size(), QSize(100, 80));
    }

    void backgroundShowsLandSeaAndTheCircuit()
    {
        // Cheste with the sea to its east: the left edge is land, the right edge water.
        const RadarArea area{39.4889, -0.6267, 45, QSize(474, 693)};
        const QImage map = decodePng(radarBackgroundPng(area, geography(), true));
        QCOMPARE(map.size(), QSize(474, 693));
        const QColor land = map.pixelColor(20, 346), sea = map.pixelColor(470, 346);
        QVERIFY2(land.green() > land.blue() && sea.blue() > sea.green(), "land greenish, sea bluish");
        // The circuit is the centre of the area: 474 / 2 is 237, and 693 / 2 rounds down to 346.
        // Sixteen rows higher the colour must differ, so a picture filled with the marker's orange
        // does not pass.
        QCOMPARE(map.pixelColor(237, 346), QColor(0xff8800));
        QVERIFY(map.pixelColor(237, 346) != map.pixelColor(237, 330));
    }

    void coastAndBordersNearAPoint()
    {
        // Sachsenring lies some 25 km from the Czech border; Assen far from any.
        const QRectF nearSachsenring(12.2, 50.4, 1.0, 0.8);
        QVERIFY(!geography().bordersNear(nearSachsenring).isEmpty());
        const QRectF nearValencia(359.0, 39.0, 1.2, 1.0); // across 0°
        QVERIFY(!geography().coastNear(nearValencia).isEmpty());
    }

    void framePixels_data()
    {
        QTest::addColumn<int>("layer");
        QTest::addColumn<QPoint>("at");
        QTest::addColumn<QString>("expect");
        const int ir = int(RadarLayer::Infrared), vis = int(RadarLayer::Visible);
        QTest::newRow("infrared clear sky") << ir << QPoint(0, 0) << "transparent";
        QTest::newRow("infrared clear sky at night") << ir << QPoint(0, 1) << "transparent";
        QTest::newRow("infrared low top") << ir << QPoint(1, 0) << "grey";
        QTest::newRow("infrared middle top") << ir << QPoint(2, 0) << "grey";
        QTest::newRow("visible clear by day") << vis << QPoint(0, 0) << "transparent";
        QTest::newRow("visible cloud by day") << vis << QPoint(1, 0) << "white";
        QTest::newRow("visible cloud at night") << vis << QPoint(2, 1) << "dark";
        QTest::newRow("rain cell") << vis << QPoint(3, 0) << "coloured";
        QTest::newRow("rain cell in infrared") << ir << QPoint(3, 0) << "coloured";
    }
    // Judges a pixel by ranges rather than exact colours, so shades may be tuned within them. An
    // expectation that matches none of the four names is tested as "coloured", so a misspelt row
    // is judged by that rule.
    void framePixels()
    {
        QFETCH(int, layer);
        QFETCH(QPoint, at);
        QFETCH(QString, expect);
        const QImage frame = decodePng(radarFramePng(sampleScene(), RadarLayer(layer), std::nullopt));
        QCOMPARE(frame.size(), QSize(4, 2));
        const QColor c = frame.pixelColor(at);
        const bool grey = c.red() == c.green() && c.green() == c.blue();
        if (expect == "transparent")
            QCOMPARE(c.alpha(), 0);
        else if (expect == "grey")
            QVERIFY(grey && c.alpha() > 0 && c.red() < 230);
        else if (expect == "white")
            QVERIFY(c.alpha() > 50 && c.red() > 200 && c.blue() > 200);
        else if (expect == "dark")
            QVERIFY(c.alpha() > 150 && c.red() < 90);
        else
            QVERIFY(c.alpha() > 150 && !grey);
    }

    void infraredGreyRisesWithHeight()
    {
        const QImage frame = decodePng(radarFramePng(sampleScene(), RadarLayer::Infrared, std::nullopt));
        QVERIFY(frame.pixelColor(1, 0).red() < frame.pixelColor(2, 0).red());
        // The high top is read at (3, 1), because rain colours the one at (3, 0).
        QVERIFY(frame.pixelColor(2, 0).alpha() < frame.pixelColor(3, 1).alpha());
        QVERIFY(frame.pixelColor(2, 1).red() < frame.pixelColor(3, 1).red());
    }

    void timeLabelIsDrawnAtItsPlace()
    {
        RadarScene clear;
        clear.sizePx = QSize(300, 40);
        // A clear sky without rain leaves the label as the only source of opaque white pixels.
        clear.cloudTop.assign(300 * 40, 0);
        clear.rainMmPerHour.assign(300 * 40, 0);
        clear.nightColumn.assign(300, false);
        const QImage frame = decodePng(radarFramePng(clear, RadarLayer::Infrared, TimeLabel{QStringLiteral("2015-04-12 13:40 UTC"), {5, 15}}));
        // Starts null and grows to the bounding box of the pure white pixels; blended edge pixels
        // do not count.
        QRect drawn;
        for (int y = 0; y < frame.height(); ++y)
            for (int x = 0; x < frame.width(); ++x)
                if (frame.pixelColor(x, y) == QColor(Qt::white))
                    drawn |= QRect(x, y, 1, 1);
        QVERIFY(!drawn.isNull());
        QCOMPARE(drawn.left(), 5);
        QCOMPARE(drawn.bottom(), 14); // on the baseline at y = 15
        QVERIFY(drawn.top() >= 1);
        // The label has 20 characters, so at 12 pixels each at most it must end before x = 245.
        QVERIFY(drawn.right() < 5 + 20 * 12);
    }
};

QTEST_MAIN(RadarArtTest)
#include "tst_radar_art.moc"
