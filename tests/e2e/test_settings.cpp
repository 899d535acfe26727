// The settings screen end to end: from the menu, each row changes its store value at once, and
// closing the screen applies the settings to the home screen without a restart.
#include "E2eRun.h"

#include <QJsonArray>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString kBeforeAustin = QStringLiteral("2015-04-08T10:00:00Z");

QStringList serverArgs()
{
    return pinnedServerArgs(kBeforeAustin);
}

// Tall enough for every row of the screen to be tapped where it is.
QStringList appArgs(const DataServer &server, const QString &store)
{
    return pinnedAppArgs(server, store, kBeforeAustin, QStringLiteral("480x1400"));
}

// A first start, the home screen dumped, then the settings screen opened from the menu.
QStringList openSettings(const QStringList &body)
{
    return QStringList{"wait finishedLoading 30000", "wait idle 30000", "dialog-dismiss", "dump DUMP", "key menu",
                       "wait idle", "tap-item button10", "wait idle", "dump DUMP"}
            + body + QStringList{"quit"};
}

QString storeText(const QJsonObject &dump, const QString &key)
{
    const QJsonValue v = dump["store"][key]["value"];
    return v.isDouble() ? QString::number(v.toDouble()) : v.isBool() ? (v.toBool() ? "true" : "false") : v.toString();
}

int count(const QJsonObject &dump, const QString &event)
{
    return int(stringList(dump["events"].toArray()).count(event));
}

QJsonObject settingsState(const QJsonObject &dump)
{
    return dump["settings"].toObject();
}

} // namespace

class SettingsTest : public QObject {
    Q_OBJECT
private slots:
    void rowsChangeTheStoreAndClosingAppliesThem();
    void backKeyAppliesLikeTheExitButton();
    void newsSortReachesTheNextFeedRequest();
};

void SettingsTest::rowsChangeTheStoreAndClosingAppliesThem()
{
    DataServer server(serverArgs());
    QTemporaryDir store;
    const AppRun run = runApp(openSettings({"tap-item degreeF_row", "tap-item speed_row", "tap-item timeZone_row",
                                            "tap-item graphValue_row", "tap-item intLang_row", "dump DUMP",
                                            "dialog-pick 1", "dialog-button 0", "dump DUMP", "tap-item panelExit_btn",
                                            "dump DUMP", "wait finishedLoading 30000", "wait idle 30000", "dump DUMP", "key menu", "wait idle",
                                            "dump DUMP"}),
                              appArgs(server, store.path()));
    QVERIFY2(run.exitCode == 0, qPrintable(run.errorOutput));
    QCOMPARE(run.dumps.size(), 7);
    const QJsonObject home = run.dumps[0], opened = run.dumps[1], picked = run.dumps[3], closing = run.dumps[4],
                      applied = run.dumps[5];

    QCOMPARE(texts(home, "race_txt").value(0), QStringLiteral("21:00")); // Amsterdam time
    QVERIFY(texts(home, "temperature_txt").value(0).endsWith(QStringLiteral("°C")));

    // The screen opens with the stored values; the first start has registered for push messages,
    // so the notification rows are open to change.
    QCOMPARE(texts(opened, "panelTitle_txt"), QStringList{"Settings"});
    const QJsonObject boxes = settingsState(opened)["boxes"].toObject();
    QCOMPARE(boxes["degreeF_ckbx"].toBool(), false);
    QCOMPARE(boxes["timeZone_ckbx"].toBool(), true);
    QCOMPARE(boxes["sortRelated_ckbx"].toBool(), true);
    QCOMPARE(boxes["not_GPRemind_ckbx"].toBool(), true);
    QVERIFY(opened["store"].toObject().contains("notificationID"));
    QCOMPARE(settingsState(opened)["notice"].toBool(), false);
    QCOMPARE(texts(opened, "intLangValue_txt"), QStringList{"Current setting: English"});
    QCOMPARE(texts(opened, "newsLangValue_txt"), QStringList{"Current setting: U.K."});

    // Each row wrote its key at once.
    const QJsonObject list = run.dumps[2]["dialogs"].toArray().last().toObject();
    QCOMPARE(list["title"].toString(), QStringLiteral("Select interface language"));
    QCOMPARE(stringList(list["items"].toArray()).size(), 7);
    QCOMPARE(stringList(list["items"].toArray()).first(), QStringLiteral("Device language"));
    QCOMPARE(list["current"].toInt(-1), 2); // English, stored at the first start, marked on opening
    QCOMPARE(picked["dialogs"].toArray().last()["current"].toInt(-1), 1); // the tapped row at once
    QCOMPARE(stringList(list["buttons"].toArray()), QStringList{"OK"});
    for (const auto &[key, value] : QList<std::pair<QString, QString>>{
                 {"degreeUnit", "f"}, {"speedUnit", "m"}, {"timeZone", "t"}, {"showGraphValues", "true"},
                 {"interfaceLanguage", "de"}})
        QCOMPARE(storeText(picked, key), value);
    QCOMPARE(texts(picked, "intLangValue_txt").value(0), QStringLiteral("Current setting: ") + stringList(list["items"].toArray())[1]);
    const QJsonArray analytics = picked["analytics"].toArray();
    for (const char *label : {"Degrees to Fahrenheit", "Speed to miles", "Timezone to t", "Show Graph values: true",
                              "Interface language to de"})
        QVERIFY2(analytics.contains(QJsonObject{{"type", "event"}, {"category", "Brisquel"}, {"action", "SettingChange"},
                                                {"label", label}}),
                 label);

    // Closing shows the loading screen until the set-up has run again.
    QCOMPARE(closing["loading"]["visible"].toBool(), true);
    QCOMPARE(closing["loading"]["text"].toString(), QStringLiteral("Einstellungen werden übernommen"));
    QVERIFY(closing["settings"].isNull());

    // The home screen afterwards: Fahrenheit, feet per second, the circuit's time, German.
    QCOMPARE(applied["panel"].toString(), QStringLiteral("UpcomingPanel_m"));
    QCOMPARE(applied["loading"]["visible"].toBool(), false);
    QCOMPARE(texts(applied, "race_txt").value(0), QStringLiteral("14:00"));
    for (const QString &t : texts(applied, "temperature_txt"))
        QVERIFY2(t.endsWith(QStringLiteral("°F")), qPrintable(t));
    for (const QString &s : texts(applied, "windspeed_txt"))
        QVERIFY2(s.endsWith(QLatin1String("ft/s")), qPrintable(s));
    QVERIFY(texts(run.dumps[6], "title_txt").contains(QStringLiteral("Kalender")));
    // The language pick sent the preferences, which carry the interface language.
    const QStringList uploads = startingWith(server.loggedTargets(), "/notify/a.php");
    QVERIFY(uploads.size() >= 2);
    QVERIFY2(uploads[uploads.size() - 1].endsWith("&l=de") || uploads[uploads.size() - 2].endsWith("&l=de"),
             qPrintable(uploads.join('\n')));
    QCOMPARE(count(applied, "finishedLoading"), 2);
}

void SettingsTest::backKeyAppliesLikeTheExitButton()
{
    DataServer server(serverArgs());
    QTemporaryDir store;
    // The exit button and the back key at once: the set-up runs once.
    const AppRun run = runApp(openSettings({"tap-item not_GPRemind_row", "wait idle", "tap-item not_GPRemind_row",
                                            "wait idle", "tap-item degreeF_row", "dump DUMP",
                                            "tap-item panelExit_btn", "key back", "wait finishedLoading 30000",
                                            "wait idle 30000", "sleep 300", "dump DUMP"}),
                              appArgs(server, store.path()));
    QVERIFY2(run.exitCode == 0, qPrintable(run.errorOutput));
    const QJsonObject changed = run.dumps[2], applied = run.dumps[3];
    // Each notification change sent the preferences at once; the last upload has the final state.
    const QStringList uploads = startingWith(server.loggedTargets(), "/notify/a.php");
    QCOMPARE(uploads.size(), 3); // the first start's, then one per change
    QVERIFY2(uploads[1].contains("&1=false&"), qPrintable(uploads[1]));
    QVERIFY2(uploads[2].contains("&1=true&"), qPrintable(uploads[2]));
    QCOMPARE(storeText(changed, "GPRemind"), QStringLiteral("1"));
    QCOMPARE(storeText(changed, "degreeUnit"), QStringLiteral("f"));
    QCOMPARE(count(applied, "finishedLoading"), 2);
    QCOMPARE(applied["panel"].toString(), QStringLiteral("UpcomingPanel_m"));
    QVERIFY(texts(applied, "temperature_txt").value(0).endsWith(QStringLiteral("°F")));
    // The back key found the screen closed already: nothing of its own to report.
    QVERIFY(!applied["analytics"].toArray().contains(QJsonObject{
            {"type", "event"}, {"category", "Brisquel"}, {"action", "Button"}, {"label", "Close settings with backbutton"}}));

    const AppRun back = runApp({"wait finishedLoading 30000", "wait idle 30000", "key menu", "wait idle",
                                "tap-item button10", "wait idle", "tap-item degreeF_row", "key back",
                                "wait finishedLoading 30000", "wait idle 30000", "dump DUMP", "quit"},
                               appArgs(server, store.path()));
    QVERIFY2(back.exitCode == 0, qPrintable(back.errorOutput));
    QCOMPARE(storeText(back.dump, "degreeUnit"), QStringLiteral("c"));
    QVERIFY(texts(back.dump, "temperature_txt").value(0).endsWith(QStringLiteral("°C")));
    QVERIFY(back.dump["analytics"].toArray().contains(QJsonObject{
            {"type", "event"}, {"category", "Brisquel"}, {"action", "Button"}, {"label", "Close settings with backbutton"}}));
}

void SettingsTest::newsSortReachesTheNextFeedRequest()
{
    DataServer server(serverArgs());
    QTemporaryDir store;
    const AppRun run = runApp(openSettings({"tap-item sortRelated_row", "tap-item panelExit_btn",
                                            "wait finishedLoading 30000", "wait idle 30000", "key menu", "wait idle",
                                            "tap-item button3", "wait idle 30000", "dump DUMP"}),
                              appArgs(server, store.path()));
    QVERIFY2(run.exitCode == 0, qPrintable(run.errorOutput));
    QCOMPARE(storeText(run.dump, "sortNews"), QStringLiteral("&scoring=n"));
    const QStringList feed = startingWith(server.loggedTargets(), "/news/rss");
    QCOMPARE(feed.size(), 1);
    QVERIFY2(feed[0].contains(QLatin1String("&scoring=n&")), qPrintable(feed[0]));
}

QTEST_GUILESS_MAIN(SettingsTest)
#include "test_settings.moc"
