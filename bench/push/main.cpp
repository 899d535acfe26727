// Median time from the scheduler's send of a push message to the notification being shown,
// over loopback: the stand-in's push service, the push channel, brisquel-pushd and a
// notification service on a private session bus (played here); and, for comparison, the push
// client inside the app.
//
//   brisquel-bench-push [messages]
#include "DataServer.h"
#include "platform/InProcessPushClient.h"
#include "platform/ResidentPushClient.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <functional>

using namespace brisquel;

namespace {

// Times push messages over two paths, one after the other, against a data server in this process.
// The first ends in InProcessPushClient; the second goes through a brisquel-pushd child process
// and a private D-Bus daemon to the NotificationService here. Both follow the same order:
// configure the client, register it, wait for the registration, then let timeMessages deliver one
// message at a time. Each wait goes through waitFor, which keeps the event loop turning so that
// signals and D-Bus calls can arrive.
const QString kAppId = QStringLiteral("com.brisquel.app");

// The desktop's notification service: notes the moment each notification arrives.
class NotificationService : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    // Must be set before the object is registered on the bus, since Notify calls it without a
    // check.
    std::function<void()> onShown;
public slots:
    // Qt derives the D-Bus signature from these parameter types, so they must stay as notification
    // callers send them, even though none is used.
    uint Notify(const QString &, uint, const QString &, const QString &, const QString &, const QStringList &,
                const QVariantMap &, int)
    {
        onShown();
        return 1;
    }
};

// Sorts its own copy. An empty list, from a path where not even the first message was shown, gives
// 0 beside a count of 0 messages.
double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values[values.size() / 2];
}

// Sends `count` messages one after the other, each when the one before was shown.
QList<double> timeMessages(dataserver::PushService &push, const QString &registration, int count,
                           const std::function<bool(int)> &waitShown)
{
    QList<double> ms;
    for (int i = 0; i < count; ++i) {
        QElapsedTimer timer;
        timer.start();
        // The running number makes each payload different from the one before.
        push.deliver(registration, QStringLiteral("%1|0|TT Assen|Race starts in 15 minutes|4|reminder||").arg(i));
        // The wait is for a running total, so message 0 waits for 1 shown and message 4 for 5;
        // this needs a counter that starts at 0 for each path. A timeout ends the series, and the
        // shorter list shows in the printed message count.
        if (!waitShown(i + 1))
            break;
        ms << double(timer.nsecsElapsed()) / 1e6;
    }
    return ms;
}

bool waitFor(const std::function<bool()> &done, int timeoutMs = 10000)
{
    QElapsedTimer timer;
    timer.start();
    // The condition is tested before any event is processed, so one that already holds returns at
    // once. It is tested again after the loop, so something that arrives in the last batch still
    // counts.
    while (!done() && timer.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    return done();
}

PushClientSettings settingsFor(const QString &sender)
{
    PushClientSettings settings;
    settings.sender = sender;
    return settings;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Median time from a push message's send to its notification."));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("messages"), QStringLiteral("How many messages (default 100)."));
    parser.process(app);
    // A number below 1, or text that is not a number, becomes 1 message.
    const int count = parser.positionalArguments().isEmpty() ? 100
                                                             : std::max(1, parser.positionalArguments().first().toInt());
    QTextStream out(stdout);
    const QString sender = QStringLiteral("123456789012");

    dataserver::ServerOptions options;
    options.dataDir = QStringLiteral(BRISQUEL_DATASERVER_DATA_DIR);
    dataserver::DataServer server(options);
    QString error;
    if (!server.start(&error)) {
        out << "stand-in not started: " << error << '\n';
        return 1;
    }
    const QUrl base(QString::fromUtf8(server.baseAddress()));

    // Inside the app: channel to signal.
    QTemporaryDir appDir;
    // The client's directory is new and temporary, so no registration from an earlier run is found
    // there.
    InProcessPushClient inApp(kAppId, appDir.path());
    inApp.configure(settingsFor(sender));
    inApp.setServiceBase(base);
    bool registered = false;
    // Connected before registerDevice is called, so the signal cannot be missed however soon it
    // comes.
    QObject::connect(&inApp, &PushClient::registered, [&] { registered = true; });
    inApp.registerDevice();
    if (!waitFor([&] { return registered; })) {
        out << "no registration\n";
        return 1;
    }
    const QList<double> inAppMs = timeMessages(server.notifyServices().push(), inApp.registrationId(), count,
                                               [&](int n) { return waitFor([&] { return inApp.shownNotifications().size() >= n; }); });
    out << "push message to notification, client in the app: median " << median(inAppMs) << " ms over "
        << inAppMs.size() << " messages\n";

    // The desktop: brisquel-pushd and a notification service on a private session bus.
    QProcess bus;
    // Without forking, the daemon stays this process's own child and can be stopped at the end.
    // The address it prints is the line read below.
    bus.start(QStringLiteral("dbus-daemon"), {"--session", "--nofork", "--print-address"});
    if (!bus.waitForStarted(5000) || !bus.waitForReadyRead(5000)) {
        out << "no dbus-daemon: the desktop path is not measured\n";
        // Success, because the figure for the client in the app has already been printed.
        return 0;
    }
    const QString address = QString::fromUtf8(bus.readLine()).trimmed();
    QDBusConnection connection = QDBusConnection::connectToBus(address, QStringLiteral("bench"));
    int shown = 0;
    NotificationService service;
    service.onShown = [&] { ++shown; };
    connection.registerService(QStringLiteral("org.freedesktop.Notifications"));
    connection.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &service, QDBusConnection::ExportAllSlots);

    QTemporaryDir state;
    // The process id in the name keeps two benchmarks running at once from sharing a socket.
    const QString socket = QStringLiteral("brisquel-bench-push-%1").arg(QCoreApplication::applicationPid());
    QProcess pushd;
    // Joins both output streams, so the start message is found whichever one it is written to.
    pushd.setProcessChannelMode(QProcess::MergedChannels);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Points the daemon at the private bus, so its notifications reach the service above and not
    // the user's desktop.
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address);
    pushd.setProcessEnvironment(env);
    pushd.start(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("brisquel-pushd")),
                {QStringLiteral("--state-dir"), state.path(), QStringLiteral("--socket"), socket});
    pushd.waitForStarted(5000);
    QByteArray said;
    // The output is collected in one buffer because the message may arrive in pieces. The wait
    // also ends when the process dies, which is why the state is tested again afterwards.
    if (!waitFor([&] { return (said += pushd.readAll()).contains("listening on") || pushd.state() != QProcess::Running; })
        || pushd.state() != QProcess::Running) {
        out << "brisquel-pushd did not start\n";
        return 1;
    }
    ResidentPushClient desktop(kAppId, socket, pushd.program());
    desktop.configure(settingsFor(sender));
    desktop.setServiceBase(base);
    bool desktopRegistered = false;
    QObject::connect(&desktop, &PushClient::registered, [&] { desktopRegistered = true; });
    desktop.registerDevice();
    if (!waitFor([&] { return desktopRegistered; })) {
        out << "brisquel-pushd did not register\n";
        return 1;
    }
    const QList<double> desktopMs = timeMessages(server.notifyServices().push(), desktop.registrationId(), count,
                                                 [&](int n) { return waitFor([&] { return shown >= n; }); });
    out << "push message to desktop notification, through brisquel-pushd and D-Bus: median " << median(desktopMs)
        << " ms over " << desktopMs.size() << " messages\n";
    // The daemon is stopped before the bus it is connected to, and each is waited for so that no
    // QProcess is destroyed while its program still runs.
    pushd.kill();
    pushd.waitForFinished(5000);
    bus.kill();
    bus.waitForFinished(5000);
    return 0;
}

#include "main.moc"
