// The default rules of the data set-up on a real store.
#include "app/utils/StoreDefaults.h"
#include "platform/LocalStore.h"

#include <QTemporaryDir>
#include <QTest>

using namespace brisquel;

using Entries = QList<QPair<QString, StoreValue>>;
// Runs the start-up default rules against a LocalStore in a temporary directory and reads the
// outcome back from it. The rules get a lookup function and the device language, and return the
// writes to make along with the language to install; the helper applyStoreDefaults carries those
// writes out. The tests cover an empty store, repeated starts and single rules given as entries
// before and after. The metatype declaration lets a list of entries serve as a test column.
Q_DECLARE_METATYPE(Entries)

namespace {

/// The rules on a real store, their writes saved together as start-up saves them. Returns the
/// interface language to install.
QString applyStoreDefaults(LocalStore &store, const QString &deviceLanguage)
{
    // The rules see the store only through this lookup and change nothing themselves, so all their
    // decisions rest on the values from before the save.
    const StoreDefaults defaults =
            storeDefaults([&store](const QString &key) { return store.load(key); }, deviceLanguage);
    // A start with nothing to correct must not touch the store: laterStartCommitsNothing compares
    // commit counts and relies on this.
    if (!defaults.writes.isEmpty())
        store.save(defaults.writes);
    return defaults.language;
}

} // namespace

class StoreDefaultsTest : public QObject {
    Q_OBJECT
private slots:
    void firstStart();
    void laterStartCommitsNothing();
    void rules_data();
    void rules();
};

void StoreDefaultsTest::firstStart()
{
    QTemporaryDir dir;
    LocalStore store(dir.path(), QStringLiteral("Brisquel"));
    QCOMPARE(applyStoreDefaults(store, QStringLiteral("nl")), QStringLiteral("nl"));
    const QHash<QString, QString> expected{
            {"degreeUnit", "c"}, {"speedUnit", "k"}, {"timeZone", "m"}, {"interfaceLanguage", "nl"},
            {"pageviews", "0"}, {"newsLang", "&ned=uk&hl=en&gl=en"}, {"fancyNewsLang", "U.K."},
            {"sortNews", "&scoring="}, {"latestVersion", "1.81"}};
    for (auto it = expected.begin(); it != expected.end(); ++it)
        QCOMPARE(store.load(it.key()).toText(), it.value());
    // The kind is checked as well as the truth value, which proves that a Bool was stored and not
    // just something that reads as false.
    QCOMPARE(store.load("showGraphValues").kind, StoreValue::Kind::Bool);
    QCOMPARE(store.load("showGraphValues").truth(), false);
    for (const char *key : {"GPRemind", "SessionRemind", "ResultAlert"})
        QCOMPARE(store.load(key).truth(), true);
    QCOMPARE(store.load("ignoreFP").truth(), false);
    // Caches are only written by downloads.
    QVERIFY(!store.contains("raceDataCacheTime"));
    QVERIFY(!store.contains("forecastCacheTime"));
}

void StoreDefaultsTest::laterStartCommitsNothing()
{
    QTemporaryDir dir;
    LocalStore store(dir.path(), QStringLiteral("Brisquel"));
    applyStoreDefaults(store, QStringLiteral("en"));
    // The counter is static and shared by every store in the process, so the test compares against
    // a reading taken here and not against a fixed number.
    const int commits = LocalStore::commitCount();
    applyStoreDefaults(store, QStringLiteral("en"));
    QCOMPARE(LocalStore::commitCount(), commits);
    // A chosen region reads back as itself from then on.
    store.save(QStringLiteral("newsLang"), StoreValue::text(QStringLiteral("&ned=es_cl&hl=xx&gl=xx")));
    // This start does write: it turns the xx parts into es and sets the name to Chile. Only the
    // start after it must leave the commit count alone.
    applyStoreDefaults(store, QStringLiteral("en"));
    const int afterChoice = LocalStore::commitCount();
    applyStoreDefaults(store, QStringLiteral("en"));
    QCOMPARE(LocalStore::commitCount(), afterChoice);
    QCOMPARE(store.load(QStringLiteral("fancyNewsLang")).toText(), QStringLiteral("Chile"));
}

void StoreDefaultsTest::rules_data()
{
    QTest::addColumn<Entries>("before");
    QTest::addColumn<QString>("deviceLanguage");
    QTest::addColumn<Entries>("after");
    const auto text = StoreValue::text;
    // The three units are kept or reset as a group. With timeZone missing, the stored f and m are
    // given up for c and k, although both were set.
    QTest::newRow("one unit missing resets the group")
            << Entries{{"degreeUnit", text("f")}, {"speedUnit", text("m")}} << "en"
            << Entries{{"degreeUnit", text("c")}, {"speedUnit", text("k")}, {"timeZone", text("m")}};
    QTest::newRow("an empty unit counts as missing")
            << Entries{{"degreeUnit", text("f")}, {"speedUnit", text("m")}, {"timeZone", text("")}} << "en"
            << Entries{{"degreeUnit", text("c")}, {"speedUnit", text("k")}, {"timeZone", text("m")}};
    QTest::newRow("complete unit group kept")
            << Entries{{"degreeUnit", text("f")}, {"speedUnit", text("m")}, {"timeZone", text("t")}} << "en"
            << Entries{{"degreeUnit", text("f")}, {"speedUnit", text("m")}, {"timeZone", text("t")}};
    // For these keys being present is enough. The number 0 would read as false, but it is neither
    // replaced nor converted to a Bool.
    QTest::newRow("reminder 0 kept (presence test)")
            << Entries{{"GPRemind", StoreValue::number(0)}, {"ignoreFP", StoreValue::number(1)}} << "en"
            << Entries{{"GPRemind", StoreValue::number(0)}, {"ignoreFP", StoreValue::number(1)}};
    // Unlike the reminders, this key is replaced when it holds the number 0. The text "0" takes
    // its place, a change that shows in the kind.
    QTest::newRow("pageviews 0 as a number counts as missing")
            << Entries{{"pageviews", StoreValue::number(0)}} << "en" << Entries{{"pageviews", text("0")}};
    // This exact older string is rewritten: ned stays uk while hl and gl go from uk to en.
    QTest::newRow("old news default replaced")
            << Entries{{"newsLang", text("&ned=uk&hl=uk&gl=uk")}} << "en"
            << Entries{{"newsLang", text("&ned=uk&hl=en&gl=en")}};
    // The edition es_cl is what identifies the region. The rest of the string and the display name
    // are rebuilt from the table, so xx becomes es and the stale "U.K." becomes Chile.
    QTest::newRow("chosen region read back from the table")
            << Entries{{"newsLang", text("&ned=es_cl&hl=xx&gl=xx")}, {"fancyNewsLang", text("U.K.")}} << "en"
            << Entries{{"newsLang", text("&ned=es_cl&hl=es&gl=es")}, {"fancyNewsLang", text("Chile")}};
    // The name follows the stored edition, here en, and not the other way round; "U.K." belongs to
    // the edition uk.
    QTest::newRow("region chosen as U.K. shows as the first row")
            << Entries{{"newsLang", text("&ned=en&hl=en&gl=en")}, {"fancyNewsLang", text("U.K.")}} << "en"
            << Entries{{"newsLang", text("&ned=en&hl=en&gl=en")}, {"fancyNewsLang", text("English (Default)")}};
    // An edition that the table lacks gives nothing to rebuild from, so both the string and the
    // name are left alone.
    QTest::newRow("unknown edition kept as it is")
            << Entries{{"newsLang", text("&ned=zz&hl=zz&gl=zz")}, {"fancyNewsLang", text("Elsewhere")}} << "en"
            << Entries{{"newsLang", text("&ned=zz&hl=zz&gl=zz")}, {"fancyNewsLang", text("Elsewhere")}};
    // Only the name is stored here. The missing newsLang is filled with the uk default, which
    // agrees with that name.
    QTest::newRow("default region keeps its name")
            << Entries{{"fancyNewsLang", text("U.K.")}} << "en"
            << Entries{{"newsLang", text("&ned=uk&hl=en&gl=en")}, {"fancyNewsLang", text("U.K.")}};
    QTest::newRow("device language outside the six") << Entries{} << "pt"
            << Entries{{"interfaceLanguage", text("en")}};
    QTest::newRow("stored language wins over the device")
            << Entries{{"interfaceLanguage", text("it")}} << "de" << Entries{{"interfaceLanguage", text("it")}};
    // With followDeviceLanguage true the stored it gives way to de; with the flag absent or false,
    // as in the rows around, the stored language stays.
    QTest::newRow("device language followed: the device wins at every start")
            << Entries{{"interfaceLanguage", text("it")}, {"followDeviceLanguage", StoreValue::boolean(true)}} << "de"
            << Entries{{"interfaceLanguage", text("de")}, {"followDeviceLanguage", StoreValue::boolean(true)}};
    // Following the device still goes through the choice of supported languages: pt is not among
    // them, so the result is en and not the stored it.
    QTest::newRow("device language followed, outside the six")
            << Entries{{"interfaceLanguage", text("it")}, {"followDeviceLanguage", StoreValue::boolean(true)}} << "pt"
            << Entries{{"interfaceLanguage", text("en")}};
    QTest::newRow("following given up: the choice stays")
            << Entries{{"interfaceLanguage", text("it")}, {"followDeviceLanguage", StoreValue::boolean(false)}} << "de"
            << Entries{{"interfaceLanguage", text("it")}};
}

void StoreDefaultsTest::rules()
{
    QFETCH(Entries, before);
    QFETCH(QString, deviceLanguage);
    QFETCH(Entries, after);
    QTemporaryDir dir;
    LocalStore store(dir.path(), QStringLiteral("Brisquel"));
    // The store is filled before the rules run, since they decide by what they find there.
    for (const auto &[key, value] : before)
        store.save(key, value);
    applyStoreDefaults(store, deviceLanguage);
    // Just the listed keys are compared. Defaults written for other keys do not matter to a row,
    // which lets each one show a single rule.
    for (const auto &[key, value] : after) {
        // Kind and value are compared separately, so that a number 0 and a text "0" cannot pass
        // for each other.
        QCOMPARE(store.load(key).kind, value.kind);
        QCOMPARE(store.load(key).value, value.value);
    }
}

QTEST_GUILESS_MAIN(StoreDefaultsTest)
#include "test_store_defaults.moc"
