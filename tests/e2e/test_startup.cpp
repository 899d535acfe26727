// Start-up of the app against the stand-in data server: caches, downloads, failure messages.
#include "E2eRun.h"

#include "platform/LocalStore.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QProcess>
#include <QTest>

#include <algorithm>
#include <memory>

namespace {

// A Wednesday before the Grand Prix of The Americas (Austin, 10-12 April 2015).
const QString kNow = QStringLiteral("2015-04-08T10:00:00Z");

// Moves an ISO time by ms and writes it back in UTC, in the form --now takes: later(kNow, 29 *
// 60000) gives 2015-04-08T10:29:00Z.
QString later(const QString &iso, qint64 ms)
{
    return QDateTime::fromString(iso, Qt::ISODate).addMSecs(ms).toUTC().toString(Qt::ISODate);
}

// Takes an address instead of a DataServer so that a test can also point the app at an address
// where nothing answers. now is a parameter because many tests start the app again later on the
// same store.
QStringList appArgs(const QUrl &server, const QString &storeDir, const QString &now)
{
    return {QStringLiteral("--data-server"), server.toString(), QStringLiteral("--store-dir"), storeDir,
            QStringLiteral("--now"), now};
}

const QStringList kUntilLoaded{QStringLiteral("wait finishedLoading 30000"), QStringLiteral("wait idle 30000"),
                               QStringLiteral("dump DUMP"), QStringLiteral("quit")};
// For starts whose season file cannot be used. They raise no finishedLoading event, so waiting for
// it as kUntilLoaded does would run into its time limit.
const QStringList kUntilIdle{QStringLiteral("wait idle 30000"), QStringLiteral("sleep 300"),
                             QStringLiteral("dump DUMP"), QStringLiteral("quit")};

// Keeps the season and forecast requests in the order they were logged and drops the rest, such as
// the notification upload of a first start, so that the counts in the tests concern these
// downloads alone.
QStringList dataRequests(const DataServer &server)
{
    QStringList out;
    for (const QString &t : server.loggedTargets()) {
        if (t.startsWith(QLatin1String("/MotoGP/")) || t.startsWith(QLatin1String("/forecastCache/")))
            out << t;
    }
    return out;
}

/// The toasts of a run; the two forecast downloads run side by side, so the order of their
/// failures is not fixed: B1 and B2 are sorted.
QStringList toasts(const QJsonObject &dump)
{
    QStringList all = stringList(dump[QStringLiteral("toasts")].toArray());
    // Sorts at most the first two entries and leaves what follows in place: B2, B1, C1 becomes B1,
    // B2, C1. The minimum keeps the end iterator inside a list with fewer than two toasts.
    const qsizetype forecastFailures = std::min<qsizetype>(2, all.size());
    std::sort(all.begin(), all.begin() + forecastFailures);
    return all;
}

// Going through QVariant turns numbers and flags into text as well, so one helper serves all kinds
// of value. A key that is absent gives an empty string.
QString storeText(const QJsonObject &dump, const QString &key)
{
    return dump[QStringLiteral("store")][key][QStringLiteral("value")].toVariant().toString();
}

// The app's clock runs on from --now, so a stamp lies a moment after it.
bool stampedNear(const QJsonObject &dump, const QString &iso)
{
    // A missing stamp reads as 0 and fails the lower bound. The accepted range is one minute from
    // iso, with the end excluded, so stamps from starts a minute or more apart can be told apart.
    const double stamp = dump["store"]["forecastCacheTime"]["value"].toDouble();
    const double start = double(QDateTime::fromString(iso, Qt::ISODate).toMSecsSinceEpoch());
    return stamp >= start && stamp < start + 60000;
}

// A data folder like the bundled one whose forecast files for Austin are `dayText` and `hourText`.
bool writeDataFolder(const QString &dir, const QString &dayText, const QString &hourText)
{
    // The season file is copied from the source tree named by BRISQUEL_SOURCE_DIR. With the
    // variable unset the path begins at /dataserver, and the copy fails unless such a file exists.
    const QString source = qEnvironmentVariable("BRISQUEL_SOURCE_DIR") + QStringLiteral("/dataserver/data/MotoGP/raceData_2015.xml");
    const QString place = dir + QStringLiteral("/yr/place/United_States/Texas/Austin/");
    // The folders come first because QFile::copy does not create them. It also refuses to
    // overwrite a file, so dir has to be a new folder for each call.
    if (!QDir().mkpath(dir + QStringLiteral("/MotoGP")) || !QDir().mkpath(place)
        || !QFile::copy(source, dir + QStringLiteral("/MotoGP/raceData_2015.xml")))
        return false;
    for (const auto &[name, text] : {std::pair{QStringLiteral("forecast.xml"), dayText},
                                     std::pair{QStringLiteral("forecast_hour_by_hour.xml"), hourText}}) {
        QFile file(place + name);
        // Compares byte counts, since write returns bytes and a QString counts UTF-16 units; a
        // short write is reported as a failure. The file closes at the end of each pass, so both
        // are complete before a server reads them.
        if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) != text.toUtf8().size())
            return false;
    }
    return true;
}

// B1 and B2 report the two forecast downloads. C1 follows them when there is no stored forecast to
// fall back on either.
const QString kB1 = QStringLiteral("ERROR: B1, please check your internet connection.");
const QString kB2 = QStringLiteral("ERROR: B2, please check your internet connection.");
const QString kC1 = QStringLiteral("ERROR: C1, Processing data failed, please restart the application.");

} // namespace

// Slots ending in _data are not tests themselves: Qt Test calls them first and then runs the slot
// of the same name once for each row. The tests share no store, and where one starts the app
// twice, the first start prepares the store for the second.
class StartupTest : public QObject {
    Q_OBJECT
private slots:
    void firstStartThenCachedStart();
    void staleForecastsWithFailingProxy();
    void noForecastAtAll();
    void dutchDevice();
    void raceDataUnreachable_data();
    void raceDataUnreachable();
    void quietRunOnTheEmbeddedServer();
    void helpOnStandardOutput_data();
    void helpOnStandardOutput();
    void cachedSeasonOfAnotherServer();
    void unusableForecastKeepsCache_data();
    void unusableForecastKeepsCache();
    void cachesThatDoNotCount_data();
    void cachesThatDoNotCount();
};

void StartupTest::firstStartThenCachedStart()
{
    DataServer server({QStringLiteral("--now"), kNow, QStringLiteral("--season-shift"), QStringLiteral("none")});
    QVERIFY(server.isRunning());
    QTemporaryDir store;

    // This start fills the store: settings, season, both forecasts and their stamp. The second
    // start further down depends on it.
    const AppRun first = runApp(kUntilLoaded, appArgs(server.base(), store.path(), kNow));
    QVERIFY2(first.exitCode == 0, qPrintable(first.errorOutput));
    const QJsonObject d = first.dump;

    // Defaults of a first start, the caches of both downloads.
    QCOMPARE(storeText(d, "degreeUnit"), QStringLiteral("c"));
    QCOMPARE(storeText(d, "speedUnit"), QStringLiteral("k"));
    QCOMPARE(storeText(d, "timeZone"), QStringLiteral("m"));
    QCOMPARE(storeText(d, "interfaceLanguage"), QStringLiteral("en"));
    QCOMPARE(storeText(d, "pageviews"), QStringLiteral("0"));
    QCOMPARE(storeText(d, "newsLang"), QStringLiteral("&ned=uk&hl=en&gl=en"));
    QCOMPARE(storeText(d, "fancyNewsLang"), QStringLiteral("U.K."));
    QCOMPARE(storeText(d, "sortNews"), QStringLiteral("&scoring="));
    QCOMPARE(d["store"]["showGraphValues"]["kind"].toString(), QStringLiteral("bool"));
    // The reminder flags: true/false from the defaults or 1/0 from the notification service.
    QCOMPARE(d["store"]["GPRemind"]["value"].toVariant().toBool(), true);
    QCOMPARE(d["store"]["ignoreFP"]["value"].toVariant().toBool(), false);
    QCOMPARE(d["store"]["raceDataCache"]["kind"].toString(), QStringLiteral("xml"));
    QCOMPARE(d["store"]["dayforecastCache"]["kind"].toString(), QStringLiteral("xml"));
    QCOMPARE(d["store"]["hourforecastCache"]["kind"].toString(), QStringLiteral("xml"));
    QVERIFY(stampedNear(d, kNow));

    // Three downloads: the season, then both forecasts through the proxy.
    const QStringList requests = dataRequests(server);
    // The forecasts are downloaded side by side, so either may be second in the log. The check of
    // requests[1] therefore stops at the part both addresses share, and the hourly file is looked
    // for anywhere in the list.
    QCOMPARE(requests.size(), 3);
    QCOMPARE(requests[0], QStringLiteral("/MotoGP/raceData_2015.xml"));
    QVERIFY(requests[1].startsWith(QStringLiteral("/forecastCache/f.php?u=") + server.base().toString() + "yr/place/"));
    QVERIFY(requests.filter(QStringLiteral("forecast_hour_by_hour.xml")).size() == 1);

    // The what's-new dialog after an install, the loading screen gone, the events in order.
    const QJsonArray dialogs = d["dialogs"].toArray();
    QCOMPARE(dialogs.size(), 1);
    QVERIFY(dialogs[0]["title"].toString().startsWith(QStringLiteral("New in version ")));
    QCOMPARE(stringList(dialogs[0]["buttons"].toArray()), QStringList{QStringLiteral("Ok")});
    // "New in version " is 15 characters long, so mid(15) leaves the version. It has to match the
    // stored latestVersion, and the second start on this store then shows no dialog.
    QCOMPARE(storeText(d, "latestVersion"), dialogs[0]["title"].toString().mid(15));
    QCOMPARE(d["loading"]["visible"].toBool(), false);
    QCOMPARE(d["toasts"].toArray().size(), 0);
    // The exact list in order: finishedLoading comes once, and only after the home panel is ready.
    // A screen built twice would fail here.
    QCOMPARE(stringList(d["events"].toArray()),
             (QStringList{"MainViewportReady", "UpcomingPanelReady", "finishedLoading"}));
    QCOMPARE(d["panel"].toString(), QStringLiteral("UpcomingPanel_m"));
    QVERIFY(texts(d, QStringLiteral("age_txt")).isEmpty());

    // Within both windows nothing is downloaded and the dialog stays away.
    const int before = dataRequests(server).size();
    // 29 minutes is just inside the time a stored forecast counts as fresh;
    // unusableForecastKeepsCache starts after 31 minutes and downloads again. The season file
    // lasts longer: 25 hours make it stale in raceDataUnreachable.
    const AppRun second = runApp(kUntilLoaded, appArgs(server.base(), store.path(), later(kNow, 29 * 60000)));
    QVERIFY2(second.exitCode == 0, qPrintable(second.errorOutput));
    // Both starts use one server and its log keeps growing, so an unchanged count means that the
    // second start downloaded neither season nor forecasts.
    QCOMPARE(dataRequests(server).size(), before);
    QCOMPARE(second.dump["dialogs"].toArray().size(), 0);
    QCOMPARE(second.dump["loading"]["visible"].toBool(), false);
    QCOMPARE(second.dump["panel"].toString(), QStringLiteral("UpcomingPanel_m"));
    // A cache that is fresh was not refused: it is shown without a note of its age.
    QVERIFY(texts(second.dump, QStringLiteral("age_txt")).isEmpty());
}

void StartupTest::staleForecastsWithFailingProxy()
{
    QTemporaryDir store;
    {
        DataServer server({QStringLiteral("--now"), kNow, QStringLiteral("--season-shift"), QStringLiteral("none")});
        QVERIFY(runApp(kUntilLoaded, appArgs(server.base(), store.path(), kNow)).exitCode == 0);
    }
    // The fault covers paths under /forecastCache/ and nothing else. The season file can still be
    // downloaded, so what fails here is the forecasts alone.
    DataServer failing({QStringLiteral("--now"), kNow, QStringLiteral("--season-shift"), QStringLiteral("none"),
                        QStringLiteral("--fault"), QStringLiteral("/forecastCache/=status:503")});
    // The stamp lies up to a minute after kNow. At exactly 3 hours, a stamp written 5 seconds late
    // would be 2 h 59 min 55 s old; the added minute makes sure that three whole hours have passed
    // for the label below.
    const AppRun run = runApp(kUntilLoaded, appArgs(failing.base(), store.path(), later(kNow, 3 * 3600000 + 60000)));
    QVERIFY2(run.exitCode == 0, qPrintable(run.errorOutput));
    // Both downloads are reported, but C1 is absent because the stored forecasts still serve the
    // home screen.
    QCOMPARE(toasts(run.dump), (QStringList{kB1, kB2}));
    QCOMPARE(texts(run.dump, QStringLiteral("age_txt")), QStringList{QStringLiteral("Forecast from 3 h ago")});
    QCOMPARE(run.dump["loading"]["visible"].toBool(), false);
    QCOMPARE(run.dump["panel"].toString(), QStringLiteral("UpcomingPanel_m"));
    // The cached forecast keeps its old stamp: a failed download is no fresh forecast.
    QVERIFY(stampedNear(run.dump, kNow));
}

void StartupTest::noForecastAtAll()
{
    QTemporaryDir store;
    DataServer failing({QStringLiteral("--now"), kNow, QStringLiteral("--season-shift"), QStringLiteral("none"),
                        QStringLiteral("--fault"), QStringLiteral("/forecastCache/=empty")});
    // The store is new, so unlike in staleForecastsWithFailingProxy there is no earlier forecast
    // to use when both answers come back empty.
    const AppRun run = runApp(kUntilLoaded, appArgs(failing.base(), store.path(), kNow));
    QVERIFY2(run.exitCode == 0, qPrintable(run.errorOutput));
    QCOMPARE(toasts(run.dump), (QStringList{kB1, kB2, kC1}));
    // The loading screen stays up because there is nothing to show behind it. finishedLoading is
    // raised all the same, which is what lets kUntilLoaded reach its dump.
    QCOMPARE(run.dump["loading"]["visible"].toBool(), true);
    QVERIFY(stringList(run.dump["events"].toArray()).contains(QStringLiteral("finishedLoading")));
    // Downloads that brought no forecast leave no stamp behind.
    QVERIFY(!run.dump["store"].toObject().contains(QStringLiteral("forecastCacheTime")));
}

void StartupTest::dutchDevice()
{
    DataServer server({QStringLiteral("--now"), kNow, QStringLiteral("--season-shift"), QStringLiteral("none")});
    QTemporaryDir store;
    // The menu is opened before the dump because the translated entry is looked for among its
    // titles. LC_ALL takes precedence over LANG and the other locale variables, so the language of
    // the machine running the test does not matter.
    const AppRun run = runApp({"wait finishedLoading 30000", "wait idle 30000", "dialog-button 0", "key menu",
                               "wait idle", "dump DUMP", "quit"},
                              appArgs(server.base(), store.path(), kNow), 60000,
                              {QStringLiteral("LC_ALL=nl_NL.UTF-8"), QStringLiteral("LANG=nl_NL.UTF-8")});
    QVERIFY2(run.exitCode == 0, qPrintable(run.errorOutput));
    QCOMPARE(storeText(run.dump, "interfaceLanguage"), QStringLiteral("nl"));
    const QStringList titles = texts(run.dump, QStringLiteral("title_txt"));
    QVERIFY2(titles.contains(QStringLiteral("Kalender")), qPrintable(titles.join(", ")));
    // Practice is on 10 April 2015, a Friday, hence the Dutch "Vr". value(0) gives an empty string
    // for an empty list, so a missing date fails the check instead of reading out of range.
    QVERIFY(texts(run.dump, QStringLiteral("practiceDate_txt")).value(0).startsWith(QStringLiteral("Vr ")));
}

void StartupTest::raceDataUnreachable_data()
{
    // True means that a good start 25 hours earlier has filled the store. The rows cover no
    // answer, an unreadable answer, and readable XML that lacks what a season needs; the test
    // expects the same message for all.
    QTest::addColumn<bool>("withStaleCache");
    QTest::addColumn<QString>("served"); // "": no server at all; "garbage"; or a season file's text
    QTest::newRow("first start, no server") << false << "";
    QTest::newRow("stale cache, no server") << true << "";
    QTest::newRow("first start, broken download") << false << "garbage";
    QTest::newRow("first start, XML but no season") << false << "<motogp><appinfo/></motogp>";
    QTest::newRow("first start, season without weekends") << false << "<motogp><appinfo/><raceinfo/></motogp>";
}

void StartupTest::raceDataUnreachable()
{
    QFETCH(bool, withStaleCache);
    QFETCH(QString, served);
    QTemporaryDir store;
    QString now = kNow;
    if (withStaleCache) {
        DataServer server({QStringLiteral("--now"), kNow, QStringLiteral("--season-shift"), QStringLiteral("none")});
        QVERIFY(runApp(kUntilLoaded, appArgs(server.base(), store.path(), kNow)).exitCode == 0);
        // 25 hours take the stored season past its day, so the app has to ask for a new one
        // instead of starting from the store.
        now = later(kNow, 25 * 3600000);
    }
    // Stays null for the rows without a server, and the app then gets deadAddress. It is declared
    // outside the branches so that a server made in one of them is still running when the app
    // starts.
    std::unique_ptr<DataServer> faulty;
    QTemporaryDir data;
    if (served == QLatin1String("garbage")) {
        faulty = std::make_unique<DataServer>(
                QStringList{QStringLiteral("--now"), kNow, QStringLiteral("--fault"), QStringLiteral("/MotoGP/=garbage")});
    } else if (!served.isEmpty()) {
        QDir(data.path()).mkpath(QStringLiteral("MotoGP"));
        QFile season(data.filePath(QStringLiteral("MotoGP/raceData_2015.xml")));
        QVERIFY(season.open(QIODevice::WriteOnly));
        season.write(served.toUtf8());
        // Closing writes out the buffered text; the server started next could otherwise read an
        // incomplete file.
        season.close();
        faulty = std::make_unique<DataServer>(QStringList{QStringLiteral("--now"), kNow, QStringLiteral("--data"), data.path()});
    }
    if (faulty)
        QVERIFY(faulty->isRunning());
    // kUntilIdle, because these starts raise no events at all, as checked below.
    const AppRun run = runApp(kUntilIdle, appArgs(faulty ? faulty->base() : deadAddress(), store.path(), now));
    QVERIFY2(run.exitCode == 0, qPrintable(run.errorOutput));
    // One toast and no more: without a season no forecast is requested, so neither B1 nor B2 may
    // appear beside it.
    QCOMPARE(stringList(run.dump["toasts"].toArray()),
             QStringList{QStringLiteral("Error loading the application data. Please check your internet "
                                        "connection, ensure you are using the latest version, or try "
                                        "reinstalling the application.")});
    QCOMPARE(run.dump["loading"]["visible"].toBool(), true);
    // No data set-up ran: no screen was built and, on a first start, not even the defaults.
    QCOMPARE(run.dump["events"].toArray().size(), 0);
    // On a first start the settings have not been written yet. With a stale cache they are there
    // from the earlier good start, so the presence of the key has to equal withStaleCache.
    QCOMPARE(run.dump["store"].toObject().contains(QStringLiteral("degreeUnit")), withStaleCache);
    // On a first start a season that could not be used must not end up in the store. The stale
    // rows pass in either case, since their earlier start stored a good one.
    QVERIFY(!run.dump["store"].toObject().contains(QStringLiteral("raceDataCache")) || withStaleCache);
}

void StartupTest::cachedSeasonOfAnotherServer()
{
    QTemporaryDir store;
    {
        DataServer first({QStringLiteral("--now"), kNow, QStringLiteral("--season-shift"), QStringLiteral("none")});
        QVERIFY(runApp(kUntilLoaded, appArgs(first.base(), store.path(), kNow)).exitCode == 0);
    }
    // Within the day, another server (another port): its season file, with its own addresses.
    DataServer second({QStringLiteral("--now"), kNow, QStringLiteral("--season-shift"), QStringLiteral("none")});
    // One hour is well within the season's day, so age alone would let the stored copy be used.
    // The different server address is what makes the app download it again.
    const AppRun run = runApp(kUntilLoaded, appArgs(second.base(), store.path(), later(kNow, 3600000)));
    QVERIFY2(run.exitCode == 0, qPrintable(run.errorOutput));
    QVERIFY(dataRequests(second).contains(QStringLiteral("/MotoGP/raceData_2015.xml")));
    QCOMPARE(storeText(run.dump, "raceDataCacheServer"), second.base().toString());
    // The season text contains addresses on the server it came from. The first server has stopped
    // by now, so forecast requests built from its copy would go nowhere.
    QVERIFY(storeText(run.dump, "raceDataCache").contains(second.base().toString()));
    QCOMPARE(run.dump["panel"].toString(), QStringLiteral("UpcomingPanel_m"));
}

void StartupTest::unusableForecastKeepsCache_data()
{
    QTest::addColumn<QString>("served");
    // These answers arrive as successful downloads, so the status cannot reveal them; the app has
    // to look at the content. They go from a page that is not weather data, through a forecast
    // without periods, to periods without a usable time.
    QTest::newRow("error page served with 200")
            << "<html><head><title>Oops</title></head><body>Service unavailable</body></html>";
    QTest::newRow("empty tabular") << "<weatherdata><forecast><tabular></tabular></forecast></weatherdata>";
    QTest::newRow("periods without times")
            << "<weatherdata><forecast><tabular><time from=\"x\"/><time/></tabular></forecast></weatherdata>";
}

void StartupTest::unusableForecastKeepsCache()
{
    QFETCH(QString, served);
    QTemporaryDir store;
    {
        DataServer server({QStringLiteral("--now"), kNow, QStringLiteral("--season-shift"), QStringLiteral("none")});
        QVERIFY(runApp(kUntilLoaded, appArgs(server.base(), store.path(), kNow)).exitCode == 0);
    }
    // Opens the store anew on each call and closes it on return, so it reads what is on disk
    // before and after the app's run. Day and hour texts are joined, so a change in either shows
    // in one comparison.
    const auto cached = [&store] {
        brisquel::LocalStore s(store.path(), QStringLiteral("Brisquel"));
        return s.load(QStringLiteral("dayforecastCache")).toText() + s.load(QStringLiteral("hourforecastCache")).toText();
    };
    const QString before = cached();
    QTemporaryDir data;
    // The same unusable text serves as day and hour forecast. The season file beside them is the
    // good one, since --data replaces the whole folder and the start would otherwise fail before
    // reaching the forecasts.
    QVERIFY(writeDataFolder(data.path(), served, served));
    DataServer bad({QStringLiteral("--now"), kNow, QStringLiteral("--season-shift"), QStringLiteral("none"),
                    QStringLiteral("--data"), data.path()});
    QVERIFY(bad.isRunning());
    const AppRun run = runApp(kUntilLoaded, appArgs(bad.base(), store.path(), later(kNow, 31 * 60000)));
    QVERIFY2(run.exitCode == 0, qPrintable(run.errorOutput));
    // Proves that the app did ask for both forecasts after 31 minutes. Without this, a start that
    // simply used its cache would also leave the store as it was.
    QCOMPARE(dataRequests(bad).filter(QStringLiteral("/forecastCache/")).size(), 2);
    // Reported like failed downloads; the home screen comes from the good copies, kept as they were.
    QCOMPARE(stringList(run.dump["toasts"].toArray()), (QStringList{kB1, kB2}));
    QCOMPARE(run.dump["loading"]["visible"].toBool(), false);
    QCOMPARE(run.dump["panel"].toString(), QStringLiteral("UpcomingPanel_m"));
    // The stamp has to stay at the first start's time. A new one would make the old forecast count
    // as fresh, and the next start would not try to download.
    QVERIFY(stampedNear(run.dump, kNow));
    QCOMPARE(cached(), before);
}

void StartupTest::cachesThatDoNotCount_data()
{
    // damage chooses what is done to the store between the two starts. seasonDownloaded says
    // whether the season must be fetched again; the forecasts are expected again in both rows.
    QTest::addColumn<QString>("damage");
    QTest::addColumn<bool>("seasonDownloaded");
    // Stamps after now: the clock was set back, or the store came from another run.
    QTest::newRow("stamps from the future") << "future" << true;
    // A stamp written without its document (the disk filled up in between).
    QTest::newRow("forecast stamp without its document") << "no forecast" << false;
}

void StartupTest::cachesThatDoNotCount()
{
    QFETCH(QString, damage);
    QFETCH(bool, seasonDownloaded);
    QTemporaryDir store;
    DataServer server({QStringLiteral("--now"), kNow, QStringLiteral("--season-shift"), QStringLiteral("none")});
    QVERIFY(runApp(kUntilLoaded, appArgs(server.base(), store.path(), kNow)).exitCode == 0);
    // One minute later, both caches would normally be fresh, so a download can come only from the
    // damage. The minute also separates the ranges of stampedNear: a stamp left from the first
    // start lies before now and fails the last check.
    const QString now = later(kNow, 60000);
    {
        // The block closes the store before the app opens it for the second start.
        brisquel::LocalStore s(store.path(), QStringLiteral("Brisquel"));
        if (damage == QLatin1String("future")) {
            // One day after now, in milliseconds. The age of such a stamp is minus 24 hours, which
            // a plain "younger than the limit" test would accept as fresh; the app must reject it
            // instead.
            const double tomorrow = double(QDateTime::fromString(now, Qt::ISODate).toMSecsSinceEpoch()) + 86400000.0;
            s.save(QStringLiteral("raceDataCacheTime"), brisquel::StoreValue::number(tomorrow));
            s.save(QStringLiteral("forecastCacheTime"), brisquel::StoreValue::number(tomorrow));
        } else {
            // Replaces the day forecast and leaves both the hourly one and the shared stamp alone,
            // so the stamp still claims a fresh forecast.
            s.save(QStringLiteral("dayforecastCache"), brisquel::StoreValue::xml(QString()));
        }
    }
    const int before = dataRequests(server).size();
    const AppRun run = runApp(kUntilLoaded, appArgs(server.base(), store.path(), now));
    QVERIFY2(run.exitCode == 0, qPrintable(run.errorOutput));
    // The server also logged the first start; mid(before) leaves the requests of the second.
    const QStringList requests = dataRequests(server).mid(before);
    QCOMPARE(requests.contains(QStringLiteral("/MotoGP/raceData_2015.xml")), seasonDownloaded);
    // Two in both rows: forecastCacheTime covers both forecasts, so losing the day forecast alone
    // brings the hourly one again too.
    QCOMPARE(requests.filter(QStringLiteral("/forecastCache/")).size(), 2);
    QCOMPARE(run.dump["toasts"].toArray().size(), 0);
    QCOMPARE(run.dump["loading"]["visible"].toBool(), false);
    QVERIFY(stampedNear(run.dump, now));
}

void StartupTest::quietRunOnTheEmbeddedServer()
{
    // The embedded server with the season at its own dates, on a frozen clock; a session without
    // a runtime folder, which Qt would warn about.
    QTemporaryDir store;
    // The what's-new dialog of a first start is dismissed; a second dismissal finds nothing and is fine.
    const AppRun run = runApp({"wait finishedLoading 30000", "wait idle 30000", "dialog-dismiss", "dialog-dismiss",
                               "sleep 200", "dump DUMP", "quit"},
                              {QStringLiteral("--store-dir"), store.path(), QStringLiteral("--now"), kNow,
                               QStringLiteral("--freeze-clock"), QStringLiteral("--season-shift"), QStringLiteral("none")},
                              60000, {QStringLiteral("XDG_RUNTIME_DIR=")});
    QVERIFY2(run.exitCode == 0, qPrintable(run.errorOutput));
    QCOMPARE(texts(run.dump, QStringLiteral("trackName_txt")).value(0), QStringLiteral("CIRCUIT OF THE AMERICAS"));
    // The exact moment, in spite of the waits and the sleep in the script: with --freeze-clock the
    // app's time does not run on from --now.
    QCOMPARE(run.dump["now"].toString(), kNow);
    const QJsonArray dialogs = run.dump["dialogs"].toArray();
    QCOMPARE(dialogs.size(), 1);
    // A dismissed dialog stays in the list and is marked as not open, so the list is checked for
    // its size and its state separately.
    QCOMPARE(dialogs[0]["open"].toBool(), false);
    // One line per notable step: no events, analytics or Qt warnings.
    const QStringList lines = run.errorOutput.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Empty lines are skipped above, so the limit of three counts lines with text. A new log line
    // at start-up may need this number raised.
    QVERIFY2(lines.size() <= 3, qPrintable(run.errorOutput));
    for (const char *noise : {"stage event", "analytics", "QStandardPaths", "dialog "})
        QVERIFY2(!run.errorOutput.contains(QLatin1String(noise)), qPrintable(run.errorOutput));
}

void StartupTest::helpOnStandardOutput_data()
{
    QTest::addColumn<QString>("program");
    // The name serves both as the row's tag, which a failure report shows, and as the program to
    // start. A new program with a --help option is covered by adding it here.
    for (const char *program : {"brisquel", "brisquel-dataserver", "bench-startup", "bench-bare-window",
                                "bench-text-window", "brisquel-bench-charts", "bench-mainscreen",
                                "bench-news", "bench-stream", "brisquel-chart-gallery", "brisquel-pushd",
                                "brisquel-bench-push"})
        QTest::newRow(program) << QString::fromLatin1(program);
}

void StartupTest::helpOnStandardOutput()
{
    // No display, and a home where nothing may be created.
    QFETCH(QString, program);
    QTemporaryDir home;
    QProcess process;
    // Starts from the environment of the test itself and changes only what matters here, so that
    // things like library paths still reach the program.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // QT_QPA_PLATFORM goes too: an inherited offscreen setting would let a program open its
    // graphical part before it handles --help, and the test would not notice.
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_RUNTIME_DIR"})
        env.remove(QString::fromLatin1(name));
    env.insert(QStringLiteral("HOME"), home.path());
    // An inherited XDG folder would take precedence over HOME, and files written there would
    // escape the check at the end. These point into the temporary home but are not created.
    for (const char *name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"})
        env.insert(QString::fromLatin1(name), home.filePath(QString::fromLatin1(name)));
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(home.path());
    process.start(builtProgram(program), {QStringLiteral("--help")});
    // Also false when the program could not be started, so a missing binary fails here, before the
    // exit code is read.
    QVERIFY(process.waitForFinished(20000));
    // Checked before the exit code, which means nothing after a crash.
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 0);
    const QString out = QString::fromUtf8(process.readAllStandardOutput());
    QVERIFY2(out.startsWith(QLatin1String("Usage: ")), qPrintable(out));
    QVERIFY2(process.readAllStandardError().isEmpty(), qPrintable(program));
    // Hidden entries are included because settings and caches usually go into folders whose names
    // begin with a dot.
    QCOMPARE(QDir(home.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
}

// Runs the tests on a QCoreApplication, so the test program itself needs no display; the app and
// the other programs run as processes of their own.
QTEST_GUILESS_MAIN(StartupTest)
#include "test_startup.moc"
