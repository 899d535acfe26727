/*
 * Exercises the key-value store on real SQLite files: what a value keeps across closing and
 * reopening, how two handles on one file see each other, and what becomes of files that are empty,
 * foreign or damaged. Every test function gets a fresh folder from init(), and most open a store
 * named "Brisquel" there, so the file is Brisquel.sqlite. Persistence is shown by opening a second
 * store on the same folder, and damage is made by writing to the file behind the store's back. The
 * last two tables need no file and pin down how a value converts to truth, text and number.
 */
#include "platform/LocalStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

using namespace brisquel;

// Lets a StoreValue be a column of a test table and be fetched back from it.
Q_DECLARE_METATYPE(brisquel::StoreValue)

namespace {

constexpr int kPageBytes = 4096; // SQLite's default page size

/// Fills a store in `dir` with enough keys to span many pages.
void fillStore(const QString &dir)
{
    // The store is local, so it is closed before the caller reads or damages its file.
    LocalStore store(dir, QStringLiteral("Brisquel"));
    // Keys run from key000 to key299. Key and value take 46 bytes, 13,800 in all, more than three
    // pages of 4096 hold, so the file reaches the four pages that zeroPagesTwoToFour() demands.
    for (int i = 0; i < 300; ++i)
        store.save(QStringLiteral("key%1").arg(i, 3, 10, QLatin1Char('0')), StoreValue::text(QString(40, QLatin1Char('v'))));
}

/// Zeroes pages 2 to 4 of a store file, leaving its header page sound.
bool zeroPagesTwoToFour(const QString &path)
{
    QFile file(path);
    // The file must already hold 16,384 bytes, so that the zeros replace pages and never lengthen
    // the file. Page 1 ends at offset 4096, where writing starts.
    if (!file.open(QIODevice::ReadWrite) || file.size() < 4 * kPageBytes || !file.seek(kPageBytes))
        return false;
    // Covers offsets 4096 to 16,383. The file is closed, and so flushed, on return.
    return file.write(QByteArray(3 * kPageBytes, '\0')) == 3 * kPageBytes;
}

// Gives the bare names of the files a store has moved out of its way, without their folder.
QStringList setAsideFiles(const QString &dir)
{
    return QDir(dir).entryList({QStringLiteral("Brisquel.sqlite.invalid-*")});
}

} // namespace

class LocalStoreTest : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        // Replacing the pointer deletes the previous test's folder with its files, so no test
        // finds another's store.
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
    }

    void kindsSurviveReopening_data();
    void kindsSurviveReopening();
    void absentDiffersFromFalseAndZero();
    void overwriteReplacesKind();
    void secondHandleSeesWritesAtOnce();
    void keysAreSorted();
    void keysAreNeverSql();
    void emptyFileBecomesStore();
    void untouchedNewStoreReadsEmpty();
    void invalidFileIsSetAside_data();
    void invalidFileIsSetAside();
    void damageFoundLaterIsSetAside();
    void groupedWriteIsAllOrNothing();
    void unwritableFolderKeepsTheRunInMemory();
    void missingTest_data();
    void missingTest();
    void truthAndText_data();
    void truthAndText();

private:
    QString dir() const { return m_dir->path(); }

    std::unique_ptr<QTemporaryDir> m_dir; ///< fresh for every test function
};

void LocalStoreTest::kindsSurviveReopening_data()
{
    QTest::addColumn<StoreValue>("value");
    QTest::newRow("text") << StoreValue::text(QStringLiteral("&ned=uk&hl=en&gl=en"));
    QTest::newRow("empty text") << StoreValue::text(QString());
    // Too large for 32 bits but exact in a double, so any narrowing on the way to the file or back
    // would show.
    QTest::newRow("number ms") << StoreValue::number(1766476800123.0);
    QTest::newRow("fraction") << StoreValue::number(0.1);
    QTest::newRow("zero") << StoreValue::number(0);
    QTest::newRow("true") << StoreValue::boolean(true);
    QTest::newRow("false") << StoreValue::boolean(false);
    QTest::newRow("xml") << StoreValue::xml(QStringLiteral("<weatherdata><a b=\"1\"/></weatherdata>"));
    // Must come back as text; a column that turned "0" into a number would fail the kind and type
    // checks.
    QTest::newRow("text looking like a number") << StoreValue::text(QStringLiteral("0"));
}

void LocalStoreTest::kindsSurviveReopening()
{
    QFETCH(StoreValue, value);
    {
        LocalStore store(dir(), QStringLiteral("Brisquel"));
        store.save(QStringLiteral("k"), value);
    }
    // The first store has been closed by the end of its block, so this one can only know what the
    // file holds.
    LocalStore reopened(dir(), QStringLiteral("Brisquel"));
    const StoreValue back = reopened.load(QStringLiteral("k"));
    QCOMPARE(back.kind, value.kind);
    QCOMPARE(back.value, value.value);
    // Variants of different numeric types can compare equal, such as an integer 1 and a double
    // 1.0, so the type is checked on its own.
    QCOMPARE(back.value.typeId(), value.value.typeId());
}

void LocalStoreTest::absentDiffersFromFalseAndZero()
{
    LocalStore store(dir(), QStringLiteral("Brisquel"));
    store.save(QStringLiteral("GPRemind"), StoreValue::number(0));
    store.save(QStringLiteral("showGraphValues"), StoreValue::boolean(false));

    QVERIFY(store.contains(QStringLiteral("GPRemind")));
    QVERIFY(store.contains(QStringLiteral("showGraphValues")));
    QVERIFY(!store.contains(QStringLiteral("ignoreFP")));
    QVERIFY(store.load(QStringLiteral("ignoreFP")).isAbsent());
    QVERIFY(!store.load(QStringLiteral("GPRemind")).isAbsent());
    // Missing is wider than absent: a stored 0 is there, yet counts as missing.
    QVERIFY(store.load(QStringLiteral("GPRemind")).isMissing());
    QVERIFY(!store.load(QStringLiteral("showGraphValues")).isAbsent());
}

void LocalStoreTest::overwriteReplacesKind()
{
    LocalStore store(dir(), QStringLiteral("Brisquel"));
    store.save(QStringLiteral("GPRemind"), StoreValue::boolean(true));
    // Same key, other kind: the kind has to change with the value, and the key must still be
    // listed once.
    store.save(QStringLiteral("GPRemind"), StoreValue::number(1));
    QCOMPARE(store.load(QStringLiteral("GPRemind")).kind, StoreValue::Kind::Number);
    QCOMPARE(store.keys(), QStringList{QStringLiteral("GPRemind")});
}

void LocalStoreTest::secondHandleSeesWritesAtOnce()
{
    LocalStore root(dir(), QStringLiteral("Brisquel"));
    // Two handles open on the same file at the same time, neither reopened during the test.
    LocalStore push(dir(), QStringLiteral("Brisquel"));
    QVERIFY(push.load(QStringLiteral("notificationID")).isAbsent());

    push.save(QStringLiteral("notificationID"), StoreValue::text(QStringLiteral("abc")));
    QCOMPARE(root.load(QStringLiteral("notificationID")).toText(), QStringLiteral("abc"));
    root.save(QStringLiteral("notificationID"), StoreValue::text(QStringLiteral("def")));
    // This handle wrote "abc" itself, so an answer from its own memory would be out of date here.
    QCOMPARE(push.load(QStringLiteral("notificationID")).toText(), QStringLiteral("def"));

    // Committed to the file: a plain SQLite reader sees it too.
    {
        // The block ends the database and query objects before removeDatabase(), which otherwise
        // warns that the connection is still in use.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("probe"));
        db.setDatabaseName(root.filePath());
        QVERIFY(db.open());
        QSqlQuery q(db);
        QVERIFY(q.exec(QStringLiteral("SELECT kind, value FROM items WHERE key = 'notificationID'")));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("text"));
        QCOMPARE(q.value(1).toString(), QStringLiteral("def"));
        QSqlQuery v(db);
        QVERIFY(v.exec(QStringLiteral("PRAGMA user_version")) && v.next());
        // The version in the file is part of what makes a store valid; the "wrong version" row of
        // invalidFileIsSetAside relies on it.
        QCOMPARE(v.value(0).toInt(), 1);
    }
    QSqlDatabase::removeDatabase(QStringLiteral("probe"));
}

void LocalStoreTest::keysAreSorted()
{
    LocalStore store(dir(), QStringLiteral("Brisquel"));
    // Saved out of alphabetical order on purpose, so that order of insertion would not pass.
    for (const char *key : {"timeZone", "degreeUnit", "speedUnit"})
        store.save(QString::fromLatin1(key), StoreValue::text(QStringLiteral("x")));
    QCOMPARE(store.keys(), (QStringList{QStringLiteral("degreeUnit"), QStringLiteral("speedUnit"),
                                        QStringLiteral("timeZone")}));
    QCOMPARE(store.filePath(), QDir(dir()).filePath(QStringLiteral("Brisquel.sqlite")));
}

void LocalStoreTest::keysAreNeverSql()
{
    LocalStore store(dir(), QStringLiteral("Brisquel"));
    // Pasted into a statement, the quote would end the string and the rest would drop the table.
    // The second save and the count of two keys show that the table is still there.
    const QString nasty = QStringLiteral("x'); DROP TABLE items; --");
    store.save(nasty, StoreValue::text(QStringLiteral("it's")));
    store.save(QStringLiteral("other"), StoreValue::boolean(true));
    QCOMPARE(store.load(nasty).toText(), QStringLiteral("it's"));
    QCOMPARE(store.keys().size(), 2);
}

void LocalStoreTest::emptyFileBecomesStore()
{
    QFile file(QDir(dir()).filePath(QStringLiteral("Brisquel.sqlite")));
    // Opening for writing creates a file of length zero, which SQLite takes as an empty database.
    // It must be used as a new store and not set aside.
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    {
        LocalStore store(dir(), QStringLiteral("Brisquel"));
        store.save(QStringLiteral("pageviews"), StoreValue::text(QStringLiteral("0")));
    }
    LocalStore reopened(dir(), QStringLiteral("Brisquel"));
    QCOMPARE(reopened.load(QStringLiteral("pageviews")).toText(), QStringLiteral("0"));
    QCOMPARE(QDir(dir()).entryList({QStringLiteral("*.invalid-*")}).size(), 0);
}

void LocalStoreTest::untouchedNewStoreReadsEmpty()
{
    // A new store gets its table with its first write; until then it reads as empty, quietly,
    // and a run killed before that write leaves a file the next start takes as new.
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
    {
        LocalStore store(dir(), QStringLiteral("Brisquel"));
        QVERIFY(store.load(QStringLiteral("pageviews")).isAbsent());
        QVERIFY(!store.contains(QStringLiteral("pageviews")));
        QVERIFY(store.keys().isEmpty());
    }
    LocalStore reopened(dir(), QStringLiteral("Brisquel"));
    reopened.save(QStringLiteral("pageviews"), StoreValue::text(QStringLiteral("0")));
    // A third handle reads the key while `reopened` is still open, so the first write must have
    // made the table and committed by then.
    QCOMPARE(LocalStore(dir(), QStringLiteral("Brisquel")).keys(), QStringList{QStringLiteral("pageviews")});
    QCOMPARE(QDir(dir()).entryList({QStringLiteral("*.invalid-*")}).size(), 0);
}

void LocalStoreTest::invalidFileIsSetAside_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("sql"); // run on a fresh SQLite file when content is empty
    QTest::newRow("not sqlite") << QByteArray("this is not a database, just text\n") << QString();
    QTest::newRow("wrong schema") << QByteArray()
                                  << QStringLiteral("CREATE TABLE other(a, b)");
    // Plain SQL leaves user_version at 0, where a store's file has 1, so a table of the right name
    // is not enough.
    QTest::newRow("wrong version") << QByteArray()
                                   << QStringLiteral("CREATE TABLE items(key TEXT PRIMARY KEY, kind TEXT NOT NULL, value)");
    // A sound header over damaged pages: every read and write would fail with "malformed".
    QTemporaryDir maker;
    // The damaged file is built once in a folder that goes away with this function; its bytes
    // travel in the content column.
    fillStore(maker.path());
    const QString path = QDir(maker.path()).filePath(QStringLiteral("Brisquel.sqlite"));
    QVERIFY(zeroPagesTwoToFour(path));
    QFile damaged(path);
    QVERIFY(damaged.open(QIODevice::ReadOnly));
    QTest::newRow("pages 2 to 4 zeroed") << damaged.readAll() << QString();
}

void LocalStoreTest::invalidFileIsSetAside()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, sql);
    const QString path = QDir(dir()).filePath(QStringLiteral("Brisquel.sqlite"));
    // An empty sql column means that the content is written as it is; otherwise SQLite makes the
    // file.
    if (sql.isEmpty()) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    } else {
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("maker"));
            db.setDatabaseName(path);
            QVERIFY(db.open());
            QSqlQuery q(db);
            QVERIFY(q.exec(sql));
        }
        QSqlDatabase::removeDatabase(QStringLiteral("maker"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Read back so that the comparison at the end has the exact bytes for these rows too.
        content = file.readAll();
    }

    // Has to be announced before the store opens. It also makes the warning a requirement, as the
    // test fails if the message never comes.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("not a valid store; set aside")));
    LocalStore store(dir(), QStringLiteral("Brisquel"));
    // The store must be usable at once after setting the file aside, with nothing but the new key
    // in it.
    store.save(QStringLiteral("degreeUnit"), StoreValue::text(QStringLiteral("c")));
    QCOMPARE(store.load(QStringLiteral("degreeUnit")).toText(), QStringLiteral("c"));
    QCOMPARE(store.keys(), QStringList{QStringLiteral("degreeUnit")});

    const QStringList aside = QDir(dir()).entryList({QStringLiteral("Brisquel.sqlite.invalid-*")});
    QCOMPARE(aside.size(), 1);
    QVERIFY(QRegularExpression(QStringLiteral("^Brisquel\\.sqlite\\.invalid-\\d{14}$")).match(aside.first()).hasMatch());
    QFile kept(QDir(dir()).filePath(aside.first()));
    QVERIFY(kept.open(QIODevice::ReadOnly));
    // Setting aside moves the user's data and does not alter it: the kept file equals the old one
    // byte for byte.
    QCOMPARE(kept.readAll(), content);
}

void LocalStoreTest::damageFoundLaterIsSetAside()
{
    fillStore(dir());
    LocalStore store(dir(), QStringLiteral("Brisquel"));
    // Reading while the file is still sound makes sure that the store opened it as valid, so the
    // damage is met later, by the save.
    QCOMPARE(store.load(QStringLiteral("key000")).toText(), QString(40, QLatin1Char('v')));
    // The file is damaged while the store is open (another program), which counts its change in
    // the header so that the open store reads the file again.
    QVERIFY(zeroPagesTwoToFour(store.filePath()));
    QFile header(store.filePath());
    // Bytes 24 to 27 of an SQLite header hold the file change counter. A value other than the one
    // remembered makes the open connection drop its cached pages, which would hide the damage.
    QVERIFY(header.open(QIODevice::ReadWrite) && header.seek(24) && header.write("\x7f\x7f\x7f\x7f") == 4);
    // Flushes the new counter to the file before the store writes.
    header.close();
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("is damaged")));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("not a valid store; set aside")));
    store.save(QStringLiteral("degreeUnit"), StoreValue::text(QStringLiteral("f")));
    QCOMPARE(setAsideFiles(dir()).size(), 1);
    // The write that found the damage went into the fresh store, and the fresh store persists.
    LocalStore reopened(dir(), QStringLiteral("Brisquel"));
    QCOMPARE(reopened.keys(), QStringList{QStringLiteral("degreeUnit")});
    QCOMPARE(reopened.load(QStringLiteral("degreeUnit")).toText(), QStringLiteral("f"));
}

void LocalStoreTest::groupedWriteIsAllOrNothing()
{
    LocalStore store(dir(), QStringLiteral("Brisquel"));
    // Saved before the trigger exists, since the trigger would refuse the document.
    store.save(QStringLiteral("forecastCacheTime"), StoreValue::number(1));
    store.save(QStringLiteral("dayforecastCache"), StoreValue::xml(QStringLiteral("<old/>")));
    {
        // Another connection makes the second write of a group fail.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("saboteur"));
        db.setDatabaseName(store.filePath());
        QVERIFY(db.open());
        QSqlQuery q(db);
        // A trigger is stored in the database file, so it also acts on the store's own connection.
        // It refuses just the one key and lets the time stamp through.
        QVERIFY(q.exec(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON items WHEN NEW.key = 'dayforecastCache' "
                                      "BEGIN SELECT RAISE(ABORT, 'refused'); END")));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("saboteur"));

    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("cannot be written.*refused")));
    // Both values go in one call. Written separately, they could leave the stamp 2 beside
    // "<old/>", and a stale document would pass for a new one.
    store.save({{QStringLiteral("forecastCacheTime"), StoreValue::number(2)},
                {QStringLiteral("dayforecastCache"), StoreValue::xml(QStringLiteral("<new/>"))}});
    // No stamp without its document.
    QCOMPARE(store.load(QStringLiteral("forecastCacheTime")).toNumber(), 1.0);
    QCOMPARE(store.load(QStringLiteral("dayforecastCache")).toText(), QStringLiteral("<old/>"));
    // This group avoids the refused key and must go through, which also shows that the failed
    // group left nothing behind to block later writes.
    store.save({{QStringLiteral("forecastCacheTime"), StoreValue::number(3)},
                {QStringLiteral("hourforecastCache"), StoreValue::xml(QStringLiteral("<hour/>"))}});
    QCOMPARE(store.load(QStringLiteral("forecastCacheTime")).toNumber(), 3.0);
    QCOMPARE(store.load(QStringLiteral("hourforecastCache")).toText(), QStringLiteral("<hour/>"));
}

void LocalStoreTest::unwritableFolderKeepsTheRunInMemory()
{
    // A folder that cannot be made: its parent is a file.
    QFile blocker(QDir(dir()).filePath(QStringLiteral("file")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // A path below a plain file can never become a folder, whatever rights the user running the
    // test has.
    const QString folder = blocker.fileName() + QStringLiteral("/store");
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("cannot be opened.*in memory only")));
    LocalStore store(folder, QStringLiteral("Brisquel"));
    // Saving and loading must go on working within the run although there is no file behind them.
    store.save(QStringLiteral("degreeUnit"), StoreValue::text(QStringLiteral("c")));
    QCOMPARE(store.load(QStringLiteral("degreeUnit")).toText(), QStringLiteral("c"));
    QVERIFY(QFileInfo(blocker.fileName()).isFile()); // nothing of the user's is touched
}

// Missing is not the reverse of truth(): the text "0" is not missing here, yet its truth is false
// in truthAndText_data(). For text, only being empty counts.
void LocalStoreTest::missingTest_data()
{
    QTest::addColumn<StoreValue>("value");
    QTest::addColumn<bool>("missing");
    QTest::newRow("absent") << StoreValue() << true;
    QTest::newRow("false") << StoreValue::boolean(false) << true;
    QTest::newRow("true") << StoreValue::boolean(true) << false;
    QTest::newRow("0") << StoreValue::number(0) << true;
    // NaN counts as missing just as 0 does, so a failed calculation that was stored reads like no
    // setting.
    QTest::newRow("NaN") << StoreValue::number(std::nan("")) << true;
    QTest::newRow("1") << StoreValue::number(1) << false;
    QTest::newRow("empty text") << StoreValue::text(QString()) << true;
    QTest::newRow("text 0") << StoreValue::text(QStringLiteral("0")) << false;
    QTest::newRow("text c") << StoreValue::text(QStringLiteral("c")) << false;
    QTest::newRow("empty xml") << StoreValue::xml(QString()) << true;
}

void LocalStoreTest::missingTest()
{
    QFETCH(StoreValue, value);
    QFETCH(bool, missing);
    QCOMPARE(value.isMissing(), missing);
}

// Each row gives one value and its three readings. Text has a number only if it reads as one: "12"
// gives 12, "m" gives NaN.
void LocalStoreTest::truthAndText_data()
{
    QTest::addColumn<StoreValue>("value");
    QTest::addColumn<bool>("truth");
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("number"); // NaN: not numeric
    const double nan = std::nan("");
    // Nothing stored reads as NaN, while a stored false reads as 0, so the two stay apart as
    // numbers too.
    QTest::newRow("absent") << StoreValue() << false << QString() << nan;
    QTest::newRow("false") << StoreValue::boolean(false) << false << "false" << 0.0;
    QTest::newRow("true") << StoreValue::boolean(true) << true << "true" << 1.0;
    QTest::newRow("0") << StoreValue::number(0) << false << "0" << 0.0;
    // The sign of a negative zero must not reach the text.
    QTest::newRow("-0") << StoreValue::number(-0.0) << false << "0" << 0.0;
    QTest::newRow("1") << StoreValue::number(1) << true << "1" << 1.0;
    // Written out in all its digits; the usual short form of a double would turn it into an
    // exponent and lose some.
    QTest::newRow("ms") << StoreValue::number(1766476800123.0) << true << "1766476800123" << 1766476800123.0;
    QTest::newRow("0.1") << StoreValue::number(0.1) << true << "0.1" << 0.1;
    QTest::newRow("-2.5") << StoreValue::number(-2.5) << true << "-2.5" << -2.5;
    QTest::newRow("text 0") << StoreValue::text(QStringLiteral("0")) << false << "0" << 0.0;
    QTest::newRow("text 12") << StoreValue::text(QStringLiteral("12")) << true << "12" << 12.0;
    // Its truth comes from the word, not from a number, as the NaN beside it shows. The word "m"
    // in the next row is false.
    QTest::newRow("text true") << StoreValue::text(QStringLiteral("true")) << true << "true" << nan;
    QTest::newRow("text word") << StoreValue::text(QStringLiteral("m")) << false << "m" << nan;
    QTest::newRow("xml") << StoreValue::xml(QStringLiteral("<a/>")) << false << "<a/>" << nan;
}

void LocalStoreTest::truthAndText()
{
    QFETCH(StoreValue, value);
    QFETCH(bool, truth);
    QFETCH(QString, text);
    QFETCH(double, number);
    QCOMPARE(value.truth(), truth);
    QCOMPARE(value.toText(), text);
    // NaN is not equal to itself, so it marks these rows and is tested with isnan().
    if (std::isnan(number))
        QVERIFY(std::isnan(value.toNumber()));
    else
        QCOMPARE(value.toNumber(), number);
}

QTEST_GUILESS_MAIN(LocalStoreTest)
#include "LocalStoreTest.moc"
