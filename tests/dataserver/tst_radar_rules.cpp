/*
 * Checks the rules behind the satellite images by calling them directly, without a server. A query
 * is parsed into either a request or an error text, a moment is rounded to a frame time, a
 * position becomes a Site, and Site, area and moment together give a RadarScene with cloud, rain
 * and night values. The scene tests ask the site's weather for the same moment and compare the
 * two, so picture and forecast have to agree. To find a moment with suitable weather they search
 * the generated weather hour by hour.
 */
#include "RadarScene.h"
#include "RadarService.h"

#include <QTest>

#include <cmath>

using namespace dataserver;

namespace {

// The two addresses the app asks for, after the service's path.
const QByteArray appQuery = "lat=39.4889&lon=-0.6267&radius=45&width=474&height=693&key=sat_ir4";
// This tail has no frame parameter, which is what makes the request one for the background map.
const QByteArray backgroundTail = "&basemap=1&gtt=255&num=1&borders=1&theme=WUBLAST_WORLD&extension=png&proj=ll"
                                  "&rand=1343723062&timelabel=0";
// Ends in an open frame= so that a test can append the number. The label's y stands before its x,
// so the parser has to go by name and not by position.
const QByteArray frameTail = "&basemap=1&gtt=107&num=1&borders=1&theme=WUBLAST_WORLD&extension=png&proj=ll"
                             "&rand=1343723062&timelabel=1&timelabel.y=15&timelabel.x=5&noclutter=1&frame=";

// Has the same coordinates as the app's query above, with the clock 60 minutes ahead of UTC.
const Site valencia{placeSeed(QStringLiteral("place/Spain/Valencia/Cheste/")), 39.4889, -0.6267, 60};

// Sixty pixels are half of the 120 pixel width, so the radius sets the scale: 0.5 km per pixel
// gives 30 km, 0.25 gives 15 km. The small size keeps the scene tests quick.
RadarArea smallArea(double kmPerPx = 0.5)
{
    return RadarArea{valencia.latitudeDeg, valencia.longitudeDeg, 60 * kmPerPx, QSize(120, 100)};
}

// The first hour from a moment on whose weather passes the test.
QDateTime firstHour(const Site &site, QDateTime from, bool (*test)(const Weather &))
{
    // Goes forward in whole hours for up to 60 days, so a start at ten past the hour stays at ten
    // past. If no hour passes, the result is an invalid date, which callers check before using it.
    for (int i = 0; i < 24 * 60; ++i, from = from.addSecs(3600)) {
        if (test(radarWeather(site, from)))
            return from;
    }
    return {};
}

// A cloud top of 0 means clear sky at that pixel; anything above counts as covered, however thin.
double coveredShare(const RadarScene &scene)
{
    return double(std::count_if(scene.cloudTop.begin(), scene.cloudTop.end(), [](float t) { return t > 0; }))
           / double(scene.cloudTop.size());
}

} // namespace

// The satellite image service's rules that need no socket and no drawing: its query, its
// clock, and the scene that the frames show.
class RadarRules : public QObject
{
    Q_OBJECT

private slots:
    void appAddresses()
    {
        const auto background = parseRadarQuery(appQuery + backgroundTail);
        // The parser returns a variant of request and error text. std::get throws on the wrong
        // one, so the kind is checked first.
        QVERIFY(std::holds_alternative<RadarRequest>(background));
        const RadarRequest &map = std::get<RadarRequest>(background);
        QCOMPARE(map.area.sizePx, QSize(474, 693));
        QCOMPARE(map.area.latitudeDeg, 39.4889);
        QCOMPARE(map.area.longitudeDeg, -0.6267);
        QCOMPARE(map.area.radiusKm, 45.0);
        // A missing frame stays an empty optional and is not read as frame 0, which is the newest
        // picture.
        QVERIFY(!map.frame);
        QVERIFY(map.borders);
        QVERIFY(!map.timeLabel);

        // replace() changes the array in place, so it works on a copy of the shared constant.
        const auto frame = parseRadarQuery(QByteArray(appQuery).replace("sat_ir4", "sat_vis_bottom") + frameTail + "3");
        QVERIFY(std::holds_alternative<RadarRequest>(frame));
        const RadarRequest &third = std::get<RadarRequest>(frame);
        QCOMPARE(third.frame, std::optional<int>(3));
        QCOMPARE(third.layer, RadarLayer::Visible);
        QVERIFY(third.timeLabel);
        QCOMPARE(third.timeLabelAt, QPoint(5, 15));
    }

    void layers_data()
    {
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<int>("layer");
        QTest::newRow("first load") << QByteArray("sat_ir4") << int(RadarLayer::Infrared);
        QTest::newRow("infrared") << QByteArray("sat_ir4_bottom") << int(RadarLayer::Infrared);
        QTest::newRow("visible") << QByteArray("sat_vis_bottom") << int(RadarLayer::Visible);
    }
    void layers()
    {
        QFETCH(QByteArray, key);
        QFETCH(int, layer);
        // Position, radius, size and layer are enough for a valid request; the other parameters of
        // the app's addresses may be missing.
        const auto parsed = parseRadarQuery("lat=1&lon=2&radius=45&width=10&height=10&key=" + key);
        QVERIFY(std::holds_alternative<RadarRequest>(parsed));
        QCOMPARE(int(std::get<RadarRequest>(parsed).layer), layer);
    }

    void refusedQueries_data()
    {
        QTest::addColumn<QByteArray>("query");
        // Most rows change one parameter of this valid query or add to it, so that a refusal has a
        // single cause.
        const QByteArray good = "lat=1&lon=2&radius=45&width=474&height=693&key=sat_ir4";
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("width too large") << QByteArray(good).replace("width=474", "width=2001");
        QTest::newRow("height too large") << QByteArray(good).replace("height=693", "height=5000");
        QTest::newRow("width zero") << QByteArray(good).replace("width=474", "width=0");
        QTest::newRow("height negative") << QByteArray(good).replace("height=693", "height=-3");
        QTest::newRow("width not whole") << QByteArray(good).replace("width=474", "width=47.5");
        QTest::newRow("no height") << QByteArray(good).replace("&height=693", "");
        QTest::newRow("latitude off the globe") << QByteArray(good).replace("lat=1", "lat=91");
        QTest::newRow("longitude not a number") << QByteArray(good).replace("lon=2", "lon=abc");
        // Qt converts inf to a number without an error, and the 1e9 further down as well, so a
        // successful conversion is not enough: the value has to be finite and in range.
        QTest::newRow("longitude infinite") << QByteArray(good).replace("lon=2", "lon=inf");
        QTest::newRow("radius zero") << QByteArray(good).replace("radius=45", "radius=0");
        QTest::newRow("radius huge") << QByteArray(good).replace("radius=45", "radius=1e9");
        QTest::newRow("unknown layer") << QByteArray(good).replace("sat_ir4", "radar");
        QTest::newRow("no layer") << QByteArray(good).replace("&key=sat_ir4", "");
        // Frames go from 0 to 4, so 5 and -1 are the first values outside on either side.
        QTest::newRow("frame 5") << good + "&frame=5";
        QTest::newRow("frame -1") << good + "&frame=-1";
        // A frame that is given but empty is an error, while one that is left out asks for the
        // background.
        QTest::newRow("frame empty") << good + "&frame=";
        QTest::newRow("label off the picture") << good + "&timelabel=1&timelabel.x=99999";
        QTest::newRow("label not a number") << good + "&timelabel=1&timelabel.y=top";
    }
    void refusedQueries()
    {
        QFETCH(QByteArray, query);
        const auto parsed = parseRadarQuery(query);
        QVERIFY(std::holds_alternative<QString>(parsed));
        // The same query goes through the service too: it has to answer 400 with a reason, and the
        // drawing count of 0 shows that it refused before any picture was made.
        RadarService service;
        const Response response = service.answer(query, QDateTime::currentDateTimeUtc(), {});
        QCOMPARE(response.status, 400);
        QVERIFY(!response.body.isEmpty());
        QCOMPARE(service.drawings(), 0);
    }

    void frameTimes_data()
    {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<int>("frame");
        QTest::addColumn<QDateTime>("moment");
        const auto utc = [](int h, int m, int s) { return QDateTime(QDate(2015, 4, 12), QTime(h, m, s), Qt::UTC); };
        // The time is cut down to a ten-minute slot, and each frame goes one slot further back:
        // 12:34:56 becomes 12:30 for frame 0, and 40 minutes less, 11:50, for frame 4.
        QTest::newRow("newest, mid-slot") << utc(12, 34, 56) << 0 << utc(12, 30, 0);
        QTest::newRow("oldest") << utc(12, 34, 56) << 4 << utc(11, 50, 0);
        // A slot includes its first moment, so 12:40:00 is not put back to 12:30.
        QTest::newRow("on a slot's start") << utc(12, 40, 0) << 0 << utc(12, 40, 0);
        // 00:05 is cut to 00:00, and one slot back is 23:50 of the day before, so the date has to
        // change with the time.
        QTest::newRow("across midnight") << utc(0, 5, 0) << 1 << QDateTime(QDate(2015, 4, 11), QTime(23, 50), Qt::UTC);
    }
    void frameTimes()
    {
        QFETCH(QDateTime, now);
        QFETCH(int, frame);
        QFETCH(QDateTime, moment);
        QCOMPARE(radarFrameTime(now, frame), moment);
        QCOMPARE(radarTimeLabel(moment), moment.toString(QStringLiteral("yyyy-MM-dd HH:mm")) + QStringLiteral(" UTC"));
    }

    void seasonPointsTakeTheForecastsPlace()
    {
        // Each place has its key, latitude, longitude and offset from UTC in minutes.
        const QList<SeasonPlace> season{{QStringLiteral("place/Qatar/Ad_Dawhah/Doha/"), 25.49, 51.4542, 180},
                                        {QStringLiteral("place/Spain/Valencia/Cheste/"), 39.4889, -0.6267, 60}};
        const Site cheste = radarSite(39.4889, -0.6267, season);
        // The seed comes from the place's key and not from its coordinates, so the picture shows
        // the same weather as a forecast made with that key.
        QCOMPARE(cheste.seed, valencia.seed);
        QCOMPARE(cheste.offsetMinutes, 60);
        // About a hundredth of a degree further north is no longer the season's place: the site
        // gets another seed and an offset of 0.
        const Site elsewhere = radarSite(39.5, -0.6267, season);
        QVERIFY(elsewhere.seed != valencia.seed);
        QCOMPARE(elsewhere.offsetMinutes, 0);
        QCOMPARE(elsewhere.latitudeDeg, 39.5);
    }

    void sceneIsDeterministic()
    {
        const QDateTime moment(QDate(2015, 11, 8), QTime(11, 20), Qt::UTC);
        const RadarScene a = radarScene(valencia, smallArea(), moment);
        const RadarScene b = radarScene(valencia, smallArea(), moment);
        QCOMPARE(a.cloudTop, b.cloudTop);
        QCOMPARE(a.rainMmPerHour, b.rainMmPerHour);
        // Differs from the first site in its seed alone, so different clouds can only come from
        // the seed.
        const Site other{placeSeed(QStringLiteral("place/Qatar/Ad_Dawhah/Doha/")), valencia.latitudeDeg,
                         valencia.longitudeDeg, valencia.offsetMinutes};
        QVERIFY(radarScene(other, smallArea(), moment).cloudTop != a.cloudTop);
    }

    void cloudsCoverWhatTheForecastSays()
    {
        const QDateTime start(QDate(2015, 11, 1), QTime(0, 0), Qt::UTC);
        // firstHour takes a plain function pointer, so these lambdas must not capture anything.
        const QDateTime clear = firstHour(valencia, start, [](const Weather &w) { return w.cloudCover == 0; });
        const QDateTime broken = firstHour(valencia, start, [](const Weather &w) { return w.cloudCover > 0.3 && w.cloudCover < 0.7; });
        QVERIFY(clear.isValid() && broken.isValid());
        QCOMPARE(coveredShare(radarScene(valencia, smallArea(), clear)), 0.0);
        const Weather weather = radarWeather(valencia, broken);
        // The cover need not match to the pixel: 0.02 of a picture of 120 by 100 is 240 pixels.
        QVERIFY(std::abs(coveredShare(radarScene(valencia, smallArea(), broken)) - weather.cloudCover) < 0.02);
    }

    void rainOnlyWhenTheForecastHasIt()
    {
        const QDateTime start(QDate(2015, 11, 1), QTime(0, 0), Qt::UTC);
        const QDateTime wet = firstHour(valencia, start, [](const Weather &w) { return w.precipitationMm >= 0.5; });
        // A dry hour with more than half the sky covered, so that the missing rain below is not
        // just a result of missing clouds.
        const QDateTime dryCloudy = firstHour(valencia, start, [](const Weather &w) {
            return w.precipitationMm == 0 && w.cloudCover > 0.5;
        });
        QVERIFY(wet.isValid() && dryCloudy.isValid());
        const RadarScene rainy = radarScene(valencia, smallArea(), wet);
        QVERIFY(*std::max_element(rainy.rainMmPerHour.begin(), rainy.rainMmPerHour.end()) > 0);
        for (size_t i = 0; i < rainy.rainMmPerHour.size(); ++i) {
            // The rule goes one way only: rain needs a cloud above it, but a cloud need not rain.
            if (rainy.rainMmPerHour[i] > 0)
                QVERIFY2(rainy.cloudTop[i] > 0, "rain falls from a cloud");
        }
        const RadarScene dry = radarScene(valencia, smallArea(), dryCloudy);
        QVERIFY(std::all_of(dry.rainMmPerHour.begin(), dry.rainMmPerHour.end(), [](float r) { return r == 0; }));
    }

    // Ten minutes later the same clouds stand where the hour's wind has carried them.
    void cloudsDriftWithTheWind()
    {
        // Starting at ten past keeps both pictures inside one hour, at :10 and :20, so that the
        // same wind applies to both.
        const QDateTime start(QDate(2015, 11, 1), QTime(0, 10), Qt::UTC);
        const QDateTime windy = firstHour(valencia, start, [](const Weather &w) {
            // At 4 m/s the clouds move 2.4 km in ten minutes, nearly 10 pixels at this scale,
            // which is far more than the tolerance. Partial cover gives the search edges to
            // follow.
            return w.windSpeedMps >= 4 && w.cloudCover > 0.3 && w.cloudCover < 0.8;
        });
        QVERIFY(windy.isValid());
        const Weather weather = radarWeather(valencia, windy);
        const RadarArea area = smallArea(0.25);
        const RadarScene before = radarScene(valencia, area, windy);
        const RadarScene after = radarScene(valencia, area, windy.addSecs(radarSlotSeconds));
        // Wind direction names where the wind comes from, so half a turn is added to get where the
        // clouds go.
        const double towards = (weather.windDirectionDeg + 180) * M_PI / 180;
        const double px = weather.windSpeedMps * radarSlotSeconds / 1000 / area.kmPerPx();
        // North is up while y grows downwards, hence the minus. A west wind of 270 degrees blows
        // towards 450, the same as 90, and so moves the clouds to the right only.
        const QPoint expected(qRound(px * std::sin(towards)), qRound(-px * std::cos(towards)));

        QPoint best;
        qint64 bestMismatch = std::numeric_limits<qint64>::max();
        // Tries each shift of up to 30 pixels and keeps the one where the fewest pixels differ
        // between cloud and clear sky. Thirty pixels at 0.25 km in ten minutes correspond to 12.5
        // m/s.
        for (int dy = -30; dy <= 30; ++dy) {
            for (int dx = -30; dx <= 30; ++dx) {
                qint64 mismatch = 0;
                // The border of 30 pixels keeps the shifted position inside the picture: x runs
                // from 30 to 89, so x + dx stays within 0 and 119.
                for (int y = 30; y < area.sizePx.height() - 30; ++y)
                    for (int x = 30; x < area.sizePx.width() - 30; ++x)
                        mismatch += (before.topAt(x, y) > 0) != (after.topAt(x + dx, y + dy) > 0);
                if (mismatch < bestMismatch)
                    bestMismatch = mismatch, best = QPoint(dx, dy);
            }
        }
        // Two pixels are allowed because the expected shift is rounded to whole pixels in both
        // directions.
        QVERIFY2((best - expected).manhattanLength() <= 2,
                 qPrintable(QStringLiteral("moved by (%1, %2), wind says (%3, %4)").arg(best.x()).arg(best.y())
                                    .arg(expected.x()).arg(expected.y())));
    }

    void nightFollowsTheSun()
    {
        // Cheste at local midnight and local noon in November (UTC+1).
        const RadarScene night = radarScene(valencia, smallArea(), QDateTime(QDate(2015, 11, 8), QTime(23, 0), Qt::UTC));
        const RadarScene day = radarScene(valencia, smallArea(), QDateTime(QDate(2015, 11, 8), QTime(11, 0), Qt::UTC));
        QVERIFY(std::all_of(night.nightColumn.begin(), night.nightColumn.end(), [](bool n) { return n; }));
        QVERIFY(std::none_of(day.nightColumn.begin(), day.nightColumn.end(), [](bool n) { return n; }));
        // Night is kept per column of the picture. The count matters because none_of is also true
        // for an empty list.
        QCOMPARE(int(day.nightColumn.size()), smallArea().sizePx.width());
    }
};

// These tests need neither an event loop nor an application object.
QTEST_APPLESS_MAIN(RadarRules)
#include "tst_radar_rules.moc"
