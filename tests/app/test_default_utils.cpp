// The shared base's track-time conversion: which offset it takes, and both zone settings.
#include "app/utils/DefaultUtils.h"
#include "platform/Dialogs.h"
#include "platform/LocalStore.h"
#include "platform/Stage.h"

#include <QTemporaryDir>
#include <QTest>

#include <optional>

using namespace brisquel;

namespace {

/// A root on a store of its own, in a folder that goes with it.
struct RootOnStore {
    QTemporaryDir dir;
    Stage stage{DeviceFacts{}};
    NativeDialogs dialogs;
    DefaultUtils root{&stage, &dialogs};
    RootOnStore() { root.openStore(dir.path()); }
};

} // namespace

class DefaultUtilsTest : public QObject {
    Q_OBJECT
private slots:
    void trackTimeOffsetOrder_data();
    void trackTimeOffsetOrder();
    void heldValuesWriteThrough();
    void heldWritesCommitTogether();
};

void DefaultUtilsTest::trackTimeOffsetOrder_data()
{
    QTest::addColumn<QString>("zone");
    QTest::addColumn<QVariant>("explicitOffset");
    QTest::addColumn<QString>("forecastOffset"); // location/timezone/@utcoffsetMinutes, "" for none
    QTest::addColumn<int>("raceOffset");
    QTest::addColumn<QString>("shown");

    // 14:00 at the track; the device (Amsterdam) is at +120 in April.
    QTest::newRow("explicit offset wins") << "m" << QVariant(180) << "-300" << 60 << "13:00";
    QTest::newRow("empty explicit offset is 0") << "m" << QVariant(QString()) << "-300" << 60 << "16:00";
    QTest::newRow("then the forecast's location") << "m" << QVariant() << "-300" << 60 << "21:00";
    QTest::newRow("then the next race") << "m" << QVariant() << "" << 60 << "15:00";
    QTest::newRow("track time keeps the wall clock") << "t" << QVariant(180) << "-300" << 60 << "14:00";
    QTest::newRow("no setting is track time too") << "" << QVariant(180) << "-300" << 60 << "14:00";
}

void DefaultUtilsTest::trackTimeOffsetOrder()
{
    QFETCH(QString, zone);
    QFETCH(QVariant, explicitOffset);
    QFETCH(QString, forecastOffset);
    QFETCH(int, raceOffset);
    QFETCH(QString, shown);

    Stage stage(DeviceFacts{});
    NativeDialogs dialogs;
    DefaultUtils root(&stage, &dialogs);
    QTemporaryDir dir;
    root.openStore(dir.path());
    if (!zone.isEmpty())
        root.saveLocalItem(QStringLiteral("timeZone"), StoreValue::text(zone));
    const QString timezone = forecastOffset.isEmpty()
            ? QString()
            : QStringLiteral("<timezone id=\"x\" utcoffsetMinutes=\"%1\"/>").arg(forecastOffset);
    root.setCurrentForecast(ForecastDocument::parse(
            QStringLiteral("<weatherdata><location>%1</location><forecast><tabular/></forecast></weatherdata>")
                    .arg(timezone)));
    root.setNextRaceOffsetMinutes(raceOffset);

    const QDateTime wallClock(QDate(2015, 4, 12), QTime(14, 0));
    const QDateTime result = root.unit(QStringLiteral("timeZoneT"), wallClock, explicitOffset).toDateTime();
    QCOMPARE(result.toString(QStringLiteral("HH:mm")), shown);
}

void DefaultUtilsTest::heldValuesWriteThrough()
{
    RootOnStore fixture;
    DefaultUtils &root = fixture.root;
    QTemporaryDir &dir = fixture.dir;
    const QString key = QStringLiteral("timeZone");
    QVERIFY(!root.checkLocalItem(key));

    // A write reaches the file at once, whoever reads it next.
    root.saveLocalItem(key, StoreValue::text(QStringLiteral("t")));
    QVERIFY(root.checkLocalItem(key));
    QCOMPARE(LocalStore(dir.path(), QStringLiteral("Brisquel")).load(key).toText(), QStringLiteral("t"));

    // Another kind is another value: written, not skipped as "the same".
    root.saveLocalItems({{key, StoreValue::number(1)}, {QStringLiteral("degreeUnit"), StoreValue::text(QStringLiteral("f"))}});
    LocalStore other(dir.path(), QStringLiteral("Brisquel"));
    QCOMPARE(other.load(key).kind, StoreValue::Kind::Number);
    QCOMPARE(other.load(QStringLiteral("degreeUnit")).toText(), QStringLiteral("f"));

    // A store opened afresh is read afresh.
    other.save(key, StoreValue::text(QStringLiteral("m")));
    root.openStore(dir.path());
    QCOMPARE(root.loadLocalItem(key).toText(), QStringLiteral("m"));
}

void DefaultUtilsTest::heldWritesCommitTogether()
{
    RootOnStore fixture;
    DefaultUtils &root = fixture.root;
    QTemporaryDir &dir = fixture.dir;
    LocalStore other(dir.path(), QStringLiteral("Brisquel"));
    const QString stamp = QStringLiteral("raceDataCacheTime");
    QVERIFY(root.loadLocalItem(QStringLiteral("GPRemind")).isAbsent());
    // The push preferences' handle answers meanwhile: the defaults must not undo its choice.
    other.save(QStringLiteral("GPRemind"), StoreValue::boolean(false));
    const int commits = LocalStore::commitCount();

    root.holdWrites();
    root.saveLocalItems({{stamp, StoreValue::number(5)}, {QStringLiteral("raceDataCache"), StoreValue::xml(QStringLiteral("<season/>"))}});
    QCOMPARE(root.applyDefaults(QStringLiteral("nl")), QStringLiteral("nl"));
    root.saveLocalItem(QStringLiteral("pageviews"), StoreValue::text(QStringLiteral("1")));
    // Held: the root reads its own writes, the file has none of them yet.
    QCOMPARE(root.loadLocalItem(stamp).toNumber(), 5.0);
    QCOMPARE(root.loadLocalItem(QStringLiteral("degreeUnit")).toText(), QStringLiteral("c"));
    QVERIFY(other.load(stamp).isAbsent());
    QCOMPARE(LocalStore::commitCount(), commits);

    root.commitHeldWrites();
    QCOMPARE(LocalStore::commitCount(), commits + 1);
    QCOMPARE(other.load(stamp).toNumber(), 5.0);
    QCOMPARE(other.load(QStringLiteral("interfaceLanguage")).toText(), QStringLiteral("nl"));
    QCOMPARE(other.load(QStringLiteral("pageviews")).toText(), QStringLiteral("1")); // the later write wins
    QCOMPARE(other.load(QStringLiteral("GPRemind")).truth(), false);

    // Writing through again.
    root.saveLocalItem(stamp, StoreValue::number(6));
    QCOMPARE(other.load(stamp).toNumber(), 6.0);
    root.commitHeldWrites(); // nothing held: no commit
    QCOMPARE(LocalStore::commitCount(), commits + 2);
}

QTEST_MAIN(DefaultUtilsTest)
#include "test_default_utils.moc"
