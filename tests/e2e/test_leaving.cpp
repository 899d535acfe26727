// Panels left before their answers have come: with the stand-in's results, standings, stream,
// news and radar answers delayed, each panel is opened from the menu and left at once in one
// way; once the answers would have come, the screen, the dialogs and the store are as they were
// right after leaving.
#include "E2eRun.h"

#include <QTest>

namespace {

const QString kBeforeAustin = QStringLiteral("2015-04-08T10:00:00Z"); // Qatar raced, The Americas next
constexpr int kDelayMs = 1500;

/// Menu numbers of the panels opened in turn: track info, race history, standings, weather
/// history, radar, news, team stream, calendar.
const QList<int> kPanels{1, 6, 2, 8, 5, 3, 11, 4};

/// Items whose place on screen a late answer must not move: the home panel's block, the next
/// race's calendar tile, the settings screen.
const QStringList kStillItems{QStringLiteral("upcoming_panel"), QStringLiteral("tile_1"),
                              QStringLiteral("settingsScreen")};

QStringList serverArgs()
{
    QStringList args = pinnedServerArgs(kBeforeAustin);
    for (const char *prefix : {"/scrapers/", "/standings/", "/twitter/", "/news/", "/cgi-bin/"})
        args << QStringLiteral("--fault") << QStringLiteral("%1=delay:%2").arg(QLatin1String(prefix)).arg(kDelayMs);
    return args;
}

/// The script lines that leave the panel just opened, and those that bring the app back to a
/// state from which the next panel opens.
struct Way {
    QStringList leave;
    QStringList recover;
};

Way way(const QString &name)
{
    if (name == QLatin1String("back key")) // and then the home screen scrolled
        return {{"key back", "drag 240 700 240 400 300"}, {}};
    if (name == QLatin1String("menu entry"))
        return {{"key menu", "sleep 700", "tap-item button4"}, {}};
    if (name == QLatin1String("calendar tile")) // the calendar on the way, left by a tile
        return {{"key menu", "sleep 700", "tap-item button4", "sleep 700", "tap-item tile_1"}, {}};
    if (name == QLatin1String("settings screen"))
        return {{"key menu", "sleep 700", "tap-item button10"}, {"key back", "wait finishedLoading 30000", "wait idle 30000"}};
    return {{"key menu", "sleep 700", "tap-item button12"}, {}}; // the exit
}

double yOf(const QJsonObject &dump, const QString &name)
{
    return firstItem(dump, name)["y"].toDouble(-1);
}

} // namespace

class LeavingTest : public QObject {
    Q_OBJECT
private slots:
    void lateAnswersChangeNothing_data()
    {
        QTest::addColumn<QString>("way");
        QTest::addColumn<QList<int>>("panels");
        QTest::newRow("back key") << "back key" << kPanels;
        QTest::newRow("menu entry") << "menu entry" << kPanels;
        QTest::newRow("calendar tile") << "calendar tile" << kPanels;
        QTest::newRow("settings screen") << "settings screen" << kPanels;
        QTest::newRow("exit") << "exit" << QList<int>{6}; // the run ends there
    }

    void lateAnswersChangeNothing()
    {
        QFETCH(QString, way);
        QFETCH(QList<int>, panels);
        DataServer server(serverArgs());
        QVERIFY(server.isRunning());
        QTemporaryDir store;
        const Way leaving = ::way(way);
        QStringList lines{"wait finishedLoading 30000", "wait idle 30000", "dialog-dismiss", "dump DUMP"};
        for (int panel : panels) {
            lines << "key menu" << "sleep 700" << QStringLiteral("tap-item button%1").arg(panel) << "sleep 800";
            lines << leaving.leave << "sleep 300" << "dump DUMP" << QStringLiteral("sleep %1").arg(kDelayMs + 1000)
                  << "dump DUMP" << leaving.recover;
        }
        lines << "quit";
        const AppRun run = runApp(lines, pinnedAppArgs(server, store.path(), kBeforeAustin, QStringLiteral("480x800")),
                                  240000);
        QVERIFY2(run.exitCode == 0, qPrintable(run.errorOutput));
        QCOMPARE(run.dumps.size(), 1 + 2 * panels.size());
        const QJsonObject &home = run.dumps[0];
        for (int i = 0; i < panels.size(); ++i) {
            const QJsonObject &left = run.dumps[1 + 2 * i];
            const QJsonObject &later = run.dumps[2 + 2 * i];
            const QByteArray what = QStringLiteral("menu entry %1 left by %2").arg(panels[i]).arg(way).toUtf8();
            QVERIFY2(later["panel"] == left["panel"], what.constData());
            QVERIFY2(later["dialogs"] == left["dialogs"], what.constData());
            QVERIFY2(later["store"] == left["store"], what.constData());
            QVERIFY2(later["settings"].isNull() == left["settings"].isNull(), what.constData());
            for (const QString &name : kStillItems)
                QVERIFY2(yOf(later, name) == yOf(left, name), (what + " moved " + name.toUtf8()).constData());
        }
        // The home screen was scrolled after the back key; the calendar opens on the next race's
        // tile.
        if (way == QLatin1String("back key"))
            QVERIFY(yOf(run.dumps[1], QStringLiteral("upcoming_panel")) < yOf(home, QStringLiteral("upcoming_panel")));
        if (way == QLatin1String("menu entry"))
            QVERIFY(yOf(run.dumps[1], QStringLiteral("tile_1")) < 200);
    }
};

QTEST_GUILESS_MAIN(LeavingTest)
#include "test_leaving.moc"
