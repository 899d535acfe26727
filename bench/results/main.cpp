// Prints the stand-in's answer time for the heaviest dataset (a race classification ordered by
// cast(pos as unsigned)) over 1000 requests, in the service and over HTTP, and the time from
// placing the track info panel to its "trackInfoReady"; the standings table's drawing time, and
// the memory a table of 300 riders holds once its first screen is drawn.
#include "DataServer.h"
#include "ResidentMemory.h"
#include "SafePath.h"
#include "app/utils/DefaultUtils.h"
#include "platform/Dialogs.h"
#include "platform/DownloadQueue.h"
#include "platform/Stage.h"
#include "results/ResultsClient.h"
#include "app/base/Tiles.h"
#include "history/lineChart.h"
#include "history/pieChart.h"
#include "results/Standings_m.h"
#include "results/TrackInfoPanel_m.h"
#include "schedule/RaceData.h"

#include <QApplication>
#include <QFile>
#include <QGraphicsItemGroup>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGraphicsScene>
#include <QImage>
#include <QPainter>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <vector>

using namespace brisquel;

namespace {

constexpr int kRequests = 1000;
// Fewer than the HTTP requests, as one opening waits for a whole panel's downloads.
constexpr int kOpenings = 30;
constexpr int kDrawings = 30;
constexpr int kLongTableRows = 300;

/// A standings document of `riders` riders, nine points apart.
void writeStandings(const QString &path, int riders)
{
    // Numbers are written as JSON strings. With 40 riders the points run from 360 for position 1
    // down to 9 for position 40, so the rows are already in order.
    QJsonArray rows;
    for (int i = 0; i < riders; ++i)
        rows.append(QJsonObject{{"pos", QString::number(i + 1)}, {"driver", QStringLiteral("Rider NUMBER%1").arg(i)},
                                {"points", QString::number(9 * (riders - i))}});
    // The local QFile closes when the function returns, so the document is fully on disk before a
    // server is asked for it.
    QFile document(path);
    document.open(QIODevice::WriteOnly);
    document.write(QJsonDocument(rows).toJson());
}

/// Draws the first screen of the scene (480 x 800) into an image.
void drawScreen(QGraphicsScene &scene)
{
    QImage screen(480, 800, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&screen);
    scene.render(&painter, QRectF(0, 0, 480, 800), QRectF(0, 0, 480, 800));
}

// Takes the samples by value, so sorting leaves the caller's vector in its order. The list must
// not be empty. For 1000 samples the median is ms[500] and the p95 ms[950]; for 30 they are ms[15]
// and ms[28].
QString summary(std::vector<double> ms)
{
    std::sort(ms.begin(), ms.end());
    double total = 0;
    for (double v : ms)
        total += v;
    return QStringLiteral("median %1 ms, p95 %2 ms, total %3 ms over %4")
        .arg(ms[ms.size() / 2], 0, 'f', 3)
        .arg(ms[ms.size() * 95 / 100], 0, 'f', 3)
        .arg(total, 0, 'f', 1)
        .arg(ms.size());
}

// Makes an asynchronous request blocking by running a local event loop until the reply finishes. A
// failed request is not reported: the caller gets whatever body arrived, possibly empty. The reply
// is freed by deleteLater in a later event loop run, such as the next call's wait.
QByteArray get(QNetworkAccessManager &network, const QUrl &url)
{
    QNetworkReply *reply = network.get(QNetworkRequest(url));
    QEventLoop wait;
    QObject::connect(reply, &QNetworkReply::finished, &wait, &QEventLoop::quit);
    wait.exec();
    const QByteArray body = reply->readAll();
    reply->deleteLater();
    return body;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QTextStream out(stdout);
    QTemporaryDir dir;
    dataserver::ServerOptions options;
    options.dataDir = QStringLiteral(BRISQUEL_DATASERVER_DATA_DIR);
    options.shift = dataserver::ServerOptions::Shift::None;
    // Also handed to service.answer further down, so the HTTP and in-service timings ask for the
    // same moment.
    options.now = QDateTime::fromString(QStringLiteral("2015-11-30T12:00:00Z"), Qt::ISODate);
    dataserver::DataServer server(options);
    QString error;
    if (!server.start(&error)) {
        out << "stand-in did not start: " << error << "\n";
        return 1;
    }
    const QUrl base(QString::fromLatin1(server.baseAddress()));
    const QUrl heaviest = datasetUrl(base, RaceHistoryData::classification(QStringLiteral("Moto3"), QStringLiteral("2015"),
                                                                           QStringLiteral("Valencia"), QStringLiteral("RAC")));
    QNetworkAccessManager network;
    const QByteArray first = get(network, heaviest); // also finishes filling the tables
    // The row and byte counts show that the timed requests carry real data; an empty answer would
    // be fast and meaningless.
    out << "heaviest dataset: " << readRows(first).size() << " rows, " << first.size() << " bytes\n";

    std::vector<double> overHttp;
    for (int i = 0; i < kRequests; ++i) {
        QElapsedTimer t;
        t.start();
        get(network, heaviest);
        overHttp.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    out << "race classification over HTTP: " << summary(overHttp) << "\n";

    // The same tables in a service of its own: the query and the JSON without HTTP.
    QByteArray seasonXml;
    dataserver::readFileUnder(options.dataDir, QStringLiteral("MotoGP/raceData_2015.xml"), &seasonXml);
    const QList<dataserver::SeasonWeekend> weekends = dataserver::seasonWeekends(seasonXml);
    // The tables are opened, loaded and finished before the timing starts, so that building them
    // does not leak into the first queries.
    dataserver::ResultsService service;
    service.open(&error);
    service.load([&] { return dataserver::generatedWeekends(weekends, {}, dataserver::firstGeneratedSeason, 2015); },
                 weekends, {0, 2015, weekends});
    service.finishBuild();
    // Taken from the URL used over HTTP, still percent-encoded, so the two medians differ by
    // transport and not by question.
    const QByteArray query = heaviest.query(QUrl::FullyEncoded).toLatin1();
    std::vector<double> inService;
    for (int i = 0; i < kRequests; ++i) {
        QElapsedTimer t;
        t.start();
        service.answer(query, options.now);
        inService.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    out << "race classification in the service (no HTTP): " << summary(inService) << "\n";

    Stage stage{DeviceFacts{}};
    NativeDialogs dialogs;
    DefaultUtils root(&stage, &dialogs);
    root.openStore(dir.path());
    // Points the panels' requests at the local server; it has to be set before the first panel is
    // placed.
    root.setDataServerBase(base);
    QByteArray season = get(network, base.resolved(QUrl(QStringLiteral("MotoGP/raceData_2015.xml"))));
    const RaceData data = RaceData::parse(QString::fromUtf8(season));
    std::vector<double> opening;
    for (int i = 0; i < kOpenings; ++i) {
        // Built before the timer starts, so construction is left out of the sample. The modulo
        // walks through the weekends and begins again when they run out: with 18 of them, opening
        // 18 shows weekend 0. The season must hold at least one.
        auto *panel = new TrackInfoPanel_m(root, 480, data.weekend(i % data.weekendCount()));
        QEventLoop wait;
        // Connected before the panel is placed. The signal has to come while wait.exec() runs,
        // since a quit sent to a loop that has not started has no effect.
        QObject::connect(panel, &TrackInfoPanel_m::trackInfoReady, &wait, &QEventLoop::quit);
        QElapsedTimer t;
        t.start();
        stage.scene()->addItem(panel);
        wait.exec();
        opening.push_back(double(t.nsecsElapsed()) / 1e6);
        // Deleting the panel also takes it out of the scene, so the next opening starts without
        // it. This happens after the sample is stored.
        delete panel;
    }
    out << "track info, placed to trackInfoReady (14 downloads): " << summary(opening) << "\n";

    // The standings table of 40 riders: rows laid out, drawn and cut into tiles.
    writeStandings(dir.filePath(QStringLiteral("standings.json")), 40);
    dataserver::ServerOptions fileOptions;
    fileOptions.dataDir = dir.path(); // serves the document as a file
    dataserver::DataServer files(fileOptions);
    files.start(&error);
    // The file name is appended straight to the base address, which therefore has to end in a
    // slash.
    Standings_m standings(root, dialogs, 480, QString::fromLatin1(files.baseAddress()) + QStringLiteral("standings.json"));
    {
        // Waits for the downloaded table to be shown, so that the timed loop rebuilds it from data
        // already loaded and no network time is counted.
        QEventLoop wait;
        QObject::connect(&standings, &Standings_m::tableShown, &wait, &QEventLoop::quit);
        stage.scene()->addItem(&standings);
        wait.exec();
    }
    std::vector<double> table;
    for (int i = 0; i < kDrawings; ++i) {
        QElapsedTimer t;
        t.start();
        // Lays the table out again from the start on each pass; the drawing is in the same sample
        // because the target covers both.
        standings.display_drivers(QStringLiteral("MotoGP"));
        drawScreen(*stage.scene());
        table.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    out << "standings table of " << standings.rowCount() << " riders, built and its first screen drawn: "
        << summary(table) << " (target < 16 ms)\n";
    // Taken off the stage so that the long table's first screen is drawn without it. The local
    // keeps ownership and stays alive until main returns.
    stage.scene()->removeItem(&standings);

    // What a long table holds once its first screen is drawn: 300 riders.
    writeStandings(dir.filePath(QStringLiteral("standings-long.json")), kLongTableRows);
    // Read after the document is written and both servers run, so their start is not in the
    // difference. Growth from the download and parsing is included.
    const long before = bench::residentKb();
    {
        Standings_m longTable(root, dialogs, 480, QString::fromLatin1(files.baseAddress()) + QStringLiteral("standings-long.json"));
        QEventLoop wait;
        QObject::connect(&longTable, &Standings_m::tableShown, &wait, &QEventLoop::quit);
        stage.scene()->addItem(&longTable);
        wait.exec();
        drawScreen(*stage.scene());
        // Has to be read while longTable is still alive, as the figure is what the table holds and
        // not what remains after it.
        const long after = bench::residentKb();
        // The readings are in KiB. A growth of 3000 over 300 rows prints as +2.9 MiB and 10.0 KiB
        // a row.
        out << "standings table of " << longTable.rowCount() << " riders, first screen drawn: resident memory +"
            << QString::number((after - before) / 1024.0, 'f', 1) << " MiB, "
            << QString::number(double(after - before) / longTable.rowCount(), 'f', 1) << " KiB a row (target <= 20)\n";
        stage.scene()->removeItem(&longTable);
    }

    // The weather-history charts of 13 seasons as the panel makes them: three line charts and
    // the conditions pie, each drawn once and cut into tiles.
    QList<double> air, ground, humidity;
    QStringList conditions;
    // Fixed formulas give the same charts on each run: air stays within 18 to 28, ground within 27
    // to 39, humidity within 40 to 76.
    for (int i = 0; i < 13; ++i) {
        air.append(18 + (i * 7) % 11);
        ground.append(27 + (i * 5) % 13);
        humidity.append(40 + (i * 9) % 45);
        // The first test wins, so season 0, divisible by both, is "Wet". The 13 seasons come out
        // as 4 "Wet" (0, 4, 8, 12), 2 "Wet-Dry" (5, 10) and 7 "Dry", giving the pie three slices.
        conditions.append(i % 4 == 0 ? QStringLiteral("Wet") : i % 5 == 0 ? QStringLiteral("Wet-Dry") : QStringLiteral("Dry"));
    }
    std::vector<double> charts;
    for (int i = 0; i < kDrawings; ++i) {
        QElapsedTimer t;
        t.start();
        // One sample covers the three line charts and the pie together, including creating and
        // deleting them. Looping over pointers avoids copying the lists.
        for (const QList<double> *values : {&air, &ground, &humidity}) {
            lineChart chart;
            chart.chartLabelColor = 0xCCCCCC;
            // Two labels for 13 values: the first and last season, 2005 to 2017 inclusive. Label
            // settings are made before createChart, which draws with them.
            chart.timescaleMaxs = {QStringLiteral("2005"), QStringLiteral("2017")};
            chart.createChart(*values);
            // The tiles returned belong to the caller and are deleted at once, so they do not pile
            // up over the 30 passes.
            delete splitBitmapToMC(&chart);
        }
        pieChart pie;
        pie.chartCenterX = 240;
        pie.createChart(100, conditions);
        delete splitBitmapToMC(&pie);
        charts.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    out << "weather-history charts of 13 seasons, drawn and tiled: " << summary(charts) << " (target < 16 ms)\n";
    return 0;
}
