// The app for a keyboard and a screen reader, end to end: the accessible tree read through
// QAccessible with its roles, names, values and the forecasts' descriptions against what the
// screen draws, and walks with the keyboard alone through the menu, the calendar and the
// settings screen.
#include "E2eRun.h"

#include <QJsonArray>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

namespace {

const QString kBeforeAustin = QStringLiteral("2015-04-08T10:00:00Z");

QStringList appArgs(const DataServer &server, const QString &store)
{
    return pinnedAppArgs(server, store, kBeforeAustin, QStringLiteral("480x800"));
}

QStringList firstStart(const QStringList &body)
{
    return QStringList{"wait finishedLoading 30000", "wait idle 30000", "dialog-dismiss"} + body + QStringList{"quit"};
}

QList<QJsonObject> nodesWith(const QJsonObject &tree, const std::function<bool(const QJsonObject &)> &matches)
{
    QList<QJsonObject> out;
    for (const QJsonObject &n : accessibleNodes(tree)) {
        if (matches(n))
            out << n;
    }
    return out;
}

QJsonObject named(const QJsonObject &tree, const QString &name)
{
    return nodesWith(tree, [&name](const QJsonObject &n) { return n["name"].toString() == name; }).value(0);
}

QString focusedName(const QJsonObject &tree)
{
    const QList<QJsonObject> focused = nodesWith(tree, [](const QJsonObject &n) {
        return n["role"].toString() != QLatin1String("Window") && n["state"].toObject()["focused"].toBool();
    });
    return focused.size() == 1 ? focused[0]["name"].toString() : QStringLiteral("<%1 focused>").arg(focused.size());
}

QRect rectOf(const QJsonObject &node)
{
    const QJsonObject r = node["rect"].toObject();
    return QRect(r["x"].toInt(), r["y"].toInt(), r["w"].toInt(), r["h"].toInt());
}

QStringList namesOf(const QList<QJsonObject> &list)
{
    QStringList out;
    for (const QJsonObject &n : list)
        out << n["name"].toString();
    return out;
}

/// The dump's items of one session forecast: those inside the forecast's rectangle.
QStringList sessionTexts(const QJsonObject &dump, int session, const QString &itemName)
{
    QStringList out;
    for (const QJsonValue &v : dump["items"].toArray()) {
        const QJsonObject o = v.toObject();
        if (o["name"].toString() == itemName)
            out << o["text"].toString();
    }
    return out.mid(session, 1);
}

QString spoken(const QString &shown)
{
    static const QRegularExpression unit(QStringLiteral("^(-?[0-9.]+)(\\D.*)$"));
    const auto m = unit.match(shown);
    return m.hasMatch() ? m.captured(1) + QLatin1Char(' ') + m.captured(2) : shown;
}

} // namespace

class AccessibilityTest : public QObject {
    Q_OBJECT
private slots:
    void homeScreenReadsInWordsWhatItDraws();
    void readsInTheInterfaceLanguage();
    void keyboardWalksThroughMenuAndCalendar();
    void keyboardChangesSettings();
    void focusShowsOnlyAfterAKey();
    void dialogHidesTheScreenAndItsRowsAreWalked();
};

void AccessibilityTest::homeScreenReadsInWordsWhatItDraws()
{
    DataServer server(pinnedServerArgs(kBeforeAustin));
    QTemporaryDir store;
    const AppRun run = runApp(firstStart({"dump DUMP", "dump-accessible DUMP"}), appArgs(server, store.path()));
    QVERIFY2(run.exitCode == 0, qPrintable(run.errorOutput));
    const QJsonObject tree = run.accessible.value(0), dump = run.dump;
    QCOMPARE(tree["role"].toString(), QStringLiteral("Window"));

    // Reading order: the header's buttons, the information block with its calendar button, the
    // three sessions left to right, the ten-day chart.
    const QJsonArray top = tree["children"].toArray();
    QStringList roles, names;
    for (const QJsonValue &v : top) {
        roles << v["role"].toString();
        names << v["name"].toString();
    }
    QCOMPARE(names.mid(0, 2), (QStringList{"Menu", "Share"}));
    QVERIFY2(names.value(2).startsWith(QStringLiteral("GRAND PRIX OF THE AMERICAS")), qPrintable(names.value(2)));
    QCOMPARE(top[2]["children"][0]["name"].toString(), QStringLiteral("Add to calendar"));
    QCOMPARE(names.mid(3, 4), (QStringList{"Practice", "Qualification", "Race", "10 day forecast"}));
    QCOMPARE(roles.mid(0, 7), (QStringList{"Button", "Button", "Button", "Button", "Button", "Button", "Chart"}));

    // Each session forecast in one sentence from the values it shows.
    const QJsonArray items = dump["items"].toArray();
    // FP2, Q1 and the race, at the times the information block shows.
    const QStringList days{"Friday " + texts(dump, "fp2_txt").value(0), "Saturday " + texts(dump, "q_txt").value(0),
                           "Sunday " + texts(dump, "race_txt").value(0)};
    for (int i = 0; i < 3; ++i) {
        const QJsonObject session = top[3 + i].toObject();
        const QString description = session["description"].toString();
        const QString temperature = sessionTexts(dump, i, "temperature_txt").value(0);
        const QString speed = sessionTexts(dump, i, "windspeed_txt").value(0);
        QString wind = sessionTexts(dump, i, "wind_txt").value(0);
        wind[0] = wind[0].toLower();
        const QString expectedStart = QStringLiteral("%1, %2 your time: %3, %4 %5")
                                              .arg(names[3 + i], days[i], spoken(temperature), wind, spoken(speed));
        QVERIFY2(description.startsWith(expectedStart), qPrintable(description + " / " + expectedStart));
        const QString risk = sessionTexts(dump, i, "rainRisk_txt").value(0);
        QVERIFY2(description.contains(QStringLiteral("rain risk %1 %").arg(risk.chopped(1))), qPrintable(description));
        // Its hourly chart is read as its child.
        const QJsonObject chart = session["children"][0].toObject();
        QCOMPARE(chart["role"].toString(), QStringLiteral("Chart"));
        QVERIFY2(QRegularExpression(QStringLiteral("^(No rain expected\\.|Rain at .+\\.) Warmest .+ at .+, coldest .+ at .+\\.$"))
                         .match(chart["description"].toString()).hasMatch(),
                 qPrintable(chart["description"].toString()));
    }

    // The ten-day chart: a sentence for each day label it draws, "Today" first.
    const QString week = top[6]["description"].toString();
    QStringList dayLabels;
    for (const QJsonValue &v : items) {
        const QString text = v["text"].toString();
        if (v["name"].toString() == QLatin1String("chartLabel")
            && (text == QLatin1String("Today") || QRegularExpression(QStringLiteral("^\\w+day \\d+-\\d+$")).match(text).hasMatch()))
            dayLabels << text;
    }
    QVERIFY(!dayLabels.isEmpty());
    for (const QString &label : dayLabels)
        QVERIFY2(week.contains(label + QStringLiteral(": ")), qPrintable(label + " in " + week));
    QVERIFY(week.startsWith(QStringLiteral("Today: ")));
}

void AccessibilityTest::readsInTheInterfaceLanguage()
{
    DataServer server(pinnedServerArgs(kBeforeAustin));
    QTemporaryDir store;
    const AppRun run = runApp(firstStart({"dump-accessible DUMP"}), appArgs(server, store.path()), 60000,
                              {QStringLiteral("LC_ALL=de_DE.UTF-8"), QStringLiteral("LANG=de_DE.UTF-8")});
    QVERIFY2(run.exitCode == 0, qPrintable(run.errorOutput));
    const QJsonObject tree = run.accessible.value(0);
    QCOMPARE(tree["children"][0]["name"].toString(), QStringLiteral("Menü"));
    const QString race = named(tree, QStringLiteral("Rennen"))["description"].toString();
    QVERIFY2(QRegularExpression(QStringLiteral("^Rennen, Sonntag \\d\\d:\\d\\d deine Zeit: -?\\d+ °C, [A-Z]"))
                     .match(race).hasMatch(),
             qPrintable(race)); // German nouns keep their capital
    QVERIFY2(race.contains(QStringLiteral(", Regenrisiko ")), qPrintable(race));
    QVERIFY(named(tree, QStringLiteral("10-Tage-Vorhersage"))["description"].toString().startsWith(QStringLiteral("Heute: ")));
}

void AccessibilityTest::keyboardWalksThroughMenuAndCalendar()
{
    DataServer server(pinnedServerArgs(kBeforeAustin));
    QTemporaryDir store;
    const AppRun run = runApp(firstStart({"key F10", "wait idle", "dump DUMP", "dump-accessible DUMP",
                                          // Tab to the first entry, five down to "Calendar", Enter.
                                          "key Tab", "key Down", "key Down", "key Down", "key Down", "key Down",
                                          "dump-accessible DUMP", "key Return", "wait idle", "dump DUMP",
                                          // Into the tiles: the first is the first race; Down goes on.
                                          "key Tab", "key Tab", "key Tab", "key Down", "dump-accessible DUMP",
                                          "key Space", "sleep 300", "dump DUMP",
                                          "key Escape", "wait idle", "dump DUMP", "key Menu", "wait idle", "dump DUMP",
                                          "key Escape", "wait idle", "dump DUMP"}),
                              appArgs(server, store.path()));
    QVERIFY2(run.exitCode == 0, qPrintable(run.errorOutput));
    QCOMPARE(run.dumps.size(), 6);
    QVERIFY(run.dumps[0]["menuOpen"].toBool()); // F10 is the menu key

    // The open menu hides the screen beneath it: only its entries are there.
    const QList<QJsonObject> entries = nodesWith(run.accessible[0], [](const QJsonObject &n) {
        return n["role"].toString() == QLatin1String("MenuItem");
    });
    QCOMPARE(namesOf(entries), (QStringList{"Upcoming", "Track info & Stats", "News", "Weather radar", "Standings",
                                            "Calendar", "Results", "Weather history", "TeamStream", "Settings", "Exit"}));
    QCOMPARE(run.accessible[0]["children"].toArray().size(), 11);
    QCOMPARE(focusedName(run.accessible[1]), QStringLiteral("Calendar"));
    QCOMPARE(run.dumps[1]["panel"].toString(), QStringLiteral("_calendarPanel"));
    QVERIFY(!run.dumps[1]["menuOpen"].toBool());

    // Menu, Share, the first tile, then down to the second: the arrows walk the list.
    const QString tile = focusedName(run.accessible[2]);
    QVERIFY2(tile.contains(QStringLiteral("GRAND PRIX OF THE AMERICAS")), qPrintable(tile));
    // Space on the tile opens its track info (whose results may still be loading).
    QCOMPARE(run.dumps[2]["panel"].toString(), QStringLiteral("TrackInfoPanel_m"));
    // Escape is the back key: back to the calendar the track came from; the menu key opens the
    // menu and Escape closes it again.
    QCOMPARE(run.dumps[3]["panel"].toString(), QStringLiteral("_calendarPanel"));
    QVERIFY(run.dumps[4]["menuOpen"].toBool());
    QVERIFY(!run.dumps[5]["menuOpen"].toBool());
}

void AccessibilityTest::keyboardChangesSettings()
{
    DataServer server(pinnedServerArgs(kBeforeAustin));
    QTemporaryDir store;
    // Shift+Tab from nothing goes to the last entry ("Exit"), once more to "Settings".
    const AppRun run = runApp(firstStart({"key F10", "wait menuOpen", "wait idle", "key Shift+Tab", "key Backtab",
                                          "key Return", "wait settings", "wait idle", "dump-accessible DUMP",
                                          "key Tab", "key Tab", "key Tab", "key Space", "wait idle", "dump DUMP",
                                          "dump-accessible DUMP", "key PgDown", "wait idle", "key Down",
                                          "dump-accessible DUMP", "key Escape",
                                          "wait finishedLoading 60000", "wait idle 60000", "dump DUMP"}),
                              appArgs(server, store.path()), 150000); // two starts' worth on a slow machine
    QVERIFY2(run.exitCode == 0, qPrintable(run.errorOutput));
    const QJsonObject opened = run.accessible.value(0);
    QCOMPARE(opened["children"][0]["name"].toString(), QStringLiteral("Close"));
    const QJsonObject speed = named(opened, QStringLiteral("Show units in ft/s & miles"));
    QCOMPARE(speed["role"].toString(), QStringLiteral("CheckBox"));
    QCOMPARE(speed["value"].toString(), QStringLiteral("not checked"));
    QCOMPARE(speed["state"].toObject()["checked"].toBool(), false);
    QCOMPARE(named(opened, QStringLiteral("Times in my timezone"))["state"].toObject()["checked"].toBool(), true);
    QVERIFY(named(opened, QStringLiteral("Interface language, Current setting: English"))["role"] == QStringLiteral("Button"));

    // Close, Fahrenheit, speed: Space ticks the focused box as a tap does, and the store has it.
    QCOMPARE(run.dumps[0]["settings"]["boxes"]["speed_ckbx"].toBool(), true);
    const QJsonObject ticked = named(run.accessible[1], QStringLiteral("Show units in ft/s & miles"));
    QCOMPARE(ticked["value"].toString(), QStringLiteral("checked"));
    QVERIFY(ticked["state"].toObject()["focused"].toBool());
    // Page Down and the arrows go on down the rows.
    QVERIFY(focusedName(run.accessible[2]) != QStringLiteral("Show units in ft/s & miles"));
    // Escape closes the screen and applies: the speeds now read in ft/s.
    QVERIFY2(texts(run.dump, "windspeed_txt").value(0).endsWith(QStringLiteral("ft/s")),
             qPrintable(texts(run.dump, "windspeed_txt").join(',')));
}

void AccessibilityTest::focusShowsOnlyAfterAKey()
{
    DataServer server(pinnedServerArgs(kBeforeAustin));
    QTemporaryDir store;
    const AppRun run = runApp(firstStart({"dump DUMP", "key Tab", "key Tab", "dump DUMP", "tap 240 700", "wait idle",
                                          "dump DUMP"}),
                              appArgs(server, store.path()));
    QVERIFY2(run.exitCode == 0, qPrintable(run.errorOutput));
    QVERIFY(firstItem(run.dumps[0], "focusFrame").isEmpty());
    // On the share button: a frame just inside it.
    const QJsonObject frame = firstItem(run.dumps[1], "focusFrame");
    const QJsonObject share = firstItem(run.dumps[1], "shareButton");
    QVERIFY(!frame.isEmpty());
    QCOMPARE(frame["x"].toDouble(), share["x"].toDouble());
    QCOMPARE(frame["w"].toDouble(), share["w"].toDouble());
    QVERIFY(firstItem(run.dumps[2], "focusFrame").isEmpty()); // a touch hides it
}

void AccessibilityTest::dialogHidesTheScreenAndItsRowsAreWalked()
{
    DataServer server(pinnedServerArgs(kBeforeAustin));
    QTemporaryDir store;
    // The news regions are far more than the list shows: Down walks past the rows in view, Enter
    // picks the focused row, Tab goes on, Up walks back to the first.
    constexpr int kFar = 20;
    const QStringList down(kFar, QStringLiteral("key Down")), up(kFar + 1, QStringLiteral("key Up"));
    const AppRun run = runApp(firstStart(QStringList{"key menu", "wait idle", "tap-item button10", "wait idle",
                                                     "tap-item intLang_row", "wait idle", "dump-accessible DUMP",
                                                     "key Tab", "key Down", "key Down", "dump-accessible DUMP",
                                                     "dialog-cancel", "wait idle", "tap-item newsLang_row", "wait idle",
                                                     "key Tab"}
                                         + down + QStringList{"dump-accessible DUMP", "key Return", "wait idle", "dump DUMP", "key Tab",
                                                             "dump-accessible DUMP"}
                                         + up + QStringList{"dump-accessible DUMP", "dialog-cancel"}),
                              appArgs(server, store.path()));
    QVERIFY2(run.exitCode == 0, qPrintable(run.errorOutput));
    // Only the dialog is there: its panel with the title, the rows as a list, the button.
    const QJsonArray top = run.accessible.value(0)["children"].toArray();
    QCOMPARE(top.size(), 1);
    QCOMPARE(top[0]["role"].toString(), QStringLiteral("Dialog"));
    QCOMPARE(top[0]["name"].toString(), QStringLiteral("Select interface language"));
    const QList<QJsonObject> rows = nodesWith(run.accessible[0], [](const QJsonObject &n) {
        return n["role"].toString() == QLatin1String("ListItem");
    });
    QCOMPARE(namesOf(rows), (QStringList{"Device language", "Deutsch", "English", "Español", "Français", "Italiano",
                                         "Nederlands"}));
    // Tab to the first row, down two.
    QCOMPARE(focusedName(run.accessible[1]), QStringLiteral("English"));

    const QJsonObject regions = run.dump["dialogs"].toArray().last().toObject();
    const QJsonArray items = regions["items"].toArray();
    QVERIFY2(items.size() > 3 * kFar, qPrintable(regions["title"].toString()));
    const auto rowOf = [](const QJsonObject &tree, const QString &name) {
        return nodesWith(tree, [&name](const QJsonObject &n) {
                   return n["role"].toString() == QLatin1String("ListItem") && n["name"].toString() == name;
               }).value(0);
    };
    const auto listOf = [](const QJsonObject &tree) {
        return nodesWith(tree, [](const QJsonObject &n) { return n["role"].toString() == QLatin1String("List"); }).value(0);
    };
    const QString far = items[kFar].toString().simplified(), first = items[0].toString().simplified();
    // The focused row is scrolled into the list's view, and Enter marks it as a tap does.
    QCOMPARE(focusedName(run.accessible[2]), far);
    QVERIFY(rectOf(listOf(run.accessible[2])).contains(rectOf(rowOf(run.accessible[2], far))));
    QVERIFY(!rectOf(listOf(run.accessible[2])).intersects(rectOf(rowOf(run.accessible[2], first))));
    QCOMPARE(regions["current"].toInt(), kFar);
    QVERIFY(regions["open"].toBool());
    // Tab goes on to the next row, into view too.
    const QString next = items[kFar + 1].toString().simplified();
    QCOMPARE(focusedName(run.accessible[3]), next);
    QVERIFY(rectOf(listOf(run.accessible[3])).contains(rectOf(rowOf(run.accessible[3], next))));
    // Up scrolls back: the first row in view again, the far one out of it.
    QCOMPARE(focusedName(run.accessible[4]), first);
    QVERIFY(rectOf(listOf(run.accessible[4])).contains(rectOf(rowOf(run.accessible[4], first))));
    QVERIFY(!rectOf(listOf(run.accessible[4])).intersects(rectOf(rowOf(run.accessible[4], far))));
}

QTEST_GUILESS_MAIN(AccessibilityTest)
#include "test_accessibility.moc"
