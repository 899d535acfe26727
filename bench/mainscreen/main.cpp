// Prints the median time to render one full frame of the home screen while it scrolls, and the
// app's peak memory after opening home, calendar and home again.
#include "ResidentMemory.h"
#include "app/EmbeddedDataServer.h"
#include "app/MainRoot.h"
#include "app/MainViewport.h"
#include "app/base/Fonts.h"
#include "platform/CommandLine.h"
#include "platform/Dialogs.h"
#include "platform/Stage.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

#include <algorithm>
#include <vector>

using namespace brisquel;
using brisquel::bench::peakResidentKb;

namespace {

// Renders the home screen off screen at 120 scroll positions, prints the median frame time, then
// switches screens and prints the peak memory. The function main builds the stage, the dialogs and
// the app root, and waits in the event loop for the stage's finishedLoading event. Half a second
// later it calls measure, which closes the first dialog before drawing, and then quits with code
// 0. A timer ends the process with code 1 if this takes more than a minute.
void measure(main &root, Stage &stage)
{
    QTextStream out(stdout);
    root.dialogs()->pressButton(0); // the what's-new dialog of a first start
    MainViewport *viewport = root.mainViewport();
    // One image serves all frames, so its allocation stays out of the timings.
    QImage frame(480, 800, QImage::Format_ARGB32_Premultiplied);
    std::vector<double> ms;
    const qreal range = std::max<qreal>(1, viewport->maxScroll());
    for (int i = 0; i < 120; ++i) {
        // Two sweeps from top to bottom: i = 0 gives 0, i = 59 the full range, and i = 60 starts
        // again at 0. Scrolling comes before the timer starts, so the figure covers rendering
        // alone.
        viewport->scrollTo(range * (i % 60) / 59.0);
        QElapsedTimer t;
        t.start();
        QPainter painter(&frame);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform | QPainter::TextAntialiasing);
        stage.scene()->render(&painter, QRectF(0, 0, 480, 800), QRectF(0, 0, 480, 800));
        painter.end();
        ms.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    // With 120 frames this is element 60 of the sorted times, the upper of the two middle ones.
    out << "home screen frame while scrolling: median " << QString::number(ms[ms.size() / 2], 'f', 2)
        << " ms over " << ms.size() << " frames (target < 4 ms), scroll range " << range << " px\n";

    // These clicks come after the frame timings so they cannot disturb them. The peak is the
    // process's high-water mark, so it also includes loading and the 120 frames.
    root.buttonClick(4);
    root.buttonClick(7);
    out << "peak memory after home, calendar, home: " << peakResidentKb() / 1024 << " MiB\n";
}

} // namespace

int main(int argc, char *argv[])
{
    if (helpAsked(argc, argv))
        return printUsage("Usage: bench-mainscreen\nPrints the median time to render one frame of the scrolling "
                          "home screen and the peak memory after home, calendar and home again.");
    // Qt reads this variable while QApplication is constructed, so it has to be set first.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Fonts::registerAll();
    QTemporaryDir store;
    LaunchSettings settings;
    settings.storeDir = store.path();
    settings.now = QDateTime::fromString(QStringLiteral("2015-04-08T10:00:00Z"), Qt::ISODate);

    Stage stage(DeviceFacts{});
    StageDialogs dialogs(stage.scene(), stage.width());
    // The class needs its namespace here because the global function main has the same name. It is
    // declared after the stage and dialogs it points to, so it is destroyed before them.
    brisquel::main root(&stage, &dialogs, settings);
    root.setKeepProcessOnExit(true);
    QObject::connect(&stage, &Stage::stageEvent, &app, [&](const QString &name) {
        if (name != QLatin1String("finishedLoading"))
            return;
        QTimer::singleShot(500, &app, [&] { // let the pictures arrive
            measure(root, stage);
            QApplication::quit();
        });
    });
    QTimer::singleShot(60000, &app, [] { QApplication::exit(1); });
    return app.exec();
}
