// The results screens for a screen reader, end to end: the standings reached from the menu by
// the keyboard, their class bar giving the class shown as its value and every row of the
// table's picture read; the selection bars of the weather history and the track info giving
// their choice.
#include "E2eRun.h"

#include <QJsonArray>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString kBeforeAustin = QStringLiteral("2015-04-08T10:00:00Z");

QJsonObject nodeWithRole(const QJsonObject &tree, const QString &role)
{
    for (const QJsonObject &n : accessibleNodes(tree)) {
        if (n["role"].toString() == role)
            return n;
    }
    return {};
}

} // namespace

class AccessibleResultsTest : public QObject {
    Q_OBJECT
private slots:
    void standingsReadTheirClassAndRows();
    void historyAndTrackInfoBarsGiveTheirChoice();
};

void AccessibleResultsTest::standingsReadTheirClassAndRows()
{
    DataServer server(pinnedServerArgs(kBeforeAustin));
    QTemporaryDir store;
    // The menu from the keyboard: Tab to the first entry, down to "Standings".
    const AppRun run = runApp({"wait finishedLoading 30000", "wait idle 30000", "dialog-dismiss", "key F10", "wait idle",
                               "key Tab", "key Down", "key Down", "key Down", "key Down", "key Return",
                               "wait idle 30000", "sleep 300", "dump DUMP", "dump-accessible DUMP", "quit"},
                              pinnedAppArgs(server, store.path(), kBeforeAustin, QStringLiteral("480x800")));
    QVERIFY2(run.exitCode == 0, qPrintable(run.errorOutput));
    QCOMPARE(run.dump["panel"].toString(), QStringLiteral("Standings_m"));
    const QJsonObject bar = nodeWithRole(run.accessible.value(0), QStringLiteral("ComboBox"));
    QCOMPARE(bar["name"].toString(), QStringLiteral("MotoGP / Moto2 / Moto3"));
    QCOMPARE(bar["role"].toString(), QStringLiteral("ComboBox"));
    QCOMPARE(bar["value"].toString(), QStringLiteral("MotoGP")); // the class shown
    QList<QJsonObject> rows;
    for (const QJsonObject &n : accessibleNodes(run.accessible[0])) {
        if (n["role"].toString() == QLatin1String("Row"))
            rows << n;
    }
    QVERIFY(rows.size() > 3);
    for (int i = 0; i < rows.size(); ++i) {
        QVERIFY2(QRegularExpression(QStringLiteral("^%1\\. \\S.*, \\d+ points$").arg(i + 1)).match(rows[i]["name"].toString()).hasMatch(),
                 qPrintable(rows[i]["name"].toString()));
    }
}

void AccessibleResultsTest::historyAndTrackInfoBarsGiveTheirChoice()
{
    DataServer server(pinnedServerArgs(kBeforeAustin));
    QTemporaryDir store;
    // The weather history, then the track info, each from the menu.
    const AppRun run = runApp({"wait finishedLoading 30000", "wait idle 30000", "dialog-dismiss", "key F10", "wait idle",
                               "tap-item button8", "wait idle 30000", "sleep 300", "dump DUMP", "dump-accessible DUMP",
                               "key F10", "wait idle", "tap-item button1", "wait idle 30000", "sleep 300", "dump DUMP",
                               "dump-accessible DUMP", "quit"},
                              pinnedAppArgs(server, store.path(), kBeforeAustin, QStringLiteral("480x800")));
    QVERIFY2(run.exitCode == 0, qPrintable(run.errorOutput));
    QCOMPARE(run.dumps.size(), 2);
    QCOMPARE(run.dumps[0]["panel"].toString(), QStringLiteral("weatherHistory_m"));
    QCOMPARE(run.dumps[1]["panel"].toString(), QStringLiteral("TrackInfoPanel_m"));
    QList<QJsonObject> bars;
    for (const QJsonObject &n : accessibleNodes(run.accessible.value(0))) {
        if (n["role"].toString() == QLatin1String("ComboBox"))
            bars << n;
    }
    // Each bar's value is the choice its label below shows.
    QCOMPARE(bars.size(), 2);
    QCOMPARE(bars[0]["name"].toString(), QStringLiteral("Select track"));
    QCOMPARE("Track: " + bars[0]["value"].toString(), texts(run.dumps[0], "trackLabel").value(0));
    QCOMPARE(bars[1]["name"].toString(), QStringLiteral("Select Session"));
    QCOMPARE("Session: " + bars[1]["value"].toString(), texts(run.dumps[0], "sessionLabel").value(0));
    QVERIFY(!bars[0]["value"].toString().isEmpty() && !bars[1]["value"].toString().isEmpty());
    // The track info's bar gives the Grand Prix whose name it shows.
    const QJsonObject gp = nodeWithRole(run.accessible.value(1), QStringLiteral("ComboBox"));
    QCOMPARE(gp["name"].toString(), QStringLiteral("Press to select a different Grand Prix"));
    QVERIFY(!gp["value"].toString().isEmpty());
    QCOMPARE(gp["value"].toString().toUpper(), texts(run.dumps[1], "countryName_txt").value(0));
}

QTEST_GUILESS_MAIN(AccessibleResultsTest)
#include "test_accessible_results.moc"
