// Prints the stand-in image service's drawing times (map and frame, first drawing and from its
// cache) and the radar panel's time per frame tick, each the median of 100.
#include "DataServer.h"
#include "RadarService.h"
#include "app/base/Fonts.h"
#include "app/utils/DefaultUtils.h"
#include "dataserver/art/Geography.h"
#include "platform/Dialogs.h"
#include "platform/Stage.h"
#include "weather/RadarLoader.h"
#include "weather/RadarRules.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QGraphicsScene>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>

#include <algorithm>
#include <functional>
#include <vector>

using namespace brisquel;

namespace {

// Sample count for both the service and the panel timings; medianMs indexes its samples without an
// emptiness check, so this has to stay above zero.
constexpr int kRuns = 100;
// Passed to the service and set as the server's clock, so the pictures do not depend on the day of
// the run.
const QDateTime kNow = QDateTime::fromString(QStringLiteral("2015-11-08T11:34:00Z"), Qt::ISODate);
const QString kLat = QStringLiteral("39.4889");
const QString kLon = QStringLiteral("-0.6267");

// Median in milliseconds of kRuns calls of step(i).
double medianMs(const std::function<void(int)> &step)
{
    // The clock is read before the push_back, so growing the vector is not part of a sample. With
    // 100 samples the result is ms[50], the 51st smallest, not the mean of the two middle ones.
    std::vector<double> ms;
    for (int i = 0; i < kRuns; ++i) {
        QElapsedTimer t;
        t.start();
        step(i);
        ms.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    return ms[ms.size() / 2];
}

QString fixed(double ms)
{
    return QString::number(ms, 'f', 3) + QStringLiteral(" ms");
}

// The address is built on an empty base and its leading "cgi-bin/WUBLAST?" is cut by length,
// leaving the bare query that answer() takes. If radarImageAddress changes that path, the cut
// lands in the wrong place.
QByteArray query(int frame)
{
    return radarImageAddress(QString(), kLat, kLon, kRadarImageHeightPx, kRadarInfrared, frame)
            .mid(QStringLiteral("cgi-bin/WUBLAST?").size()).toUtf8();
}

void measureService(QTextStream &out)
{
    // Timed before the drawings below, so that reading the coastlines is not counted into the
    // first of them.
    QElapsedTimer load;
    load.start();
    const bool geography = !dataserver::art::Geography::system().isEmpty();
    out << "coastline data read once: " << fixed(double(load.nsecsElapsed()) / 1e6)
        << (geography ? "" : " (no GSHHG data: maps without geography)") << "\n";
    const QList<dataserver::SeasonPlace> season{{QStringLiteral("place/Spain/Valencia/Cheste/"), 39.4889, -0.6267, 60}};
    for (const auto &[name, frame] : {std::pair{"map", -1}, std::pair{"frame", 0}}) {
        const QByteArray q = query(frame);
        // A new service for each call starts with an empty cache, so each sample is a full
        // drawing. The kept service below gets one untimed call first, and then the same query and
        // time again.
        const double first = medianMs([&](int) { dataserver::RadarService().answer(q, kNow, season); });
        dataserver::RadarService cached;
        cached.answer(q, kNow, season);
        const double kept = medianMs([&](int) { cached.answer(q, kNow, season); });
        out << "image service, 474x693 " << name << ": first drawing " << fixed(first) << ", from the cache "
            << fixed(kept) << " (median of " << kRuns << ")\n";
    }
}

void measureTicks(QTextStream &out)
{
    QTemporaryDir dir;
    dataserver::ServerOptions options;
    options.dataDir = QStringLiteral(BRISQUEL_DATASERVER_DATA_DIR);
    options.shift = dataserver::ServerOptions::Shift::None;
    options.now = kNow;
    dataserver::DataServer server(options);
    QString error;
    if (!server.start(&error)) {
        out << "no data server: " << error << "\n";
        return;
    }
    Stage stage{DeviceFacts{}};
    NativeDialogs dialogs;
    DefaultUtils root(&stage, &dialogs);
    root.openStore(dir.path());
    // The panel is a local, yet the scene owns it once added; removeItem below hands it back after
    // the measurements.
    RadarLoader radar(root, QUrl(QString::fromLatin1(server.baseAddress())), kLat, kLon, 480, kRadarImageHeightPx);
    stage.scene()->addItem(&radar);
    // Runs the event loop while waiting, which the downloads need. Ticks are timed once the panel
    // animates, since earlier ones would have no pictures to swap.
    if (!QTest::qWaitFor([&radar] { return radar.isAnimating(); }, 30000)) {
        out << "radar images did not arrive\n";
        return;
    }
    const double tick = medianMs([&](int) { radar.frameTick(); });
    // Allocated outside the step and reused, so the samples hold the tick and the rendering but
    // not the image's creation.
    QImage screen(480, 800, QImage::Format_ARGB32_Premultiplied);
    const double drawn = medianMs([&](int) {
        radar.frameTick();
        QPainter painter(&screen);
        stage.scene()->render(&painter, QRectF(0, 0, 480, 800), QRectF(0, 0, 480, 800));
    });
    stage.scene()->removeItem(&radar);
    out << "radar frame tick (picture replaced): " << QString::number(tick * 1000, 'f', 2) << " us; with the stage drawn: " << fixed(drawn)
        << " (median of " << kRuns << ")\n";
}

} // namespace

int main(int argc, char *argv[])
{
    // Has to be set before QApplication is constructed, because that is when Qt chooses its
    // platform plugin.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Fonts::registerAll();
    QTextStream out(stdout);
    measureService(out);
    measureTicks(out);
    return 0;
}
