// Prints the median time from process start to "finishedLoading" of the app, warm (caches filled)
// and cold (a first start on an empty store), both with the stand-in server already running on
// this machine, against the time from process start to the first frame of a bare Qt Widgets
// window, all measured alternately in one run, and the peak memory of each. The targets are
// ratios to the bare window; a second ratio, to the same window drawing one line of text in the
// app's font, shows the app's own cost apart from the font's start-up. One more warm and one more
// cold start, untimed, count the store's commits and the disk syncs of a start.
//
//   bench-startup [runs]
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <vector>

extern char **environ;

namespace {

const QByteArray kFinished = "stage event finishedLoading";
const QByteArray kFirstFrame = "first frame";

struct Sample {
    double ms = 0;
    long peakKb = 0;
    QByteArray log;
};

/// Runs a program to its end: the time until it printed `marker` on its error output, and the
/// child's own peak resident memory.
Sample runOnce(const QString &program, const QStringList &args, const QByteArray &marker)
{
    std::vector<QByteArray> storage{program.toLocal8Bit()};
    for (const QString &a : args)
        storage.push_back(a.toLocal8Bit());
    std::vector<char *> argv;
    for (QByteArray &s : storage)
        argv.push_back(s.data());
    argv.push_back(nullptr);

    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 2);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);

    QElapsedTimer timer;
    timer.start();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeFds[1]);
    if (spawned != 0) {
        close(pipeFds[0]);
        return {};
    }
    // Read the child's log until the marker line shows; the rest is drained to let it end.
    double markedMs = 0;
    QByteArray log;
    char buffer[4096];
    ssize_t n = 0;
    while ((n = read(pipeFds[0], buffer, sizeof buffer)) > 0) {
        log.append(buffer, n);
        if (markedMs == 0 && log.contains(marker))
            markedMs = double(timer.nsecsElapsed()) / 1e6;
    }
    close(pipeFds[0]);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    return {markedMs, usage.ru_maxrss, log};
}

/// The number after `label` in a log, or -1 when the log has no such line.
int countIn(const QByteArray &log, const QByteArray &label)
{
    const qsizetype at = log.lastIndexOf(label + ' ');
    if (at < 0)
        return -1;
    const qsizetype from = at + label.size() + 1;
    return log.mid(from, log.indexOf('\n', from) - from).trimmed().toInt();
}

/// One start with the sync counter preloaded: "store commits N, disk syncs M".
QString writesOfOneStart(const QString &program, const QStringList &args, const QString &counter)
{
    qputenv("LD_PRELOAD", counter.toLocal8Bit());
    const Sample sample = runOnce(program, args, kFinished);
    qunsetenv("LD_PRELOAD");
    return QStringLiteral("store commits %1, disk syncs %2")
            .arg(countIn(sample.log, "store commits"))
            .arg(countIn(sample.log, "disk syncs"));
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

} // namespace

/// One program's samples over the runs.
struct Series {
    std::vector<double> ms;
    long peakKb = 0;
    void add(const Sample &s)
    {
        ms.push_back(s.ms);
        peakKb = std::max(peakKb, s.peakKb);
    }
    double medianMs() const { return median(ms); }
};

QString ratio(double value, double reference)
{
    return reference > 0 ? QString::number(value / reference, 'f', 2) : QStringLiteral("-");
}

int main(int argc, char *argv[])
{
    if (argc > 1 && (qstrcmp(argv[1], "--help") == 0 || qstrcmp(argv[1], "-h") == 0)) {
        std::printf("Usage: bench-startup [runs]\nTimes the app's warm and cold start against a bare "
                    "window (default 15 runs each) and prints the ratios with their targets.\n");
        return 0;
    }
    QCoreApplication app(argc, argv);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    const QString bin = QCoreApplication::applicationDirPath();
    const int runs = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 15;

    QProcess server;
    server.start(bin + "/brisquel-dataserver", {"--port", "0"});
    server.waitForReadyRead(10000);
    const QString base = QString::fromUtf8(server.readLine()).trimmed().mid(13);

    QTemporaryDir dir;
    const QString script = dir.filePath("script");
    QFile f(script);
    f.open(QIODevice::WriteOnly);
    f.write("wait finishedLoading 30000\nquit\n");
    f.close();
    // Verbose: the event log marks the moment of finishedLoading.
    const auto appArgs = [&](const QString &store) {
        return QStringList{"--data-server", base, "--store-dir", store, "--script", script, "--verbose"};
    };
    const QString warmStore = dir.filePath("warm");
    runOnce(bin + "/brisquel", appArgs(warmStore), kFinished); // fills the caches for the warm runs

    Series warm, cold, bare, text;
    for (int i = 0; i < runs; ++i) {
        warm.add(runOnce(bin + "/brisquel", appArgs(warmStore), kFinished));
        bare.add(runOnce(bin + "/bench-bare-window", {}, kFirstFrame));
        cold.add(runOnce(bin + "/brisquel", appArgs(dir.filePath(QStringLiteral("cold-%1").arg(i))), kFinished));
        text.add(runOnce(bin + "/bench-text-window", {}, kFirstFrame));
    }
    const QString counter = bin + "/bench-sync-counter.so";
    const QString warmWrites = writesOfOneStart(bin + "/brisquel", appArgs(warmStore), counter);
    const QString coldWrites = writesOfOneStart(bin + "/brisquel", appArgs(dir.filePath("cold-counted")), counter);
    server.kill();
    server.waitForFinished();

    QTextStream out(stdout);
    const double b = bare.medianMs(), t = text.medianMs();
    const auto row = [&](const char *name, const Series &series, const char *target) {
        out << QString::fromLatin1(name).leftJustified(28) << QString::number(series.medianMs(), 'f', 1).rightJustified(7)
            << " ms  " << QString::number(series.peakKb / 1024).rightJustified(4) << " MiB";
        if (target) {
            out << "   time x" << ratio(series.medianMs(), b) << " (target <= " << target << ")"
                << "   x" << ratio(series.medianMs(), t) << " of the text window"
                << "   memory x" << ratio(double(series.peakKb), double(bare.peakKb)) << " (target <= 2)";
        }
        out << "\n";
    };
    out << "runs " << runs << "; medians from process start; ratios to the bare window\n";
    row("bare window, 1st frame", bare, nullptr);
    row("text window, 1st frame", text, nullptr);
    row("app warm, finishedLoading", warm, "3");
    row("app cold, finishedLoading", cold, "3.5");
    out << "app warm, one start: " << warmWrites << " (target: commits <= 1)\n";
    out << "app cold, one start: " << coldWrites << "\n";
    return 0;
}
