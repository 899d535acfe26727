// What the season calendar costs: for the 2015 season (18 weekends) and for the same weekends five
// times over (90, within the race data's bound of 100), the time from placing the calendar on the stage to its first drawn screen, and the
// memory it holds once its flags have arrived and are placed. Memory is the growth of the heap in
// use (malloc's arenas and mapped blocks, which hold the item tree, the text layouts and the
// pictures) and of the resident set, each divided by the number of weekends; the calendar is
// deleted between sizes. The stand-in server runs in the process and answers the flags.
//
//   bench-calendar
#include "ChartBench.h"
#include "DataServer.h"
#include "app/base/Fonts.h"
#include "platform/CommandLine.h"
#include "platform/DownloadQueue.h"
#include "schedule/ui/_calendarPanel.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QGraphicsScene>
#include <QImage>
#include <QPainter>
#include <QTextStream>
#include <QTimer>

#include <malloc.h>
#include <unistd.h>

#include <functional>

using namespace brisquel;

namespace {

const QDateTime kNow = QDateTime::fromString(QStringLiteral("2015-04-08T10:00:00Z"), Qt::ISODate);

struct Memory {
    qint64 heapBytes;
    qint64 residentBytes;
};

Memory memoryNow()
{
    malloc_trim(0);
    const struct mallinfo2 info = mallinfo2();
    qint64 residentPages = 0;
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (statm.open(QIODevice::ReadOnly))
        residentPages = statm.readAll().split(' ').value(1).toLongLong();
    return {qint64(info.uordblks + info.hblkhd), residentPages * sysconf(_SC_PAGESIZE)};
}

/// The season's race data with its weekends repeated `times` over.
QString seasonTimes(const QString &xml, int times)
{
    const int open = xml.indexOf(QStringLiteral("<raceinfo>")) + int(qstrlen("<raceinfo>"));
    const int close = xml.indexOf(QStringLiteral("</raceinfo>"));
    return xml.left(open) + xml.mid(open, close - open).repeated(times) + xml.mid(close);
}

void drawFirstScreen(QGraphicsScene &scene)
{
    QImage frame(480, 800, QImage::Format_ARGB32_Premultiplied);
    frame.fill(Qt::black);
    QPainter painter(&frame);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    scene.render(&painter, QRectF(0, 0, 480, 800), QRectF(0, 0, 480, 800));
}

/// Builds and measures one calendar per entry of `sizes` (times the season), one after another.
class Run : public QObject {
public:
    Run(bench::ChartRoot &base, const QString &seasonXml, QList<int> sizes)
        : m_base(base), m_seasonXml(seasonXml), m_sizes(std::move(sizes))
    {
    }

    void next()
    {
        if (m_sizes.isEmpty()) {
            QApplication::quit();
            return;
        }
        const RaceData data = RaceData::parse(seasonTimes(m_seasonXml, m_sizes.takeFirst()));
        m_before = memoryNow();
        QElapsedTimer timer;
        timer.start();
        m_panel = new _calendarPanel(m_base.root, data, kNow);
        m_base.stage.scene()->addItem(m_panel);
        drawFirstScreen(*m_base.stage.scene());
        m_buildMs = double(timer.nsecsElapsed()) / 1e6;
        connect(m_panel->flagQueue(), &DownloadQueue::completed, this, &Run::flagsPlaced);
    }

private:
    void flagsPlaced()
    {
        drawFirstScreen(*m_base.stage.scene());
        const Memory after = memoryNow();
        const int weekends = m_panel->tileCount();
        QTextStream(stdout) << (m_warm ? "" : "(warm-up) ") << weekends << " weekends: build to first screen "
                            << QString::number(m_buildMs, 'f', 1) << " ms; per weekend, with its flag: heap "
                            << QString::number(double(after.heapBytes - m_before.heapBytes) / weekends / 1024, 'f', 1)
                            << " KiB, resident "
                            << QString::number(double(after.residentBytes - m_before.residentBytes) / weekends / 1024, 'f', 1)
                            << " KiB\n";
        m_warm = true;
        m_panel->deleteLater();
        QTimer::singleShot(0, this, &Run::next);
    }

    bench::ChartRoot &m_base;
    QString m_seasonXml;
    QList<int> m_sizes;
    _calendarPanel *m_panel = nullptr;
    Memory m_before{};
    double m_buildMs = 0;
    bool m_warm = false;
};

} // namespace

int main(int argc, char *argv[])
{
    if (helpAsked(argc, argv))
        return printUsage("Usage: bench-calendar\nPrints the time to build the season calendar and draw its first "
                          "screen, and its heap and resident memory per weekend, for 18 weekends and for 90.");
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Fonts::registerAll();
    bench::ChartRoot base;
    base.root.setClock(kNow);

    dataserver::ServerOptions options;
    options.dataDir = QStringLiteral(BRISQUEL_SEASON_DIR);
    options.shift = dataserver::ServerOptions::Shift::None;
    options.now = kNow;
    options.logFile = base.store.filePath(QStringLiteral("requests.log"));
    dataserver::DataServer server(options);
    QString error;
    if (!server.start(&error)) {
        QTextStream(stderr) << "the stand-in server did not start: " << error << '\n';
        return 1;
    }
    base.root.setDataServerBase(QUrl(QString::fromLatin1(server.baseAddress())));
    QFile season(options.dataDir + QStringLiteral("/MotoGP/raceData_2015.xml"));
    if (!season.open(QIODevice::ReadOnly)) {
        QTextStream(stderr) << "no race data at " << season.fileName() << '\n';
        return 1;
    }
    // The first calendar loads the fonts and the network stack, which later ones share.
    Run run(base, QString::fromUtf8(season.readAll()), {1, 1, 5});
    QTimer::singleShot(0, &run, &Run::next);
    QTimer::singleShot(120000, &app, [] { QApplication::exit(1); });
    return app.exec();
}
