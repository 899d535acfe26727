// Push notifications end to end: registration at the first start, the preferences' round trip
// with the notification service, a scheduled reminder that arrives, and the start from a
// notification.
#include "E2eRun.h"

#include <QJsonArray>
#include <QTest>

namespace {

// Forty seconds before the reminder of Qatar's evening race (21:00 at the track, 18:00 UTC): time
// for a first start to register on a slow machine before the service sends it.
const QString kBeforeReminder = QStringLiteral("2015-03-29T17:44:20Z");

QStringList appArgs(const QUrl &server, const QString &storeDir, const QStringList &more = {})
{
    return QStringList{QStringLiteral("--data-server"), server.toString(), QStringLiteral("--store-dir"), storeDir,
                       QStringLiteral("--now"), kBeforeReminder}
            + more;
}

bool hasHit(const QJsonObject &dump, const QJsonObject &hit)
{
    for (const QJsonValue &v : dump.value(QStringLiteral("analytics")).toArray()) {
        if (v.toObject() == hit)
            return true;
    }
    return false;
}

} // namespace

class PushTest : public QObject {
    Q_OBJECT
private slots:
    void firstStartRegistersThenReminderArrives();
    void startFromNotification_data();
    void startFromNotification();
};

void PushTest::firstStartRegistersThenReminderArrives()
{
    DataServer server({QStringLiteral("--now"), kBeforeReminder, QStringLiteral("--season-shift"), QStringLiteral("none")});
    QVERIFY(server.isRunning());
    QTemporaryDir store;
    const AppRun first = runApp({QStringLiteral("wait finishedLoading 30000"), QStringLiteral("wait idle 30000"),
                                 QStringLiteral("wait notification 90000"), QStringLiteral("dump DUMP"), QStringLiteral("quit")},
                                appArgs(server.base(), store.path()));
    QVERIFY2(first.exitCode == 0, qPrintable(first.errorOutput));

    const QString id = first.dump["store"]["notificationID"]["value"].toString();
    QVERIFY2(id.startsWith(QLatin1String("APA91")), qPrintable(first.errorOutput));
    const QStringList targets = server.loggedTargets();
    QCOMPARE(startingWith(targets, "/push/register").size(), 1);
    QCOMPARE(startingWith(targets, "/notify/a.php"),
             QStringList{"/notify/a.php?a=s&i=com.brisquel.app&r=" + id
                         + "&1=true&2=true&3=true&4=false&5=false&6=false&l=en"});
    QCOMPARE(startingWith(targets, "/notify/checkMsgSetting.php"),
             QStringList{"/notify/checkMsgSetting.php?i=com.brisquel.app&r=" + id});
    // The service's copy replaced the defaults: numbers now.
    QCOMPARE(first.dump["store"]["GPRemind"]["kind"].toString(), QStringLiteral("number"));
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
    QCOMPARE(registrations.size(), 2);
    QVERIFY(registrations.last().endsWith("&r=" + id));
    QCOMPARE(startingWith(server.loggedTargets(), "/notify/a.php").size(), 1);
    QCOMPARE(startingWith(server.loggedTargets(), "/notify/checkMsgSetting.php").size(), 2);
}

void PushTest::startFromNotification_data()
{
    QTest::addColumn<QString>("launchInfo");
    QTest::addColumn<QString>("pageView");   // empty: nothing opens
    QTest::addColumn<QString>("eventLabel");
    QTest::addColumn<QString>("panel");
    QTest::newRow("results") << "results" << "RaceHistory" << "RaceHistory_viaNotification" << "RaceHistory_m";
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
    if (pageView.isEmpty()) {
        for (const char *label : {"RaceHistory_viaNotification", "TeamStream_viaNotification"})
            QVERIFY(!hasHit(run.dump, QJsonObject{{"type", "event"}, {"category", "Brisquel"}, {"action", "Page"}, {"label", QString::fromLatin1(label)}}));
        QCOMPARE(run.dump["panel"].toString(), panel);
        return;
    }
    QVERIFY(hasHit(run.dump, QJsonObject{{"type", "pageview"}, {"page", pageView}}));
    QVERIFY(hasHit(run.dump, event));
    if (!panel.isEmpty())
        QCOMPARE(run.dump["panel"].toString(), panel);
}

QTEST_GUILESS_MAIN(PushTest)
#include "test_push.moc"
