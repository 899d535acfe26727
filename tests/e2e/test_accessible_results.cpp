// The standings for a screen reader, end to end: reached from the menu by the keyboard, the
// class bar gives the class shown as its value and every row of the table's picture is read.
#include "E2eRun.h"

#include <QJsonArray>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString kBeforeAustin = QStringLiteral("2015-04-08T10:00:00Z");

QList<QJsonObject> nodes(const QJsonObject &tree)
{
    QList<QJsonObject> out{tree};
    for (const QJsonValue &child : tree["children"].toArray())
        out += nodes(child.toObject());
    return out;
}

QJsonObject nodeWithRole(const QJsonObject &tree, const QString &role)
{
    for (const QJsonObject &n : nodes(tree)) {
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
    for (const QJsonObject &n : nodes(run.accessible[0])) {
        if (n["role"].toString() == QLatin1String("Row"))
            rows << n;
    }
    QVERIFY(rows.size() > 3);
    for (int i = 0; i < rows.size(); ++i) {
        QVERIFY2(QRegularExpression(QStringLiteral("^%1\\. \\S.*, \\d+ points$").arg(i + 1)).match(rows[i]["name"].toString()).hasMatch(),
                 qPrintable(rows[i]["name"].toString()));
    }
}

QTEST_GUILESS_MAIN(AccessibleResultsTest)
#include "test_accessible_results.moc"
