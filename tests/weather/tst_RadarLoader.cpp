// The rain radar panel against a canned image service on 127.0.0.1: the addresses it asks for,
// the loop, the layer switch and its tap limits, the stop, and images that are missing or no
// images at all.
#include "../mainscreen/SceneFixture.h"
#include "../platform/HttpResponder.h"
#include "../platform/PeakMemory.h"

#include "app/base/ItemNames.h"
#include "app/base/ShiftLoadbar.h"
#include "platform/DownloadQueue.h"
#include "weather/RadarLoader.h"
#include "weather/RadarRules.h"

#include <QBuffer>
#include <QGraphicsPixmapItem>
#include <QTest>
#include <QUrlQuery>

using namespace brisquel;
using brisquel::test::HttpResponder;
using brisquel::test::peakKb;
using brisquel::test::resetPeak;

namespace {

// Latitude and longitude are kept as text, so the address carries exactly these digits.
const QString kLat = QStringLiteral("39.4889");
const QString kLon = QStringLiteral("-0.6267");
constexpr int kHeight = 693;

// One plain colour fills the picture, so reading a single pixel is enough to recognise it. The
// buffer writes straight into the returned bytes.
QByteArray png(QRgb colour)
{
    QImage image(kRadarImageWidthPx, 20, QImage::Format_ARGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Frame n of a layer is drawn in its own colour, so that the picture shown tells which it is.
QRgb frameColour(int frame) { return qRgb(10 * (frame + 1), 0, 0); }

// Leaves the encoded path and query, the form in which the service reports a request; answers are
// registered under the same text.
QByteArray pathOf(const QString &address)
{
    return QUrl(address).toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority);
}

// Joins the scene with the image service. Declare the fixture before the radar it opens, so that
// the radar is destroyed first and leaves the scene; otherwise the scene would delete an item that
// the unique_ptr owns too.
struct RadarFixture : testing::SceneFixture {
    HttpResponder service;

    QString base() const { return service.url("/").toString(); }
    // Frame -1 is the base image, 0 to 4 are the radar frames.
    QString address(const QString &layer, int frame) const
    {
        return radarImageAddress(base(), kLat, kLon, kHeight, layer, frame);
    }
    // Every image of a layer, each answered after delayMs.
    void serveLayer(const QString &layer, int delayMs = 0)
    {
        // The base image is blue and the frames are shades of red, so one can't pass for the
        // other.
        service.answer(pathOf(address(layer, -1)), {200, png(qRgb(0, 0, 200)), delayMs});
        for (int frame = 0; frame < kRadarFrames; ++frame)
            service.answer(pathOf(address(layer, frame)), {200, png(frameColour(frame)), delayMs});
    }
    std::unique_ptr<RadarLoader> open()
    {
        auto radar = std::make_unique<RadarLoader>(root, QUrl(base()), kLat, kLon, 480, kHeight);
        scene()->addItem(radar.get());
        return radar;
    }
    // Serves the first load's layer and the others given, opens the radar and waits until it shows.
    std::unique_ptr<RadarLoader> openShown(const QStringList &laterLayers = {})
    {
        // The answers must be in place before open(), because loading starts there and an address
        // without an answer gets a 404.
        serveLayer(kRadarFirstLayer);
        for (const QString &layer : laterLayers)
            serveLayer(layer);
        auto radar = open();
        // QVERIFY returns without a value and can't be used in this function. A timeout therefore
        // gives a null pointer, which the callers have to check.
        if (!waitShown(*radar))
            return nullptr;
        return radar;
    }
    static bool waitShown(RadarLoader &radar)
    {
        // The wait keeps the event loop running, which the downloads need. The loop starts only
        // once loading has ended, so isAnimating() marks the end of a load.
        return QTest::qWaitFor([&radar] { return radar.isAnimating(); }, 10000);
    }
    QStringList requestedKeys() const
    {
        QStringList keys;
        // The keys keep the order in which the requests came in, so a test can cut them into loads
        // of six.
        for (const HttpResponder::Request &request : service.requests())
            keys << QUrlQuery(QUrl(QString::fromLatin1(request.path)).query()).queryItemValue(QStringLiteral("key"));
        return keys;
    }
    // A touch on the switch bar that lasts holdMs and ends moved by `by`.
    void touchSwitch(int holdMs, QPointF by = {})
    {
        // This point lies on the switch bar, above the picture.
        const QPointF start(200, 20);
        press(start);
        if (holdMs > 0)
            QTest::qWait(holdMs);
        // Only the release is displaced; no move event is sent in between.
        release(start + by);
    }
};

QColor shownColour(const RadarLoader &radar)
{
    // An empty picture gives an invalid colour, which equals no frame's colour, so a comparison
    // fails instead of reading a pixel that isn't there.
    const QPixmap picture = radar.frameLayer()->pixmap();
    return picture.isNull() ? QColor() : picture.toImage().pixelColor(0, 0);
}

} // namespace

class RadarLoaderTest : public QObject {
    Q_OBJECT

private slots:
    void addresses()
    {
        // The base image has no frame parameter and no time label. The rand value is the same in
        // both addresses, so an address can be predicted and answered by exact text.
        QCOMPARE(radarImageAddress(QStringLiteral("http://r.test/"), kLat, kLon, kHeight, kRadarFirstLayer, -1),
                 QStringLiteral("http://r.test/cgi-bin/WUBLAST?lat=39.4889&lon=-0.6267&radius=45&width=474"
                                "&height=693&key=sat_ir4&basemap=1&gtt=255&num=1&borders=1&theme=WUBLAST_WORLD"
                                "&extension=png&proj=ll&rand=1343723062&timelabel=0"));
        QCOMPARE(radarImageAddress(QStringLiteral("http://r.test/"), kLat, kLon, 800, kRadarVisible, 3),
                 QStringLiteral("http://r.test/cgi-bin/WUBLAST?lat=39.4889&lon=-0.6267&radius=45&width=474"
                                "&height=800&key=sat_vis_bottom&basemap=1&gtt=107&num=1&borders=1"
                                "&theme=WUBLAST_WORLD&extension=png&proj=ll&rand=1343723062&timelabel=1"
                                "&timelabel.y=15&timelabel.x=5&noclutter=1&frame=3"));
        // The order matches the frames -1 to 4, with the base image first.
        QCOMPARE(radarDownloadNames(), (QStringList{"baseImage", "img0", "img1", "img2", "img3", "img4"}));
    }

    void rules()
    {
        QCOMPARE(switchedRadarLayer(kRadarInfrared), kRadarVisible);
        QCOMPARE(switchedRadarLayer(kRadarVisible), kRadarInfrared);
        QList<int> shown;
        // Each tick's next number is fed into the following one, as the panel does; after 0 the
        // loop must start again at 4.
        for (int number = 4, i = 0; i < 7; ++i) {
            const RadarTick tick = radarTick(number);
            shown << tick.shownFrame;
            number = tick.nextFrameNumber;
        }
        QCOMPARE(shown, (QList<int>{4, 3, 2, 1, 0, 4, 3}));
        // Four units above the middle of an image that starts at y = 42.
        QCOMPARE(radarRingCentre(693), QPointF(237, 384.5));
        QCOMPARE(radarLoadbarLamps(0), 0);
        // 0.55 of ten lamps is 5.5, and only whole lamps light, so five do.
        QCOMPARE(radarLoadbarLamps(0.55), 5);
        QCOMPARE(radarLoadbarLamps(1), 10);
    }

    void firstLoadAsksForSixImagesFiveAtATime()
    {
        RadarFixture f;
        // The delay keeps requests open long enough to overlap; without it the most at once could
        // stay below the limit.
        f.serveLayer(kRadarFirstLayer, 150);
        auto radar = f.open();
        QVERIFY(radar->loadbar());
        QCOMPARE(radar->loadbar()->pos(), QPointF((480 - kLoadbarWidthPx) / 2.0, kRadarLoadbarY));
        QVERIFY(RadarFixture::waitShown(*radar));
        QStringList asked;
        for (const auto &request : f.service.requests())
            asked << QString::fromLatin1(request.path);
        QStringList expected;
        for (int frame = -1; frame < kRadarFrames; ++frame)
            expected << QString::fromLatin1(pathOf(f.address(kRadarFirstLayer, frame)));
        // Parallel requests may arrive in a different order, so sets are compared. Sets hide
        // duplicates, which is why the count is checked as well.
        QCOMPARE(QSet<QString>(asked.begin(), asked.end()), QSet<QString>(expected.begin(), expected.end()));
        QCOMPARE(asked.size(), 6);
        QCOMPARE(f.service.mostAtOnce(), kRadarConnections);
        // After the first load the panel reports the infrared layer, so the first tap on the
        // switch leads to the visible one.
        QCOMPARE(radar->currentLayer(), kRadarInfrared);
        QVERIFY(!radar->loadbar());
        QCOMPARE(radar->shownFrame(), -1); // the first frame comes a tick later
    }

    void shownRadarLaysOutBarImagesAndRings()
    {
        RadarFixture f;
        auto radar = f.openShown();
        QVERIFY(radar);
        QStringList names;
        for (QGraphicsItem *child : radar->childItems())
            names << itemName(child);
        // Qt returns children in stacking order, so this list is also the drawing order: frames
        // cover the base image and the rings lie over both. The timeline is last, which the lookup
        // below relies on.
        QCOMPARE(names, (QStringList{"newSelection", "baseImage", "frameLayer", "rangeRings", "radarTimeline"}));
        QCOMPARE(radar->frameLayer()->pos(), QPointF(0, kRadarImageY));
        // The timeline lies under the picture, within the panel.
        const QGraphicsItem *timeline = radar->childItems().last();
        QVERIFY(timeline->y() >= kRadarImageY + kHeight);
        // The timeline's rectangle is in its own coordinates and has to be mapped before it is
        // compared with the panel's.
        QVERIFY(radar->boundingRect().contains(timeline->mapRectToParent(timeline->boundingRect())));
        const QImage drawn = f.render(800);
        // The yellow ring of radius 105 crosses the ring centre's row 105 px to its right.
        const QPointF centre = radarRingCentre(kHeight);
        // For the height 693 the centre is (237, 384.5), so the pixel read is x = 342, y = 384.
        const QColor ring = drawn.pixelColor(int(centre.x() + 105), int(centre.y()));
        // Limits instead of an exact colour leave room for a blended edge; the message gives the
        // colour found.
        QVERIFY2(ring.red() > 200 && ring.green() > 170 && ring.blue() < 60, qPrintable(ring.name()));
    }

    void framesLoopFourToZero()
    {
        RadarFixture f;
        auto radar = f.openShown();
        QVERIFY(radar);
        QList<int> shown;
        for (int i = 0; i < 7; ++i) {
            // Ticks are called directly, with no return to the event loop between them, so the
            // panel's own timer can't slip in an extra one.
            radar->frameTick();
            shown << radar->shownFrame();
            QCOMPARE(shownColour(*radar), QColor(frameColour(radar->shownFrame())));
        }
        QCOMPARE(shown, (QList<int>{4, 3, 2, 1, 0, 4, 3}));
        // The timer itself: one tick a second.
        QTRY_COMPARE_WITH_TIMEOUT(radar->shownFrame(), 2, 3000);
    }

    void switchAlternatesTheLayers()
    {
        RadarFixture f;
        auto radar = f.openShown({kRadarInfrared, kRadarVisible});
        QVERIFY(radar);
        f.touchSwitch(0);
        QVERIFY(radar->loadbar());
        // The loop stops and the bar returns at the tap itself, before any new image has arrived;
        // the layer changes at once too.
        QVERIFY(!radar->isAnimating());
        QCOMPARE(radar->currentLayer(), kRadarVisible);
        QVERIFY(RadarFixture::waitShown(*radar));
        f.touchSwitch(0);
        QVERIFY(RadarFixture::waitShown(*radar));
        const QStringList keys = f.requestedKeys();
        // Three loads of six images each. Going back to infrared asks for its images again instead
        // of reusing earlier ones.
        QCOMPARE(keys.size(), 18);
        QCOMPARE(keys.mid(0, 6), QStringList(6, kRadarFirstLayer));
        QCOMPARE(keys.mid(6, 6), QStringList(6, kRadarVisible));
        QCOMPARE(keys.mid(12, 6), QStringList(6, kRadarInfrared));
    }

    void switchTapLimits_data()
    {
        QTest::addColumn<int>("holdMs");
        QTest::addColumn<QPointF>("moved");
        QTest::addColumn<bool>("switches");
        QTest::newRow("quick tap") << 0 << QPointF() << true;
        // Only the vertical distance counts: 120 sideways still switches, while 31 up or down
        // doesn't.
        QTest::newRow("sideways drift is free") << 0 << QPointF(120, 0) << true;
        QTest::newRow("29 down") << 0 << QPointF(0, 29) << true;
        QTest::newRow("31 down") << 0 << QPointF(0, 31) << false;
        QTest::newRow("31 up") << 0 << QPointF(0, -31) << false;
        // The finger doesn't move here, so the length of the touch alone refuses the switch.
        QTest::newRow("held 320 ms") << 320 << QPointF() << false;
    }
    void switchTapLimits()
    {
        QFETCH(int, holdMs);
        QFETCH(QPointF, moved);
        QFETCH(bool, switches);
        RadarFixture f;
        auto radar = f.openShown({kRadarVisible});
        QVERIFY(radar);
        f.touchSwitch(holdMs, moved);
        QCOMPARE(radar->currentLayer(), switches ? kRadarVisible : kRadarInfrared);
        // An accepted tap stops the loop for the new load; a refused one leaves layer and loop as
        // they were.
        QCOMPARE(radar->isAnimating(), !switches);
    }

    void switchKeepsTheCountdown()
    {
        RadarFixture f;
        auto radar = f.openShown({kRadarVisible});
        QVERIFY(radar);
        radar->frameTick();
        radar->frameTick();
        // The two ticks showed frames 4 and 3, so 2 is next. The new layer must carry on from
        // there and not begin again at 4.
        QCOMPARE(radar->frameNumber(), 2);
        f.touchSwitch(0);
        QVERIFY(RadarFixture::waitShown(*radar));
        QCOMPARE(radar->frameNumber(), 2);
        radar->frameTick();
        QCOMPARE(radar->shownFrame(), 2);
    }

    void stopWhileLoadingShowsNothingLater()
    {
        RadarFixture f;
        f.serveLayer(kRadarFirstLayer, 300);
        auto radar = f.open();
        // After 50 ms no answer has come yet, as each takes 300 ms, so leave() meets a load in
        // progress.
        QTest::qWait(50);
        radar->leave();
        radar->leave(); // closing again long after is harmless
        // Long enough for the delayed answers to come in, had the downloads gone on.
        QTest::qWait(700);
        QVERIFY(radar->isShutDown());
        QVERIFY(!radar->isAnimating());
        QVERIFY(!radar->queue()->isRunning());
        // The frame layer is created only when a load ends, so it must still be missing; the same
        // goes for the switch bar checked below.
        QVERIFY(!radar->frameLayer());
        for (QGraphicsItem *child : radar->childItems())
            QVERIFY(itemName(child) != QLatin1String("newSelection"));
    }

    void stopWhileAnimatingFreezesTheLoop()
    {
        RadarFixture f;
        auto radar = f.openShown({kRadarVisible});
        QVERIFY(radar);
        radar->frameTick();
        radar->leave();
        QVERIFY(!radar->isAnimating());
        // A tick after leave() must change nothing, so frame 4 stays.
        radar->frameTick();
        QCOMPARE(radar->shownFrame(), 4);
        f.touchSwitch(0);
        // Still the six requests of the first load: the tap after leave() started no other.
        QCOMPARE(f.service.requests().size(), 6);
        // Longer than the one-second tick, so a timer left running would show itself.
        QTest::qWait(1200);
        QCOMPARE(radar->shownFrame(), 4);
    }

    void badImagesAreSkipped()
    {
        RadarFixture f;
        f.serveLayer(kRadarFirstLayer);
        // These three answers replace the good ones just registered. Two come with status 200 and
        // fail only when decoded, the third fails by its status.
        f.service.answer(pathOf(f.address(kRadarFirstLayer, -1)), {200, "<html>no picture</html>"});
        f.service.answer(pathOf(f.address(kRadarFirstLayer, 2)), {404, "gone"});
        f.service.answer(pathOf(f.address(kRadarFirstLayer, 1)), {200, "\x89PNG\r\n\x1a\n broken"});
        auto radar = f.open();
        QVERIFY(RadarFixture::waitShown(*radar));
        for (QGraphicsItem *child : radar->childItems()) {
            // The base image's item exists even when its picture is unusable; it just stays empty.
            if (itemName(child) == QLatin1String("baseImage"))
                QVERIFY(static_cast<QGraphicsPixmapItem *>(child)->pixmap().isNull());
        }
        radar->frameTick(); // 4
        radar->frameTick(); // 3
        radar->frameTick(); // 2: missing, frame 3 stays
        QCOMPARE(shownColour(*radar), QColor(frameColour(3)));
        radar->frameTick(); // 1: no image, frame 3 stays
        QCOMPARE(shownColour(*radar), QColor(frameColour(3)));
        // The two gaps used up their ticks without stopping the loop, so frame 0 comes in its
        // usual place.
        radar->frameTick(); // 0
        QCOMPARE(shownColour(*radar), QColor(frameColour(0)));
    }

    void nothingArrivedLeavesBarAndRings()
    {
        RadarFixture f; // every address answers 404
        auto radar = f.open();
        // The panel counts as shown once all six downloads have ended, even if each of them
        // failed.
        QVERIFY(RadarFixture::waitShown(*radar));
        radar->frameTick();
        QVERIFY(radar->frameLayer()->pixmap().isNull());
        QCOMPARE(radar->shownFrame(), -1);
        // The countdown went from 4 to 3 although there was no picture to show, and the shown
        // frame stayed at -1.
        QCOMPARE(radar->frameNumber(), 3);
    }

    // Six pictures of 4096 x 4096 pixels (a few KB each as PNG) are held at the size shown:
    // the panel's peak memory stays far below the 400 MB their pixels would take.
    void largePicturesAreHeldAsShown()
    {
        // The largest side the queue's limit names. At four bytes a pixel, one such picture takes
        // 64 MB when decoded.
        QImage large(DownloadQueue::kMaxImageSide, DownloadQueue::kMaxImageSide, QImage::Format_RGB32);
        large.fill(qRgb(0, 0, 200));
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        large.save(&buffer, "PNG");
        // Frees the source picture's pixels, which are no longer needed once the PNG bytes exist.
        large = QImage();
        RadarFixture f;
        f.service.answer(pathOf(f.address(kRadarFirstLayer, -1)), {200, bytes});
        for (int frame = 0; frame < kRadarFrames; ++frame)
            f.service.answer(pathOf(f.address(kRadarFirstLayer, frame)), {200, bytes});
        // Must come after the encoding above, or its memory would already be part of the peak and
        // hide growth in the panel.
        resetPeak();
        const qint64 before = peakKb();
        auto radar = f.open();
        QVERIFY(f.waitShown(*radar));
        const qint64 grewKb = peakKb() - before;
        qInfo("six radar pictures of 4096 x 4096 pixels: peak memory grew by %lld kB", grewKb);
        for (QGraphicsItem *child : radar->childItems()) {
            // The square source is scaled to the panel's image width, so it ends up as a square of
            // that width.
            if (itemName(child) == QLatin1String("baseImage"))
                QCOMPARE(static_cast<QGraphicsPixmapItem *>(child)->pixmap().size(), QSize(kRadarImageWidthPx, kRadarImageWidthPx));
        }
        // 150 MB leaves room for two pictures at full size while they are decoded, but not for all
        // six.
        QVERIFY2(grewKb < 150 * 1024, qPrintable(QString::number(grewKb)));
    }
};

// Pixmaps, the scene and the timers need an application object, which this macro creates.
QTEST_MAIN(RadarLoaderTest)
#include "tst_RadarLoader.moc"
