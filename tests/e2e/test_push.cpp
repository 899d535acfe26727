// Push notifications end to end: registration at the first start, the preferences' round trip
// with the notification service, a scheduled reminder that arrives, and the start from a
// notification.
#include "E2eRun.h"

#include <QJsonArray>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTest>

namespace {

// Forty seconds before the reminder of Qatar's evening race (21:00 at the track, 18:00 UTC): time
// for a first start to register on a slow machine before the service sends it.
const QString kBeforeReminder = QStringLiteral("2015-03-29T17:44:20Z");

// Whatever is in more goes last. The offline test uses this to add a second --now, 17:50:00,
// behind the default 17:44:20.
QStringList appArgs(const QUrl &server, const QString &storeDir, const QStringList &more = {})
{
    return QStringList{QStringLiteral("--data-server"), server.toString(), QStringLiteral("--store-dir"), storeDir,
                       QStringLiteral("--now"), kBeforeReminder}
            + more;
}

// Must equal the app's toast word for word, since the tests count exact matches. If the wording
// drifts, only the test that expects a count of 1 will notice; those that expect 0 still pass.
const QString kUploadFailed = QStringLiteral("Your notification choices will be sent when the app is online again.");

// From a loaded home screen to the settings screen, on a screen tall enough for every row.
const QStringList kOpenSettings{QStringLiteral("wait finishedLoading 30000"), QStringLiteral("wait idle 30000"),
                                QStringLiteral("dialog-dismiss"), QStringLiteral("key menu"), QStringLiteral("wait idle"),
                                QStringLiteral("tap-item button10"), QStringLiteral("wait idle")};
const QStringList kTallScreen{QStringLiteral("--screen"), QStringLiteral("480x1400")};
// Serves both as the opening wait of a plain run and after the settings close, where the app is
// expected to finish loading once more.
const QStringList kApplied{QStringLiteral("wait finishedLoading 30000"), QStringLiteral("wait idle 30000")};

// What the notification service holds for a registration.
QByteArray serviceCopy(const QUrl &server, const QString &registration)
{
    // The request goes to the same server the app talks to and lands in its log under "/notify/".
    // Tests therefore read loggedTargets() before calling this, or their counts and their idea of
    // the last request would be off.
    QNetworkAccessManager network;
    QNetworkReply *reply = network.get(QNetworkRequest(server.resolved(
            QUrl(QStringLiteral("notify/checkMsgSetting.php?i=com.brisquel.app&r=") + registration))));
    QSignalSpy finished(reply, &QNetworkReply::finished);
    // Spins the event loop until the reply finishes or ten seconds pass. After a timeout the bytes
    // returned are whatever has arrived, so the caller's comparison fails rather than hangs.
    finished.wait(10000);
    reply->deleteLater();
    return reply->readAll();
}

bool hasHit(const QJsonObject &dump, const QJsonObject &hit)
{
    for (const QJsonValue &v : dump.value(QStringLiteral("analytics")).toArray()) {
        // The whole object is compared: a recorded hit with one key more or one less does not
        // count as a match.
        if (v.toObject() == hit)
            return true;
    }
    return false;
}

} // namespace

// Each test starts its own server and gives the app a fresh store, so no registration leaks from
// one test into another. Within a test, several runs may share a store on purpose, to show what
// survives a restart.
class PushTest : public QObject {
    Q_OBJECT
private slots:
    void firstStartRegistersThenReminderArrives();
    void offlineChoiceReachesTheServiceWhenOnline();
    void uploadOnItsWayWhenTheSettingsClose();
    void startFromNotification_data();
    void startFromNotification();
};

void PushTest::firstStartRegistersThenReminderArrives()
{
    DataServer server({QStringLiteral("--now"), kBeforeReminder, QStringLiteral("--season-shift"), QStringLiteral("none")});
    QVERIFY(server.isRunning());
    QTemporaryDir store;
    // The reminder is due 40 seconds after the pinned start, so a 90-second wait leaves about 50
    // seconds to spare for a slow start.
    const AppRun first = runApp({QStringLiteral("wait finishedLoading 30000"), QStringLiteral("wait idle 30000"),
                                 QStringLiteral("wait notification 90000"), QStringLiteral("dump DUMP"), QStringLiteral("quit")},
                                appArgs(server.base(), store.path()));
    QVERIFY2(first.exitCode == 0, qPrintable(first.errorOutput));

    const QString id = first.dump["store"]["notificationID"]["value"].toString();
    QVERIFY2(id.startsWith(QLatin1String("APA91")), qPrintable(first.errorOutput));
    const QStringList targets = server.loggedTargets();
    QCOMPARE(startingWith(targets, "/push/register").size(), 1);
    // Comparing the full list checks the count and the text together: one upload, carrying the
    // defaults. Parameter 1 is GPRemind and 6 is ignoreFP, as the offline test shows, where
    // toggling those two rows flips exactly these values.
    QCOMPARE(startingWith(targets, "/notify/a.php"),
             QStringList{"/notify/a.php?a=s&i=com.brisquel.app&r=" + id
                         + "&1=true&2=true&3=true&4=false&5=false&6=false&l=en"});
    QCOMPARE(startingWith(targets, "/notify/checkMsgSetting.php"),
             QStringList{"/notify/checkMsgSetting.php?i=com.brisquel.app&r=" + id});
    // The service's copy replaced the defaults: numbers now.
    QCOMPARE(first.dump["store"]["GPRemind"]["kind"].toString(), QStringLiteral("number"));
    // The upload sent false for ignoreFP, and the service's copy brings it back as 0.
    QCOMPARE(first.dump["store"]["ignoreFP"]["value"].toDouble(), 0.0);

    // The race reminder went out at 17:45 and was shown (recorded: nothing is shown under a script).
    const QJsonArray notifications = first.dump["notifications"].toArray();
    QCOMPARE(notifications.size(), 1);
    const QJsonObject reminder = notifications.first().toObject();
    QCOMPARE(reminder["title"].toString(), QStringLiteral("Grand Prix of Qatar"));
    QCOMPARE(reminder["message"].toString(), QStringLiteral("Race starts in 15 minutes"));
    QCOMPARE(reminder["info"].toString(), QStringLiteral("reminder"));
    QCOMPARE(reminder["icon"].toString(), QStringLiteral("gcm/startLight.png"));
    QCOMPARE(reminder["displayed"].toBool(), false);

    // A second start asks for no registration; its client finds its channel again by its id.
    const AppRun second = runApp({QStringLiteral("wait finishedLoading 30000"), QStringLiteral("wait idle 30000"),
                                  QStringLiteral("dump DUMP"), QStringLiteral("quit")},
                                 appArgs(server.base(), store.path()));
    QVERIFY2(second.exitCode == 0, qPrintable(second.errorOutput));
    QCOMPARE(second.dump["store"]["notificationID"]["value"].toString(), id);
    const QStringList registrations = startingWith(server.loggedTargets(), "/push/register");
    // The log covers both runs, so 2 means one request from each start. The second carries the
    // known id in "&r=", which tells it apart from a first registration.
    QCOMPARE(registrations.size(), 2);
    QVERIFY(registrations.last().endsWith("&r=" + id));
    // Still the single upload of the first run: a start with nothing new to send only reads the
    // service's copy, which is why the count below rises to 2.
    QCOMPARE(startingWith(server.loggedTargets(), "/notify/a.php").size(), 1);
    QCOMPARE(startingWith(server.loggedTargets(), "/notify/checkMsgSetting.php").size(), 2);
}

void PushTest::offlineChoiceReachesTheServiceWhenOnline()
{
    QTemporaryDir dir;
    // The state file lies in dir and is named to both servers of this test, so the second one
    // carries on with the registration the first one took.
    const QStringList serverArgs{QStringLiteral("--now"), kBeforeReminder, QStringLiteral("--season-shift"),
                                 QStringLiteral("none"), QStringLiteral("--state"), dir.filePath(QStringLiteral("service.sqlite"))};
    // Held by pointer because the server has to vanish in the middle of the test and come back
    // later.
    auto server = std::make_unique<DataServer>(serverArgs);
    QVERIFY(server->isRunning());
    // Copied now because it is needed after the server is gone: the offline run still aims at this
    // address, and the second server takes its port from it.
    const QUrl base = server->base();
    const QString store = dir.filePath(QStringLiteral("store"));
    const AppRun first = runApp(kApplied + QStringList{QStringLiteral("dump DUMP"), QStringLiteral("quit")}, appArgs(base, store));
    QVERIFY2(first.exitCode == 0, qPrintable(first.errorOutput));
    const QString id = first.dump["store"]["notificationID"]["value"].toString();
    QVERIFY(!id.isEmpty());

    // Offline a few minutes later (the caches still fresh): two choices and the closing, each
    // upload failing, one toast.
    server.reset();
    const QStringList later = kTallScreen + QStringList{QStringLiteral("--now"), QStringLiteral("2015-03-29T17:50:00Z")};
    // Both taps flip a default: GPRemind goes from on to off and ignoreFP from off to on. The last
    // wait covers the reload after the settings close, so the dump shows the settled state.
    const AppRun offline = runApp(kOpenSettings + QStringList{"tap-item not_GPRemind_row", "tap-item not_ignoreFP_row",
                                                              "wait idle 30000", "tap-item panelExit_btn"}
                                          + kApplied + QStringList{"dump DUMP", "quit"},
                                  appArgs(base, store, later));
    QVERIFY2(offline.exitCode == 0, qPrintable(offline.errorOutput));
    QCOMPARE(stringList(offline.dump["toasts"].toArray()).count(kUploadFailed), 1);
    // A failed upload must not undo the choice. The store keeps 0 and 1, and these are the values
    // the online run has to send.
    QCOMPARE(offline.dump["store"]["GPRemind"]["value"].toDouble(), 0.0);
    QCOMPARE(offline.dump["store"]["ignoreFP"]["value"].toDouble(), 1.0);

    // Online again, on the same address: the choices are sent before the service's copy is read.
    server = std::make_unique<DataServer>(serverArgs + QStringList{QStringLiteral("--port"), QString::number(base.port())});
    QVERIFY(server->isRunning());
    const AppRun online = runApp(kOpenSettings + QStringList{"dump DUMP", "quit"}, appArgs(base, store, later));
    QVERIFY2(online.exitCode == 0, qPrintable(online.errorOutput));
    const QJsonObject boxes = online.dump["settings"]["boxes"].toObject();
    // The fallback is the opposite of the expected value, here and in the next line, so a box
    // missing from the dump fails the test instead of passing by default.
    QCOMPARE(boxes["not_GPRemind_ckbx"].toBool(true), false);
    QCOMPARE(boxes["not_ignoreFP_ckbx"].toBool(false), true);
    QCOMPARE(stringList(online.dump["toasts"].toArray()).count(kUploadFailed), 0);
    const QStringList targets = server->loggedTargets();
    const QStringList exchange = startingWith(targets, "/notify/");
    // The new server's log starts empty, so these two requests are the whole exchange of the
    // online run. Their order matters: the service's copy replaces the stored values, so reading
    // it first would overwrite the offline choices with the old ones.
    QCOMPARE(exchange.size(), 2);
    // Against the defaults of a first start, only parameters 1 and 6 have changed: 1 from true to
    // false, 6 from false to true.
    QVERIFY(exchange[0].startsWith("/notify/a.php?a=s&i=com.brisquel.app&r=" + id + "&1=false&2=true&3=true&4=false&5=false&6=true"));
    QVERIFY(exchange[1].startsWith("/notify/checkMsgSetting.php"));
    // Asks the service itself, to show that the choices were stored there and not just received.
    // Called after the log was read, because this request is logged too.
    QCOMPARE(serviceCopy(base, id), QByteArray(R"([{"GPRemind":0,"ResultAlert":1,"SessionRemind":1,"ignoreFP":1}])"));
}

void PushTest::uploadOnItsWayWhenTheSettingsClose()
{
    // Holding back the answer to each upload for two seconds keeps the upload under way while the
    // settings close.
    DataServer server({QStringLiteral("--now"), kBeforeReminder, QStringLiteral("--season-shift"), QStringLiteral("none"),
                       QStringLiteral("--fault"), QStringLiteral("/notify/a.php=delay:2000")});
    QVERIFY(server.isRunning());
    QTemporaryDir store;
    // There is no wait between the tap on the row and the exit, and there must not be: waiting for
    // idle would let the upload finish first. The settings are then opened again so that the dump
    // shows the boxes as they stand after the exchange.
    const AppRun run = runApp(kOpenSettings + QStringList{"tap-item not_GPRemind_row", "tap-item panelExit_btn"} + kApplied
                                      + QStringList{"key menu", "wait idle", "tap-item button10", "wait idle", "dump DUMP", "quit"},
                              appArgs(server.base(), store.path(), kTallScreen));
    QVERIFY2(run.exitCode == 0, qPrintable(run.errorOutput));
    // Had the service's copy been read before the upload was answered, it could have brought back
    // the old value and ticked the box again.
    QCOMPARE(run.dump["settings"]["boxes"]["not_GPRemind_ckbx"].toBool(true), false);
    QCOMPARE(run.dump["store"]["GPRemind"]["value"].toDouble(), 0.0);
    QCOMPARE(stringList(run.dump["toasts"].toArray()).count(kUploadFailed), 0);
    // The closing sent the choice again and read the service's copy only after its answer.
    const QStringList exchange = startingWith(server.loggedTargets(), "/notify/");
    // Counted from the end, because the first start has its own exchange before this one, with the
    // default "&1=true". Only the last two requests belong to the closing of the settings.
    QVERIFY(exchange.size() >= 2);
    QVERIFY2(exchange[exchange.size() - 2].startsWith("/notify/a.php") && exchange[exchange.size() - 2].contains("&1=false&"),
             qPrintable(exchange.join('\n')));
    QVERIFY(exchange.last().startsWith("/notify/checkMsgSetting.php"));
    // One from the tap on the row and one from the closing. The upload of the first start carries
    // "&1=true" and is not counted.
    QCOMPARE(exchange.filter("&1=false&").size(), 2);
    const QString id = run.dump["store"]["notificationID"]["value"].toString();
    QCOMPARE(serviceCopy(server.base(), id), QByteArray(R"([{"GPRemind":0,"ResultAlert":1,"SessionRemind":1,"ignoreFP":0}])"));
}

void PushTest::startFromNotification_data()
{
    // Each row gives the launch text and what must follow from it. An empty pageView turns the
    // test round: it then checks that no notification page was recorded.
    QTest::addColumn<QString>("launchInfo");
    QTest::addColumn<QString>("pageView");   // empty: nothing opens
    QTest::addColumn<QString>("eventLabel");
    QTest::addColumn<QString>("panel");
    QTest::newRow("results") << "results" << "RaceHistory" << "RaceHistory_viaNotification" << "RaceHistory_m";
    // The text is split by bars and carries the same title, message and info word as the reminder
    // in the first test. The "reminder" in the sixth field is what sets it apart from the plain
    // "results" of the row above.
    QTest::newRow("reminder, as the push client passes it")
            << "4|0|Grand Prix of Qatar|Race starts in 15 minutes|4|reminder||" << "TeamStream (notification)"
            << "TeamStream_viaNotification" << "teamStream";
    QTest::newRow("unknown info") << "weather" << "" << "" << "UpcomingPanel_m";
}

void PushTest::startFromNotification()
{
    QFETCH(QString, launchInfo);
    QFETCH(QString, pageView);
    QFETCH(QString, eventLabel);
    QFETCH(QString, panel);
    DataServer server({QStringLiteral("--now"), kBeforeReminder, QStringLiteral("--season-shift"), QStringLiteral("none")});
    QTemporaryDir store;
    const AppRun run = runApp({QStringLiteral("wait finishedLoading 30000"), QStringLiteral("wait idle 30000"),
                               QStringLiteral("dump DUMP"), QStringLiteral("quit")},
                              appArgs(server.base(), store.path(), {QStringLiteral("--launch-info"), launchInfo}));
    QVERIFY2(run.exitCode == 0, qPrintable(run.errorOutput));
    const QJsonObject event{{"type", "event"}, {"category", "Brisquel"}, {"action", "Page"}, {"label", eventLabel}};
    // For unknown launch text neither of the two known events may appear, and the app must stay on
    // the home panel. The return skips the checks below, which expect hits.
    if (pageView.isEmpty()) {
        for (const char *label : {"RaceHistory_viaNotification", "TeamStream_viaNotification"})
            QVERIFY(!hasHit(run.dump, QJsonObject{{"type", "event"}, {"category", "Brisquel"}, {"action", "Page"}, {"label", QString::fromLatin1(label)}}));
        QCOMPARE(run.dump["panel"].toString(), panel);
        return;
    }
    // Opening from a notification leaves two hits, a page view and an event. Their names differ,
    // as in "TeamStream (notification)" and "TeamStream_viaNotification", so each is checked
    // separately.
    QVERIFY(hasHit(run.dump, QJsonObject{{"type", "pageview"}, {"page", pageView}}));
    QVERIFY(hasHit(run.dump, event));
    if (!panel.isEmpty())
        QCOMPARE(run.dump["panel"].toString(), panel);
}

// Runs the tests under a QCoreApplication: no display is needed, but there is an event loop, which
// the network request in serviceCopy depends on.
QTEST_GUILESS_MAIN(PushTest)
#include "test_push.moc"
