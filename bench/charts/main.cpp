// Median time to build and rasterise the week chart of a ten-day document, and one session
// forecast with its hourly chart, against the budget of one 60 Hz frame.
//
//   brisquel-bench-charts [runs]
#include "ChartBench.h"
#include "app/utils/DefaultUtils.h"
#include "platform/CommandLine.h"
#include "platform/Dialogs.h"
#include "platform/Stage.h"
#include "weather/Forecast.h"
#include "weather/ForecastView.h"
#include "weather/SessionZoomHost.h"
#include "weather/SessionZoomView.h"
#include "weather/sessionForecast.h"
#include "weather/weekForecaster.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QGraphicsScene>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <functional>

using namespace brisquel;
using brisquel::bench::medianMs;

namespace {

// Loads two forecast fixtures and prints median times for drawing them, measured with medianMs. A
// whole drawing is timed by building a new chart item in each run and passing it to
// buildAndRasterise, so construction, painting and deletion all count; report then holds the
// figure against the frame budget. Two conversions inside the week chart are timed by themselves
// and printed through reportPart as shares of the figure above them. All runs use one ChartRoot,
// whose store is set to track time.
constexpr double kFrameBudgetMs = 16;
constexpr int kRaceOffsetMinutes = -300;

// A file that cannot be opened gives a default-built document and no message; the period counts
// main prints first are the place to notice it.
ForecastDocument load(const QString &file)
{
    QFile f(QStringLiteral(BRISQUEL_FIXTURE_DIR "/") + file);
    return f.open(QIODevice::ReadOnly) ? ForecastDocument::parse(QString::fromUtf8(f.readAll()))
                                       : ForecastDocument{};
}

// The session forecast takes a host by reference; this one has no zoom view to give and ignores
// the toggle, so the forecast is measured by itself.
struct NoZoom : SessionZoomHost {
    SessionZoomView *sessionZoom() override { return nullptr; }
    void toggleSessions() override {}
};

/// Shows a freshly built item on a scene and rasterises what the screen would show of it.
void buildAndRasterise(QGraphicsItem *item, const QRectF &area)
{
    // The scene takes ownership of the item and deletes it on return, so callers pass a fresh item
    // from new and must not keep the pointer.
    QGraphicsScene scene;
    scene.addItem(item);
    QImage screen(area.size().toSize(), QImage::Format_ARGB32_Premultiplied);
    screen.fill(Qt::transparent);
    QPainter painter(&screen);
    painter.setRenderHint(QPainter::Antialiasing);
    // The source corner is moved to the image's corner at one pixel per unit: for the week chart's
    // area (0, -5, 480, 220), y = -5 lands on row 0.
    scene.render(&painter, QRectF(QPointF(), area.size()), area);
}

void report(QTextStream &out, const QString &what, double ms)
{
    // The test uses the unrounded time, so 15.999 prints as 16.00 and still counts as within,
    // while exactly 16 is over.
    out << what << ": median " << QString::number(ms, 'f', 2) << " ms ("
        << (ms < kFrameBudgetMs ? "within" : "over") << " the " << kFrameBudgetMs
        << " ms frame)\n";
}

void reportPart(QTextStream &out, const QString &what, double ms)
{
    out << "  of which " << what << ": median " << QString::number(ms, 'f', 2) << " ms\n";
}

} // namespace

int main(int argc, char **argv)
{
    if (helpAsked(argc, argv))
        return printUsage("Usage: brisquel-bench-charts [runs]\nPrints the median time to build and rasterise "
                          "the week chart and one session forecast, against one 60 Hz frame.");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Text that is not a number converts to 0 and is raised to 1 run; the 30 apply only when no
    // argument is given.
    const int runs = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 30;

    bench::ChartRoot chartRoot;
    DefaultUtils &root = chartRoot.root;
    const ForecastDocument day = load(QStringLiteral("rainy-weekend-day.xml"));
    const ForecastDocument hour = load(QStringLiteral("rainy-weekend-hour.xml"));
    NoZoom host;
    const QDateTime practice(QDate(2015, 4, 10), QTime(14, 5));

    QTextStream out(stdout);
    out << runs << " runs; week document of " << day.periods.size() << " periods, hour document of "
        << hour.periods.size() << " periods\n";
    report(out, QStringLiteral("week chart"), medianMs(runs, [&] {
        buildAndRasterise(new weekForecaster(root, QStringLiteral("480"), day, kRaceOffsetMinutes),
                          QRectF(0, -5, 480, 220));
    }));
    // The shares of the week chart spent in the root's conversions (each reads the settings).
    reportPart(out, QStringLiteral("reading the period times"), medianMs(runs, [&] {
        periodStarts(root, day, kRaceOffsetMinutes);
    }));
    reportPart(out, QStringLiteral("reading the temperatures"), medianMs(runs, [&] {
        temperaturesAt(root, day, allPositions(day));
    }));
    report(out, QStringLiteral("session forecast with its chart"), medianMs(runs, [&] {
        buildAndRasterise(new sessionForecast(root, host, hour, day, practice, 0.75,
                                              QStringLiteral("Practice"), kRaceOffsetMinutes),
                          QRectF(0, 0, sessionForecast::kWidth, sessionForecast::kHeight));
    }));
    return 0;
}
