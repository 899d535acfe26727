// How the week chart scales with the length of its forecast: a ten-day day document (41 periods)
// and the same at 10 and 100 times the periods. For each it prints the median time to build the
// chart and draw one screen of it, the time to draw one screen scrolled to the end, and the
// process's peak memory after it (sizes run in increasing order, so each peak includes the last).
//
//   bench-weekchart [runs]
#include "ChartBench.h"
#include "app/utils/DefaultUtils.h"
#include "platform/CommandLine.h"
#include "platform/Dialogs.h"
#include "platform/ScrollViewport.h"
#include "platform/Stage.h"
#include "weather/Forecast.h"
#include "weather/weekForecaster.h"

#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QGraphicsScene>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTextStream>

#include <sys/resource.h>

#include <algorithm>
#include <functional>

using namespace brisquel;
using brisquel::bench::medianMs;

namespace {

constexpr int kTenDayPeriods = 41;
constexpr int kRaceOffsetMinutes = -300;

/// A day document of `periods` six-hour periods from 8 April 2015 on, with some rain.
ForecastDocument dayDocument(int periods)
{
    QString xml = QStringLiteral("<weatherdata><location><timezone id=\"America/Chicago\" utcoffsetMinutes=\"-300\"/>"
                                 "</location><forecast><tabular>");
    const QDateTime first(QDate(2015, 4, 8), QTime(18, 0), Qt::UTC);
    for (int i = 0; i < periods; ++i) {
        const QString from = first.addSecs(6 * 3600 * qint64(i)).toString(QStringLiteral("yyyy-MM-ddThh:mm:ss"));
        const QString to = first.addSecs(6 * 3600 * qint64(i + 1)).toString(QStringLiteral("yyyy-MM-ddThh:mm:ss"));
        const double rain = i % 5 == 0 ? (i % 13) * 0.7 : 0;
        xml += QStringLiteral("<time from=\"%1\" to=\"%2\"><symbol name=\"Cloudy\"/>"
                              "<precipitation value=\"%3\" minvalue=\"0\" maxvalue=\"%4\"/>"
                              "<windDirection deg=\"135\" code=\"S\" name=\"South\"/><windSpeed mps=\"3\" name=\"Light breeze\"/>"
                              "<temperature unit=\"celsius\" value=\"%5\"/></time>")
                   .arg(from, to, QString::number(rain), QString::number(rain * 1.5), QString::number(14 + (i * 5) % 11));
    }
    xml += QStringLiteral("</tabular></forecast></weatherdata>");
    return ForecastDocument::parse(xml);
}

/// Draws the chart's screen area (the 480 x 220 it covers) into an image.
void drawScreen(QGraphicsScene &scene)
{
    QImage screen(480, 220, QImage::Format_ARGB32_Premultiplied);
    screen.fill(Qt::black);
    QPainter painter(&screen);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    scene.render(&painter, QRectF(0, 0, 480, 220), QRectF(0, -5, 480, 220));
}

long peakResidentMiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

} // namespace

int main(int argc, char *argv[])
{
    if (helpAsked(argc, argv))
        return printUsage("Usage: bench-weekchart [runs]\nTimes the week chart's build and one screen of it at "
                          "1, 10 and 100 times the periods of a ten-day forecast, with the peak memory.");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ensureRuntimeDir();
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 9;

    bench::ChartRoot chartRoot;
    DefaultUtils &root = chartRoot.root;

    QTextStream out(stdout);
    out << "week chart by forecast length (median of " << runs << " runs)\n";
    double firstBuild = 0;
    for (const int factor : {1, 10, 100}) {
        const ForecastDocument doc = dayDocument(kTenDayPeriods * factor);
        const double build = medianMs(runs, [&] {
            QGraphicsScene scene;
            scene.addItem(new weekForecaster(root, QStringLiteral("480"), doc, kRaceOffsetMinutes));
            drawScreen(scene);
        });
        QGraphicsScene scene;
        auto *week = new weekForecaster(root, QStringLiteral("480"), doc, kRaceOffsetMinutes);
        scene.addItem(week);
        week->scrollViewport()->scrollTo(week->scrollViewport()->maxScroll());
        const double end = medianMs(runs, [&] { drawScreen(scene); });
        if (factor == 1)
            firstBuild = build;
        out << "x" << QString::number(factor).leftJustified(4) << QString::number(doc.periods.size()).rightJustified(5)
            << " periods: build and first screen " << QString::number(build, 'f', 2).rightJustified(8) << " ms (x"
            << QString::number(build / firstBuild, 'f', 1) << " of x1; linear: x" << factor << ")"
            << ", screen at the end " << QString::number(end, 'f', 2).rightJustified(7) << " ms"
            << ", peak memory " << peakResidentMiB() << " MiB\n";
        out.flush();
    }
    return 0;
}
