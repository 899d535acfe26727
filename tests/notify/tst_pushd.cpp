/*
 * Runs brisquel-pushd as a child process and checks what its clients, its state folder and the
 * desktop get to see. A message goes from Server::send() through a data server to the daemon,
 * which records or shows it and tells the ResidentPushClient. Tests that start the daemon give it
 * a fresh state folder and a unique socket, and wait for listening() before they connect. Those
 * folders are declared before the Pushd that uses them, so the process has ended when they are
 * removed. The line reader and the registration channel are also tested directly, without the
 * daemon.
 */
#include "DataServer.h"
#include "../e2e/TemporaryHome.h"
#include "platform/PushChannel.h"
#include "platform/PushdProtocol.h"
#include "platform/ResidentPushClient.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalSocket>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace brisquel;

namespace {

const QString appId = QStringLiteral("com.brisquel.app");
const QString senderId = QStringLiteral("123456789012");

// BRISQUEL_BINARY_DIR has to be set for the run; without it the path would be /bin/brisquel-pushd.
QString pushdProgram()
{
    return qEnvironmentVariable("BRISQUEL_BINARY_DIR") + QStringLiteral("/bin/brisquel-pushd");
}

// The desktop's notification service, played on a private session bus: it keeps what it was
// asked to show and can click a notification.
class FakeNotifications : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    struct Shown {
        QString appIcon, summary, body;
        QStringList actions;
        QVariantMap hints;
    };
    QList<Shown> shown;

public slots:
    // The parameter types make up the D-Bus signature, so they must stay those of the desktop's
    // Notify call even where a value is ignored. Ids start at 41 (one entry plus 40), and the
    // click test relies on that number.
    uint Notify(const QString &, uint, const QString &appIcon, const QString &summary, const QString &body,
                const QStringList &actions, const QVariantMap &hints, int)
    {
        shown.append({appIcon, summary, body, actions, hints});
        return uint(shown.size() + 40);
    }
};

// A private session bus for one test.
class SessionBus
{
public:
    SessionBus()
    {
        // --print-address makes the daemon write its address as a line on standard output, and
        // --nofork keeps it the very process that the destructor kills. If it doesn't start or
        // stays silent, the address remains empty and the caller has to check for that.
        m_daemon.start(QStringLiteral("dbus-daemon"), {"--session", "--nofork", "--print-address"});
        if (m_daemon.waitForStarted(5000) && m_daemon.waitForReadyRead(5000))
            m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
    }
    ~SessionBus()
    {
        m_daemon.kill();
        m_daemon.waitForFinished(5000);
    }
    QString address() const { return m_address; }

private:
    QProcess m_daemon;
    QString m_address;
};

// One brisquel-pushd of a test, with its own state folder and socket.
class Pushd
{
public:
    // The environment is a copy of the test's own with the bus address replaced, so what
    // initTestCase() has set reaches the daemon too. An empty app leaves out --app.
    Pushd(const QString &stateDir, const QString &socket, const QString &busAddress, const QString &app = QString())
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), busAddress);
        env.remove(QStringLiteral("DISPLAY")); // no bus started on demand
        m_process.setProcessEnvironment(env);
        QStringList args{QStringLiteral("--state-dir"), stateDir, QStringLiteral("--socket"), socket};
        if (!app.isEmpty())
            args << QStringLiteral("--app") << app;
        // With both streams merged, the texts the tests look for are found whichever stream they
        // are written to.
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.start(pushdProgram(), args);
    }
    // Waiting after the kill makes sure the process no longer uses its socket or state folder when
    // the test goes on.
    ~Pushd()
    {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
    // Waits for the line that says it listens.
    bool listening()
    {
        // The text may arrive split, so the output is collected and searched as a whole. The wait
        // ends when the process exits or is silent for 10 seconds. What is read here is gone from
        // process(), so a later readAll() there doesn't return it.
        while (!m_output.contains("listening on") && m_process.waitForReadyRead(10000))
            m_output += m_process.readAll();
        return m_output.contains("listening on");
    }
    QProcess &process() { return m_process; }

private:
    QProcess m_process;
    QByteArray m_output;
};

struct Server {
    std::unique_ptr<dataserver::DataServer> server;
    QNetworkAccessManager network;

    Server()
    {
        dataserver::ServerOptions options;
        options.dataDir = qEnvironmentVariable("BRISQUEL_SOURCE_DIR") + QStringLiteral("/dataserver/data");
        server = std::make_unique<dataserver::DataServer>(options);
        QString error;
        server->start(&error);
    }
    QUrl base() const { return QUrl(QString::fromUtf8(server->baseAddress())); }
    // Returns once the request has finished or 10 seconds have passed. The wait runs the event
    // loop, so the pushed message may reach a client before this returns.
    void send(const QString &registration, const QString &message)
    {
        // The message holds bars and spaces and must be percent-encoded. The three values go into
        // one arg() call because that replaces them in a single pass; chained calls could take a
        // %20 or %7C in the encoded message for a place marker.
        QNetworkReply *reply = network.get(QNetworkRequest(base().resolved(
                QUrl(QStringLiteral("push/send?sender=%1&r=%2&m=%3")
                             .arg(senderId, registration, QString::fromUtf8(QUrl::toPercentEncoding(message)))))));
        // The spy is still in time here, since the reply finishes from the event loop and not
        // inside get().
        QSignalSpy finished(reply, &QNetworkReply::finished);
        finished.wait(10000);
        reply->deleteLater();
    }
};

PushClientSettings clientSettings()
{
    PushClientSettings settings;
    settings.sender = senderId;
    settings.notificationIcons = {"gcm/umbrella.png", "gcm/Calendar.png", "gcm/cloud.png",
                                  "gcm/finish.png", "gcm/startLight.png", "gcm/stopwatch.png"};
    // Gives the icons for 0 to 9 in order, with "!" after them as the eleventh.
    for (int i = 0; i <= 9; ++i)
        settings.countIcons << QStringLiteral("gcm/%1.png").arg(i);
    settings.countIcons << "gcm/!.png";
    return settings;
}

// The process id keeps parallel runs apart, and the random number keeps the tests within one run
// apart.
QString uniqueSocket()
{
    return QStringLiteral("brisquel-pushd-test-%1-%2").arg(QCoreApplication::applicationPid()).arg(QRandomGenerator::global()->generate());
}

// The app's side: reaches the client, sets it up and registers.
QString registerThrough(ResidentPushClient &client, const QUrl &server)
{
    // The spy comes before the calls so that an early answer isn't missed. The result is an empty
    // string if no registration arrives within 10 seconds, which callers check.
    QSignalSpy registered(&client, &PushClient::registered);
    client.configure(clientSettings());
    client.setServiceBase(server);
    client.installIcons();
    client.registerDevice();
    return registered.wait(10000) ? client.registrationId() : QString();
}

} // namespace

// The desktop push client: one per user, notifications over D-Bus or recorded, the app
// started from a click.
class PushdTest : public QObject
{
    Q_OBJECT

private slots:
    // A client that an app starts (when it cannot reach the test's) keeps to the test's home.
    void initTestCase()
    {
        // Entries have the form NAME=value. Only the first "=" separates, so a value may contain
        // more of them. This has to happen before the first Pushd is built, because that copies
        // the environment.
        for (const QString &entry : m_home.environment())
            qputenv(qPrintable(entry.section('=', 0, 0)), entry.section('=', 1).toLocal8Bit());
    }

    void cleanupTestCase() { QVERIFY(m_home.endProcesses()); }

    void defaultSocketIsInTheRuntimeFolder()
    {
        // The expected path lies in the test's home, so this depends on the environment set by
        // initTestCase().
        QCOMPARE(pushd::defaultSocketName(), QDir(m_home.path()).filePath(QStringLiteral("run/brisquel-pushd")));
    }

    void runsOncePerUser()
    {
        QTemporaryDir state, otherState;
        const QString socket = uniqueSocket();
        // Nothing listens at this bus address, so the daemon runs without a session bus.
        Pushd first(state.path(), socket, QStringLiteral("unix:path=/nonexistent"));
        QVERIFY(first.listening());
        // The user's socket decides, whatever state folder the second one is given.
        Pushd second(otherState.path(), socket, QStringLiteral("unix:path=/nonexistent"));
        QVERIFY(second.process().waitForFinished(10000));
        // Finding another one running is an ordinary end, not an error: the exit code is 0.
        QCOMPARE(second.process().exitCode(), 0);
        // listening() isn't called on the second one, so its whole output is still here to be
        // read.
        QVERIFY(second.process().readAll().contains("already running"));
        QCOMPARE(first.process().state(), QProcess::Running);
    }

    void withoutSessionBusNotificationsAreRecorded()
    {
        Server server;
        QTemporaryDir state;
        const QString socket = uniqueSocket();
        Pushd pushd(state.path(), socket, QStringLiteral("unix:path=/nonexistent"));
        QVERIFY(pushd.listening());
        ResidentPushClient client(appId, socket, pushdProgram());
        const QString id = registerThrough(client, server.base());
        QVERIFY(id.startsWith(QLatin1String("APA91")));

        QSignalSpy messages(&client, &PushClient::message);
        server.send(id, QStringLiteral("3|1|TT Assen|Race starts in 15 minutes|4|reminder||"));
        // The message may already have come while send() was waiting. A wait() alone would then
        // look for a second one and time out.
        QVERIFY(!messages.isEmpty() || messages.wait(10000));
        QCOMPARE(client.shownNotifications().size(), 1);
        QCOMPARE(client.shownNotifications().first().displayed, false);
        QCOMPARE(client.shownNotifications().first().icon, QStringLiteral("gcm/startLight.png"));

        QFile record(QDir(state.path()).filePath(QStringLiteral("notifications.jsonl")));
        QVERIFY(record.open(QIODevice::ReadOnly));
        // The record holds one JSON object per line, and the first line belongs to the only
        // message sent.
        const QJsonObject line = QJsonDocument::fromJson(record.readLine()).object();
        QCOMPARE(line.value("message").toString(), QStringLiteral("3|1|TT Assen|Race starts in 15 minutes|4|reminder||"));
        // The default of true makes a missing "shown" field fail as well.
        QCOMPARE(line.value("shown").toBool(true), false);
        // installIcons() has put the icon into the daemon's state folder under the same relative
        // name.
        QVERIFY(QFile::exists(QDir(state.path()).filePath(QStringLiteral("gcm/startLight.png"))));
        QCOMPARE(pushd.process().state(), QProcess::Running);
    }

    void notificationClickStartsTheApp()
    {
        SessionBus bus;
        if (bus.address().isEmpty())
            QSKIP("dbus-daemon did not start a session bus");
        QDBusConnection connection = QDBusConnection::connectToBus(bus.address(), QStringLiteral("fake-notifications"));
        QVERIFY(connection.isConnected());
        FakeNotifications notifications;
        QVERIFY(connection.registerService(QStringLiteral("org.freedesktop.Notifications")));
        // Exporting the slots makes Notify callable, under the interface name given by
        // Q_CLASSINFO. The name and path registered here are the ones a desktop's notification
        // service uses.
        QVERIFY(connection.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &notifications,
                                          QDBusConnection::ExportAllSlots));

        // The "app" writes the arguments it was started with.
        QTemporaryDir dir;
        const QString started = dir.filePath(QStringLiteral("started.txt"));
        const QString app = dir.filePath(QStringLiteral("app.sh"));
        QFile script(app);
        QVERIFY(script.open(QIODevice::WriteOnly));
        // printf repeats its format for each argument, so every argument gets a line of its own
        // and one with spaces stays whole.
        script.write(QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$@\" > '%1'\n").arg(started).toUtf8());
        // Closing writes out the buffered text before the script can be started. The permissions
        // then add the execute bit, which a newly created file lacks.
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

        Server server;
        const QString socket = uniqueSocket();
        // The state folder doesn't exist yet, so the daemon has to create it.
        Pushd pushd(dir.filePath(QStringLiteral("state")), socket, bus.address(), app);
        QVERIFY(pushd.listening());
        // The app that registers passes its options on, for the app a click starts.
        const QStringList options{"--data-server=" + server.base().toString(), "--store-dir=" + dir.filePath("store"),
                                  "--verbose"};
        ResidentPushClient client(appId, socket, pushdProgram(), options);
        const QString id = registerThrough(client, server.base());
        QVERIFY(!id.isEmpty());

        const QString message = QStringLiteral("5|0|TT Assen|Results of Race are in|3|results||");
        server.send(id, message);
        // The call to Notify arrives through this process's event loop, so the test has to poll
        // and not just compare.
        QTRY_COMPARE_WITH_TIMEOUT(notifications.shown.size(), 1, 10000);
        const FakeNotifications::Shown shown = notifications.shown.first();
        QCOMPARE(shown.summary, QStringLiteral("TT Assen"));
        QCOMPARE(shown.body, QStringLiteral("Results of Race are in"));
        QVERIFY(shown.actions.contains(QStringLiteral("default")));
        QVERIFY(shown.hints.value(QStringLiteral("image-path")).toString().endsWith(QLatin1String("gcm/finish.png")));
        QVERIFY(QFile::exists(QUrl(shown.appIcon).toLocalFile()));
        // The client hears about the notification over its socket, separately from the bus call,
        // and so gets a wait of its own.
        QTRY_COMPARE_WITH_TIMEOUT(client.shownNotifications().size(), 1, 5000);
        QCOMPARE(client.shownNotifications().first().displayed, true);

        // A click on a notification of someone else starts nothing; on ours, the app.
        for (uint notificationId : {uint(99), uint(41)}) {
            QDBusMessage click = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/Notifications"),
                                                            QStringLiteral("org.freedesktop.Notifications"),
                                                            QStringLiteral("ActionInvoked"));
            click << notificationId << QStringLiteral("default");
            QVERIFY(connection.send(click));
            if (notificationId == 99) {
                QTest::qWait(500);
                QVERIFY(!QFile::exists(started));
            }
        }
        // The shell creates the file on redirection before printf has written to it, so existence
        // alone would be too early.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(started) && QFile(started).size() > 0, 10000);
        QFile arguments(started);
        QVERIFY(arguments.open(QIODevice::ReadOnly));
        // The order counts: the options of the registering app, then --launch-info, then the
        // message unchanged as a single argument.
        QCOMPARE(QString::fromUtf8(arguments.readAll()), options.join('\n') + QStringLiteral("\n--launch-info\n") + message + "\n");
        // Kept for the clicks after a restart of the client.
        QFile kept(dir.filePath(QStringLiteral("state/app-options.json")));
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(QJsonDocument::fromJson(kept.readAll()).array().toVariantList(), QVariant(options).toList());
    }

    void lineReaderHandsOnOnlyLinesWithinTheLimit_data()
    {
        QTest::addColumn<QStringList>("pieces");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<bool>("withinBounds");
        // The limit is 8 bytes, the line feed included.
        QTest::newRow("lines across pieces") << QStringList{"ab", "c\nd", "e\nf"} << QStringList{"abc\n", "de\n"} << true;
        // Seven characters and the line feed make exactly 8 bytes, which is still allowed.
        QTest::newRow("a line of the limit") << QStringList{"1234567\n"} << QStringList{"1234567\n"} << true;
        // Eight characters and the line feed make 9. The good line in the next piece isn't handed
        // on either, since nothing after an overlong line counts.
        QTest::newRow("one byte more") << QStringList{"12345678\n", "ok\n"} << QStringList{} << false;
        QTest::newRow("the lines before it count") << QStringList{"ok\n12345678", "\nok\n"} << QStringList{"ok\n"} << false;
        // Eight bytes without a line feed can only become a line of 9 or more, so the reader
        // refuses without waiting for the end.
        QTest::newRow("too long before its line feed") << QStringList{"1234", "5678"} << QStringList{} << false;
        // Seven bytes could still end within the limit, so this is neither a line nor a failure.
        QTest::newRow("short, still open") << QStringList{"1234567"} << QStringList{} << true;
    }

    void lineReaderHandsOnOnlyLinesWithinTheLimit()
    {
        QFETCH(QStringList, pieces);
        QFETCH(QStringList, lines);
        QFETCH(bool, withinBounds);
        pushd::LineReader reader(8);
        QList<QByteArray> read;
        bool fed = true;
        // feed() stands left of the && so that pieces after a refusal are still fed, and one
        // refusal keeps the result false. This shows that the reader stays closed once it has
        // refused.
        for (const QString &piece : pieces)
            fed = reader.feed(piece.toUtf8(), &read) && fed;
        QStringList got;
        for (const QByteArray &line : read)
            got << QString::fromUtf8(line);
        QCOMPARE(got, lines);
        QCOMPARE(fed, withinBounds);
    }

    // Nothing of a line beyond the limit is acted on, nor anything after it: the icons the
    // command would install never appear. Garbage before it changes nothing either.
    void overlongLineEndsTheConnection_data()
    {
        QTest::addColumn<QByteArray>("sent");
        const QByteArray command = "{\"cmd\":\"install-icons\"}\n";
        QTest::newRow("a command after it") << QByteArray(pushd::kMaxLineBytes + 10, 'x') + "\n" + command;
        QTest::newRow("a command beyond the limit") << QByteArray(pushd::kMaxLineBytes + 1, 'x') + command;
        // Leading spaces are valid in JSON, so the command would parse if it were read. Only its
        // length rules it out.
        QTest::newRow("a command at the limit") << QByteArray(pushd::kMaxLineBytes - 1, ' ') + command;
        QTest::newRow("garbage first") << QByteArray("not json\n{\"cmd\":\"configure\",\"server\":\"file:///etc/\"}\n")
                                                  + QByteArray(pushd::kMaxLineBytes + 10, 'x');
    }

    void overlongLineEndsTheConnection()
    {
        QFETCH(QByteArray, sent);
        QTemporaryDir state;
        const QString socket = uniqueSocket();
        Pushd pushd(state.path(), socket, QStringLiteral("unix:path=/nonexistent"));
        QVERIFY(pushd.listening());
        QLocalSocket peer;
        peer.connectToServer(socket);
        QVERIFY(peer.waitForConnected(5000));
        peer.write(sent);
        // The daemon has to end this connection, since the test never closes it.
        QVERIFY(peer.waitForDisconnected(5000));
        // A well-formed command of another app still runs.
        QLocalSocket other;
        other.connectToServer(socket);
        QVERIFY(other.waitForConnected(5000));
        other.write("{\"cmd\":\"check\"}\n");
        QVERIFY(other.waitForReadyRead(5000));
        // Installed icons would lie in this folder. It is checked after the other connection got
        // its answer, so the daemon has had a turn to act in between.
        QVERIFY(!QDir(state.filePath(QStringLiteral("gcm"))).exists());
        QCOMPARE(pushd.process().state(), QProcess::Running);
    }

    // A registration asked for again while the first is on its way (the client's set-up, then
    // the app's request) replaces it without a failure.
    void replacedRegistrationIsNoFailure()
    {
        Server server;
        PushChannel channel;
        QSignalSpy registered(&channel, &PushChannel::registered);
        QSignalSpy failed(&channel, &PushChannel::registrationFailed);
        // Both calls are made without returning to the event loop, so the first can't have been
        // answered when the second replaces it.
        channel.registerDevice(server.base(), appId, senderId);
        channel.registerDevice(server.base(), appId, senderId);
        QVERIFY(registered.wait(10000));
        // Leaves time for a late second answer or a failure of the replaced request, which the
        // counts below would show.
        QTest::qWait(200);
        QCOMPARE(registered.size(), 1);
        QCOMPARE(failed.size(), 0);
    }

private:
    // A member, so the folder exists before initTestCase() reads its environment and stays until
    // the last test is over.
    TemporaryHome m_home;
};

QTEST_GUILESS_MAIN(PushdTest)
#include "tst_pushd.moc"
