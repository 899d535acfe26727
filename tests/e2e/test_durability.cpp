// The local store under the worst a phone does to it: the app killed at any moment, a store file
// that is no store, a folder that cannot be written, a disk that fills up.
#include "E2eRun.h"
#include "TemporaryHome.h"

#include "platform/LocalStore.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QMap>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QScopeGuard>
#include <QTest>
#include <QTextStream>

#include <algorithm>

#include <sched.h>

using brisquel::LocalStore;
using brisquel::StoreValue;

namespace {

// A Wednesday before the Grand Prix of The Americas (Austin, 10-12 April 2015).
const QString kNow = QStringLiteral("2015-04-08T10:00:00Z");
const QStringList kUntilLoaded{QStringLiteral("wait finishedLoading 30000"), QStringLiteral("wait idle 30000"),
                               QStringLiteral("dump DUMP"), QStringLiteral("quit")};

QStringList appArgs(const QUrl &server, const QString &storeDir)
{
    return {QStringLiteral("--data-server"), server.toString(), QStringLiteral("--store-dir"), storeDir,
            QStringLiteral("--now"), kNow};
}

QString storeFile(const QString &dir)
{
    return QDir(dir).filePath(QStringLiteral("Brisquel.sqlite"));
}

QStringList setAsideFiles(const QString &dir)
{
    return QDir(dir).entryList({QStringLiteral("Brisquel.sqlite.invalid-*")});
}

/// SQLite's own verdict on a store file, opened as the next start opens it (which rolls back
/// what a killed write left half done).
QString integrity(const QString &path)
{
    QString verdict;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("inspector"));
        db.setDatabaseName(path);
        if (!db.open()) {
            verdict = QStringLiteral("cannot be opened: ") + db.lastError().text();
        } else {
            QSqlQuery check(db);
            verdict = check.exec(QStringLiteral("PRAGMA integrity_check")) && check.next()
                    ? check.value(0).toString()
                    : QStringLiteral("cannot be checked: ") + check.lastError().text();
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("inspector"));
    return verdict;
}

QMap<QString, StoreValue> storeValues(const QString &dir)
{
    LocalStore store(dir, QStringLiteral("Brisquel"));
    QMap<QString, StoreValue> values;
    for (const QString &key : store.keys())
        values.insert(key, store.load(key));
    return values;
}

/// Whether every key of a group is there, or none is: a stamp never stands without its document.
bool groupWhole(const QMap<QString, StoreValue> &values, const QStringList &group)
{
    int present = 0;
    for (const QString &key : group)
        present += values.contains(key);
    return present == 0 || present == group.size();
}

const QStringList kSeasonCache{QStringLiteral("raceDataCacheTime"), QStringLiteral("raceDataCache"),
                               QStringLiteral("raceDataCacheServer")};
const QStringList kForecastCache{QStringLiteral("forecastCacheTime"), QStringLiteral("dayforecastCache"),
                                 QStringLiteral("hourforecastCache"), QStringLiteral("forecastCachePlace"),
                                 QStringLiteral("previousDayforecastCache"),
                                 QStringLiteral("previousHourforecastCache")};

/// What a killed first start left, in words for the figures.
QString stateName(bool fileExists, const QMap<QString, StoreValue> &values)
{
    if (!fileExists)
        return QStringLiteral("no store file");
    if (values.isEmpty())
        return QStringLiteral("empty store");
    if (values.contains(QStringLiteral("forecastCacheTime")))
        return QStringLiteral("season and forecasts cached");
    if (values.contains(QStringLiteral("raceDataCacheTime")))
        return QStringLiteral("season cached");
    return QStringLiteral("settings only");
}

QString tally(const QMap<QString, int> &counts)
{
    QStringList parts;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        parts << QStringLiteral("%1 × %2").arg(it.value()).arg(it.key());
    return parts.join(QStringLiteral(", "));
}

// The settings writer: a child process that writes rounds of values until it is killed.
const QStringList kSettingKeys{QStringLiteral("degreeUnit"), QStringLiteral("speedUnit"), QStringLiteral("timeZone"),
                               QStringLiteral("interfaceLanguage"), QStringLiteral("pageviews"),
                               QStringLiteral("newsLang"), QStringLiteral("fancyNewsLang"), QStringLiteral("sortNews"),
                               QStringLiteral("latestVersion"), QStringLiteral("notificationID")};

/// The value of `key` in round `round`; lengths vary so that pages split and merge.
QString roundValue(const QString &key, int round)
{
    return QStringLiteral("%1/%2/").arg(round).arg(key) + QString((round * 37) % 700, QLatin1Char('x'));
}

/// Round of a value written by roundValue for `key`; -1 when it is no such value.
int roundOf(const QString &key, const QString &value)
{
    const QStringList parts = value.split(QLatin1Char('/'));
    bool ok = false;
    const int round = parts.value(0).toInt(&ok);
    if (!ok || parts.size() != 3 || parts[1] != key || value != roundValue(key, round))
        return -1;
    return round;
}

QString roundDocument(int round)
{
    return QStringLiteral("<weatherdata round=\"%1\">").arg(round) + QString(12000 + (round % 9) * 3000, QLatin1Char('y'))
            + QStringLiteral("</weatherdata>");
}

int writeRounds(const QString &dir)
{
    LocalStore store(dir, QStringLiteral("Brisquel"));
    // Each run goes on from the last complete round of the one killed before.
    const StoreValue stamp = store.load(QStringLiteral("forecastCacheTime"));
    QTextStream(stdout) << "writing" << Qt::endl;
    for (int round = stamp.isAbsent() ? 1 : int(stamp.toNumber()) + 1;; ++round) {
        for (const QString &key : kSettingKeys)
            store.save(key, StoreValue::text(roundValue(key, round)));
        store.save({{QStringLiteral("forecastCacheTime"), StoreValue::number(round)},
                    {QStringLiteral("dayforecastCache"), StoreValue::xml(roundDocument(round))}});
    }
}

/// The preferences the notification service answers with numbers after the defaults' booleans.
const QStringList kNotificationPreferences = {QStringLiteral("GPRemind"), QStringLiteral("SessionRemind"),
                                              QStringLiteral("ResultAlert"), QStringLiteral("ignoreFP")};

/// Mounting needs a private mount namespace of this process, which root can make.
bool ownMountNamespace()
{
    static const bool made = unshare(CLONE_NEWNS) == 0
            && QProcess::execute(QStringLiteral("mount"), {QStringLiteral("--make-rprivate"), QStringLiteral("/")}) == 0;
    return made;
}

bool mountCommand(const QStringList &args)
{
    return QProcess::execute(QStringLiteral("mount"), args) == 0;
}

} // namespace

class DurabilityTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void killedDuringFirstStart();
    void killedDuringSettingsWrites();
    void storesThatCannotServe_data();
    void storesThatCannotServe();
    void nearlyFullDisk();
    void cleanupTestCase();

private:
    std::unique_ptr<DataServer> m_server;
    TemporaryHome m_home; ///< of the starts without a script, whose push client outlives them
    QMap<QString, StoreValue> m_reference; ///< the store after a complete first start
    qint64 m_firstStartMs = 0;
};

void DurabilityTest::initTestCase()
{
    m_server = std::make_unique<DataServer>(
            QStringList{QStringLiteral("--now"), kNow, QStringLiteral("--season-shift"), QStringLiteral("none")});
    QVERIFY(m_server->isRunning());
    QTemporaryDir store;
    QElapsedTimer timer;
    timer.start();
    const AppRun run = runApp(kUntilLoaded, appArgs(m_server->base(), store.path()));
    m_firstStartMs = timer.elapsed();
    QVERIFY2(run.exitCode == 0, qPrintable(run.errorOutput));
    m_reference = storeValues(store.path());
    QVERIFY(m_reference.contains(QStringLiteral("forecastCacheTime")));
}

void DurabilityTest::cleanupTestCase()
{
    // The killed starts ran the desktop push client in the test's home, and it ends with the test.
    QVERIFY(QFileInfo::exists(QDir(m_home.path()).filePath(QStringLiteral("run/brisquel-pushd"))));
    QVERIFY(m_home.endProcesses());
}

void DurabilityTest::killedDuringFirstStart()
{
    constexpr int kTrials = 30;
    QMap<QString, int> states, restarts;
    for (int trial = 0; trial < kTrials; ++trial) {
        QTemporaryDir store;
        // Kills spread evenly over a first start, from its first moment to about when the home
        // screen is up (the time measured includes the script's waiting and quitting).
        const int delayMs = int(m_firstStartMs * 0.8 * trial / (kTrials - 1));
        QProcess app;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const QString &entry : m_home.environment())
            environment.insert(entry.section(QLatin1Char('='), 0, 0), entry.section(QLatin1Char('='), 1));
        app.setProcessEnvironment(environment);
        app.start(builtProgram(QStringLiteral("brisquel")), appArgs(m_server->base(), store.path()));
        QVERIFY(app.waitForStarted(10000));
        QTest::qWait(delayMs);
        app.kill(); // SIGKILL
        QVERIFY(app.waitForFinished(10000));

        const bool exists = QFile::exists(storeFile(store.path()));
        if (exists)
            QCOMPARE(integrity(storeFile(store.path())), QStringLiteral("ok"));
        const QMap<QString, StoreValue> values = exists ? storeValues(store.path()) : QMap<QString, StoreValue>{};
        QVERIFY2(setAsideFiles(store.path()).isEmpty(), "a killed start must leave a sound store");
        // Every key holds what a complete first start writes, or nothing; caches come whole.
        for (auto it = values.cbegin(); it != values.cend(); ++it) {
            const StoreValue &expected = m_reference.value(it.key());
            // latestVersion holds its default until the what's-new dialog has shown, and the
            // notification preferences hold their defaults (booleans) until the service's answer.
            const bool earlierStep = (it.key() == QLatin1String("latestVersion")
                                      && it.value().toText() == QLatin1String("1.81"))
                    || (kNotificationPreferences.contains(it.key())
                        && it.value().kind == StoreValue::Kind::Bool);
            QVERIFY2(expected.kind == it.value().kind || earlierStep, qPrintable(it.key()));
            // Each start that registers gets an id of its own from the push service.
            const bool ownValue = it.key() == QLatin1String("notificationID");
            if ((it.value().kind == StoreValue::Kind::Text || it.value().kind == StoreValue::Kind::Bool
                 || it.key() == QLatin1String("raceDataCache")) && !earlierStep && !ownValue)
                QVERIFY2(it.value().value == expected.value, qPrintable(it.key()));
            // A document comes whole; an empty one stands for none (no previous forecast).
            if (it.value().kind == StoreValue::Kind::Xml && !it.value().toText().isEmpty())
                QVERIFY2(it.value().toText().trimmed().endsWith(QLatin1Char('>')), qPrintable(it.key()));
        }
        QVERIFY(groupWhole(values, kSeasonCache));
        QVERIFY(groupWhole(values, kForecastCache));
        states[stateName(exists, values)] += 1;

        // The next start reaches the home screen, whatever the kill left.
        const AppRun next = runApp(kUntilLoaded, appArgs(m_server->base(), store.path()));
        QVERIFY2(next.exitCode == 0, qPrintable(next.errorOutput));
        QCOMPARE(next.dump["toasts"].toArray().size(), 0);
        QCOMPARE(next.dump["loading"]["visible"].toBool(), false);
        QCOMPARE(next.dump["panel"].toString(), QStringLiteral("UpcomingPanel_m"));
        QCOMPARE(integrity(storeFile(store.path())), QStringLiteral("ok"));
        restarts[QStringLiteral("home screen")] += 1;
    }
    qInfo().noquote() << "first-start kill trials:" << kTrials << "- store after the kill:" << tally(states)
                      << "- next start:" << tally(restarts);
}

void DurabilityTest::killedDuringSettingsWrites()
{
    constexpr int kTrials = 40;
    QTemporaryDir store;
    QMap<QString, int> outcomes;
    int lastRound = 0;
    for (int trial = 0; trial < kTrials; ++trial) {
        QProcess writer;
        writer.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        writer.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--write-rounds"), store.path()});
        QVERIFY(writer.waitForReadyRead(30000)); // the store is open
        QTest::qWait((trial * 53) % 400); // from the first write to many rounds in
        writer.kill();
        QVERIFY(writer.waitForFinished(10000));

        QVERIFY(QFile::exists(storeFile(store.path())));
        QCOMPARE(integrity(storeFile(store.path())), QStringLiteral("ok"));
        const QMap<QString, StoreValue> values = storeValues(store.path());
        QVERIFY(setAsideFiles(store.path()).isEmpty());
        // Written one after the other, each key holds the round being written or the one before:
        // its old or its new value, never a mixture.
        QList<int> rounds;
        for (const QString &key : kSettingKeys) {
            if (!values.contains(key))
                continue;
            const int round = roundOf(key, values[key].toText());
            QVERIFY2(round > 0, qPrintable(key + QStringLiteral(": ") + values[key].toText().left(40)));
            rounds << round;
        }
        const int stampRound = values.contains(QStringLiteral("forecastCacheTime"))
                ? int(values[QStringLiteral("forecastCacheTime")].toNumber()) : 0;
        if (stampRound > 0) {
            QCOMPARE(values[QStringLiteral("dayforecastCache")].toText(), roundDocument(stampRound));
            rounds << stampRound;
        } else {
            QVERIFY(!values.contains(QStringLiteral("dayforecastCache")));
        }
        if (!rounds.isEmpty()) {
            const int newest = *std::max_element(rounds.cbegin(), rounds.cend());
            const int oldest = *std::min_element(rounds.cbegin(), rounds.cend());
            QVERIFY2(newest - oldest <= 1, qPrintable(QStringLiteral("rounds %1 to %2").arg(oldest).arg(newest)));
            QVERIFY(oldest >= lastRound); // nothing committed was lost
            lastRound = oldest;
        }
        outcomes[rounds.isEmpty() ? QStringLiteral("killed before the first write")
                 : rounds.size() == kSettingKeys.size() + 1 && rounds.count(rounds.first()) == rounds.size()
                         ? QStringLiteral("between rounds")
                         : QStringLiteral("inside a round")] += 1;
    }
    qInfo().noquote() << "settings-write kill trials:" << kTrials << "- integrity ok and every key old or new:"
                      << tally(outcomes) << "- rounds reached:" << lastRound;
}

void DurabilityTest::storesThatCannotServe_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("logged"); // part of the log line that says what happened
    QTest::newRow("store file that is no store") << "not a store" << "not a valid store; set aside";
    QTest::newRow("read-only folder with a store") << "read-only store" << "cannot be written";
    QTest::newRow("read-only empty folder") << "read-only empty" << "in memory only";
}

void DurabilityTest::storesThatCannotServe()
{
    QFETCH(QString, kind);
    QFETCH(QString, logged);
    if (kind.startsWith(QLatin1String("read-only")) && !ownMountNamespace())
        QSKIP("a read-only folder needs root to mount one in a private mount namespace");
    QTemporaryDir store;
    const QString file = storeFile(store.path());
    const QByteArray notAStore("my notes, not a database\n");
    if (kind == QLatin1String("not a store")) {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write(notAStore) == notAStore.size());
    } else if (kind == QLatin1String("read-only store")) {
        QVERIFY(runApp(kUntilLoaded, appArgs(m_server->base(), store.path())).exitCode == 0);
    }
    QFile before(file);
    const QByteArray bytesBefore = before.open(QIODevice::ReadOnly) ? before.readAll() : QByteArray();
    before.close();
    if (kind.startsWith(QLatin1String("read-only"))) {
        QVERIFY(mountCommand({QStringLiteral("--bind"), store.path(), store.path()}));
        QVERIFY(mountCommand({QStringLiteral("-o"), QStringLiteral("remount,bind,ro"), store.path()}));
    }
    const AppRun run = runApp(kUntilLoaded, appArgs(m_server->base(), store.path()));
    if (kind.startsWith(QLatin1String("read-only")))
        QCOMPARE(QProcess::execute(QStringLiteral("umount"), {store.path()}), 0);

    // Never a crash: a running app with its home screen, and a clear line in the log.
    QVERIFY2(run.exitCode == 0, qPrintable(run.errorOutput));
    QCOMPARE(run.dump["loading"]["visible"].toBool(), false);
    QCOMPARE(run.dump["panel"].toString(), QStringLiteral("UpcomingPanel_m"));
    QVERIFY2(run.errorOutput.contains(logged), qPrintable(run.errorOutput));
    QCOMPARE(run.dump["store"]["degreeUnit"]["value"].toString(), QStringLiteral("c"));
    // Never a deleted user file.
    if (kind == QLatin1String("not a store")) {
        const QStringList aside = setAsideFiles(store.path());
        QCOMPARE(aside.size(), 1);
        QFile kept(QDir(store.path()).filePath(aside.first()));
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), notAStore);
    } else {
        QFile after(file);
        QCOMPARE(after.open(QIODevice::ReadOnly) ? after.readAll() : QByteArray(), bytesBefore);
    }
}

void DurabilityTest::nearlyFullDisk()
{
    if (!ownMountNamespace())
        QSKIP("a small disk needs root to mount one in a private mount namespace");
    QTemporaryDir store;
    QVERIFY(mountCommand({QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"), QStringLiteral("size=48k"),
                          QStringLiteral("tmpfs"), store.path()}));
    const auto unmount = qScopeGuard([&store] { QProcess::execute(QStringLiteral("umount"), {store.path()}); });
    const AppRun full = runApp(kUntilLoaded, appArgs(m_server->base(), store.path()));
    QVERIFY2(full.exitCode == 0, qPrintable(full.errorOutput));
    QCOMPARE(full.dump["panel"].toString(), QStringLiteral("UpcomingPanel_m"));
    QVERIFY2(full.errorOutput.contains(QLatin1String("cannot be written")), qPrintable(full.errorOutput));
    QCOMPARE(integrity(storeFile(store.path())), QStringLiteral("ok"));
    const QMap<QString, StoreValue> left = storeValues(store.path());
    QVERIFY(groupWhole(left, kSeasonCache));
    QVERIFY(groupWhole(left, kForecastCache));

    // With room again, the next start (within both cache windows) reaches the home screen.
    QVERIFY(mountCommand({QStringLiteral("-o"), QStringLiteral("remount,size=8m"), store.path()}));
    const AppRun roomy = runApp(kUntilLoaded, appArgs(m_server->base(), store.path()));
    QVERIFY2(roomy.exitCode == 0, qPrintable(roomy.errorOutput));
    QCOMPARE(roomy.dump["toasts"].toArray().size(), 0);
    QCOMPARE(roomy.dump["loading"]["visible"].toBool(), false);
    QCOMPARE(roomy.dump["panel"].toString(), QStringLiteral("UpcomingPanel_m"));
}

int main(int argc, char **argv)
{
    if (argc == 3 && QByteArray(argv[1]) == "--write-rounds") {
        QCoreApplication app(argc, argv);
        return writeRounds(QString::fromLocal8Bit(argv[2]));
    }
    QCoreApplication app(argc, argv);
    DurabilityTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_durability.moc"
