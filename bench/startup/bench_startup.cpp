// Prints the median time from process start to "finishedLoading" of the app (warm caches, the
// stand-in server already running) and from process start to the first frame of a bare Qt
// Widgets window, measured alternately in one run, and the peak memory of both.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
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
    return {markedMs, usage.ru_maxrss};
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    const QString bin = QCoreApplication::applicationDirPath();
    const int runs = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 15;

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
    const QStringList appArgs{"--data-server", base, "--store-dir", dir.path(), "--script", script};
    runOnce(bin + "/brisquel", appArgs, kFinished); // fills the caches: every later run is a warm start

    std::vector<double> appMs, bareMs;
    long appPeak = 0, barePeak = 0;
    for (int i = 0; i < runs; ++i) {
        const Sample a = runOnce(bin + "/brisquel", appArgs, kFinished);
        const Sample b = runOnce(bin + "/bench-bare-window", {}, kFirstFrame);
        appMs.push_back(a.ms);
        bareMs.push_back(b.ms);
        appPeak = std::max(appPeak, a.peakKb);
        barePeak = std::max(barePeak, b.peakKb);
    }
    server.kill();
    server.waitForFinished();

    QTextStream out(stdout);
    const double app_ = median(appMs), bare = median(bareMs);
    out << "runs                           " << runs << "\n"
        << "app start to finishedLoading   " << QString::number(app_, 'f', 1) << " ms (median)\n"
        << "bare window start to 1st frame " << QString::number(bare, 'f', 1) << " ms (median)\n"
        << "time ratio                     " << QString::number(app_ / bare, 'f', 2) << " (target <= 2)\n"
        << "app peak memory                " << appPeak / 1024 << " MiB\n"
        << "bare window peak memory        " << barePeak / 1024 << " MiB\n"
        << "memory ratio                   " << QString::number(double(appPeak) / barePeak, 'f', 2)
        << " (target <= 2)\n";
    return 0;
}
