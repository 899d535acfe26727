// Prints the median time to read a 100-item news feed and lay out its first page, and the memory
// of an app run that opened and closed the in-app browser against one that never opened it.
#include "NewsFeed.h"
#include "ResidentMemory.h"
#include "app/utils/DefaultUtils.h"
#include "news/NewsFeedRules.h"
#include "news/newsPanel.h"
#include "platform/CommandLine.h"
#include "platform/Dialogs.h"
#include "platform/DownloadQueue.h"
#include "platform/Stage.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>

#include <algorithm>
#include <vector>

using namespace brisquel;

namespace {

// Takes two separate measurements: the time to parse a generated feed and show its first page,
// done in this process, and the memory of the real app, run twice as a child process. For the
// second, runApp writes a script for the app, waits for a marker file the script produces, and
// reads the child's figures from /proc while the script sleeps. The two runs differ only in the
// steps that open and close the browser, so main can print their ratio. The medians take the upper
// middle value of an even count.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The season and the clock are fixed, with 14 April falling between the two weekends, so the feed
// does not depend on the day the benchmark runs. The query asks for the 100 items that measurePage
// checks for.
QByteArray hundredItemFeed()
{
    const QList<dataserver::StreamWeekend> season{
        {QStringLiteral("Americas"), QStringLiteral("Grand Prix of The Americas"), QDate(2015, 4, 10), QDate(2015, 4, 12)},
        {QStringLiteral("Termas"), QStringLiteral("Gran Premio de Argentina"), QDate(2015, 4, 17), QDate(2015, 4, 19)}};
    const dataserver::NewsFeed feed(season, "http://127.0.0.1:9/");
    return feed.feed("num=100&hl=en", QDateTime(QDate(2015, 4, 14), QTime(9, 0), Qt::UTC)).body;
}

void measurePage(QTextStream &out)
{
    const QByteArray document = hundredItemFeed();
    Stage stage(DeviceFacts{});
    NativeDialogs dialogs;
    DefaultUtils root(&stage, &dialogs);
    // The panel lives on the stack although it is added to the scene. Being declared after the
    // stage, it is destroyed first and takes itself out of the scene, which would otherwise delete
    // it.
    newsPanel panel(root, QStringLiteral("http://127.0.0.1:9/news"), stage.width(), false);
    panel.feedQueue()->empty(); // the document comes from here instead
    stage.scene()->addItem(&panel);
    std::vector<double> parse, page;
    for (int i = 0; i < 30; ++i) {
        QElapsedTimer t;
        t.start();
        const auto items = parseNewsFeed(document);
        parse.push_back(double(t.nsecsElapsed()) / 1e6);
        t.restart();
        // showFeed gets the raw document, so this time includes reading it again; the two medians
        // overlap and must not be added together.
        panel.showFeed(document);
        page.push_back(double(t.nsecsElapsed()) / 1e6);
        // Emptied outside the timed part, so picture requests from one round do not pile up into
        // the next.
        panel.pictureQueue()->empty();
        // A wrong count means the timed work was not the intended work, so no medians are printed;
        // main still goes on to the app runs.
        if (!items || items->size() != 100 || panel.tileCount() != 10) {
            out << "unexpected feed\n";
            return;
        }
    }
    out << "news feed of 100 items (" << document.size() / 1024 << " KiB): reading median "
        << QString::number(median(parse), 'f', 2) << " ms; reading and laying out the first page of ten tiles median "
        << QString::number(median(page), 'f', 2) << " ms (30 runs)\n";
}

/// Resident memory (kB) of a process and every process below it.
long treeResidentKb(qint64 pid)
{
    long total = 0;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    QList<qint64> tree{pid};
    // Passes repeat until one adds nothing, because a child can be listed before its parent. With
    // 100 as the root, 200 its child and 1000 the child of 200, name order puts 1000 before 200:
    // the first pass adds 200, the second 1000, and the third ends the loop.
    for (bool grew = true; grew;) {
        grew = false;
        for (const QString &entry : entries) {
            QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
            // A process may end between the listing and this read; it is then left out.
            if (!stat.open(QIODevice::ReadOnly))
                continue;
            const QByteArray text = stat.readAll();
            // The process name stands in brackets and may itself hold spaces or brackets, so the
            // split starts two characters after the last bracket. From "812 (a (b) c) S 640" it
            // gives "S", "640", which makes field 1 the parent's pid.
            const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
            const qint64 self = entry.toLongLong(), parent = fields.value(1).toLongLong();
            if (tree.contains(parent) && !tree.contains(self)) {
                tree.append(self);
                grew = true;
            }
        }
    }
    // Pages shared between processes count once for each of them, so the sum can exceed the memory
    // really in use.
    for (qint64 p : tree)
        total += bench::statusKb("VmRSS:", QString::number(p));
    return total;
}

// Figures in KiB. They stay 0 when the app does not start, which main checks before dividing.
struct RunMemory {
    long appKb = 0, treeKb = 0, peakKb = 0;
    bool engineMapped = false;
};

RunMemory runApp(bool openBrowser)
{
    QTemporaryDir dir;
    const QString ready = dir.filePath(QStringLiteral("ready.json"));
    QStringList lines{"wait finishedLoading 30000", "wait idle 30000", "dialog-dismiss", "key menu", "wait idle",
                      "tap-item button3", "wait idle 30000"};
    if (openBrowser)
        lines << "tap-item newsTile_0" << "wait idle 30000" << "sleep 1000" << "key back" << "wait idle";
    // The dump creates the file this process waits for, and the sleep after it keeps the app alive
    // while its memory is read. Polling and settling take about 0.6 of those 4 seconds; a longer
    // reading needs a longer sleep.
    lines << "sleep 2000" << "dump " + ready << "sleep 4000" << "quit";
    QFile script(dir.filePath(QStringLiteral("script.txt")));
    script.open(QIODevice::WriteOnly);
    script.write(lines.join('\n').toUtf8());
    script.close();

    QProcess app;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"), QStringLiteral("1")); // root in a container
    app.setProcessEnvironment(env);
    app.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    app.start(QCoreApplication::applicationDirPath() + QStringLiteral("/brisquel"),
              {"--store-dir", dir.path(), "--now", "2015-04-08T10:00:00Z", "--script", script.fileName()});
    RunMemory memory;
    if (!app.waitForStarted())
        return memory;
    // waitForFinished serves as a pause of up to 100 ms that ends early if the app exits. The
    // state test stops the loop when the app ends without writing the file.
    while (!QFile::exists(ready) && app.state() == QProcess::Running)
        app.waitForFinished(100);
    QThread::msleep(500);
    const QString process = QString::number(app.processId());
    memory.appKb = bench::statusKb("VmRSS:", process);
    memory.peakKb = bench::statusKb("VmHWM:", process);
    QFile maps(QStringLiteral("/proc/%1/maps").arg(app.processId()));
    // A library that is loaded appears by file name in the process's memory map, so this tells
    // whether the engine came in at all.
    memory.engineMapped = maps.open(QIODevice::ReadOnly) && maps.readAll().contains("libQt6WebEngineCore");
    memory.treeKb = treeResidentKb(app.processId());
    // Lets the script's own quit end the app before the temporary directory, which holds its
    // store, is removed.
    app.waitForFinished(30000);
    return memory;
}

} // namespace

int main(int argc, char *argv[])
{
    if (helpAsked(argc, argv))
        return printUsage("Usage: bench-news\nPrints the median time to read a 100-item news feed and to lay out its "
                          "first page (30 runs), and the memory of an app run that opened and closed the in-app "
                          "browser against one that never opened it.");
    ensureRuntimeDir();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    QTextStream out(stdout);
    measurePage(out);
    // The app runs take many seconds and pass their error output straight through, so the finished
    // line is written out first.
    out.flush();
    const RunMemory never = runApp(false);
    const RunMemory opened = runApp(true);
    const auto mb = [](long kb) { return QString::number(kb / 1024.0, 'f', 1); };
    out << "news panel, browser never opened: resident " << mb(never.appKb) << " MB (with child processes "
        << mb(never.treeKb) << " MB), peak " << mb(never.peakKb) << " MB, web engine loaded: "
        << (never.engineMapped ? "yes" : "no") << '\n';
    out << "news panel, browser opened and closed: resident " << mb(opened.appKb) << " MB (with child processes "
        << mb(opened.treeKb) << " MB), peak " << mb(opened.peakKb) << " MB, web engine loaded: "
        << (opened.engineMapped ? "yes" : "no") << '\n';
    const auto ratio = [](long a, long b) { return QString::number(double(a) / b, 'f', 2); };
    // Both divisors must be above zero; a first run that did not start leaves them at 0 and the
    // ratio line is skipped.
    if (never.appKb > 0 && never.treeKb > 0)
        out << "opened and closed / never opened, resident: " << ratio(opened.appKb, never.appKb)
            << "x (with child processes " << ratio(opened.treeKb, never.treeKb) << "x)\n";
    return 0;
}
