/*
 * Takes the application from launch to a usable main screen. The constructor builds the fixed
 * layers and hands over to startWithServices, which settles the data server's address and calls
 * init; a cached or downloaded season then picks the next race, and from that race come the
 * forecast addresses. When the forecast queue completes, loadComplete builds the menu and the main
 * viewport and lifts the loading screen. The data set-up can run again after the settings screen,
 * so its steps replace or skip what an earlier run made. Held store writes tie each cache to its
 * time stamp.
 */
#include "app/MainRoot.h"

#include "app/EmbeddedDataServer.h"
#include "app/HeaderButtons.h"
#include "app/LoadingScreen.h"
#include "app/MainViewport.h"
#include "app/SlideMenu.h"
#include "app/base/ScreenHelpers.h"
#include "news/BrowserHost.h"
#include "news/NewsRegionDialog.h"
#include "news/newsPanel.h"
#include "app/utils/StoreDefaults.h"
#include "platform/Analytics.h"
#include "platform/Dialogs.h"
#include "platform/DownloadQueue.h"
#include "platform/LocalStore.h"
#include "platform/OutsideApps.h"
#include "platform/PoCatalogue.h"
#include "platform/Stage.h"
#include "schedule/ui/UpcomingPanel_m.h"
#include "schedule/ui/_calendarPanel.h"
#include "schedule/ui/gpHeader.h"
#include "weather/weekForecaster.h"
#include "platform/ScrollViewport.h"
#include "settings/Localisation.h"
#include "weather/ForecastFeed.h"

#include <QDebug>
#include <QDir>
#include <QGraphicsScene>

namespace brisquel {

namespace {

// Stacking of the screen's layers, bottom to top.
constexpr qreal kViewportZ = 0;
constexpr qreal kHeaderZ = 10;
// The header is added to the scene after the buttons, at each data set-up. With equal values the
// later item would be drawn on top and cover them.
constexpr qreal kHeaderButtonsZ = 11;
constexpr qreal kMenuZ = 20;
constexpr qreal kLoadingZ = 100;

// Relative to the data server's base. Resolving replaces whatever follows the last slash of the
// base, so a base with a folder must end in a slash to keep that folder.
const QString kRaceDataPath = QStringLiteral("MotoGP/raceData_2015.xml");

// A double, the form in which stamps are stored and read back; it holds whole milliseconds exactly
// up to 2^53.
double msSinceEpoch(const QDateTime &t)
{
    return double(t.toMSecsSinceEpoch());
}

} // namespace

main::main(Stage *stage, NativeDialogs *dialogs, const LaunchSettings &settings, QObject *parent)
    : DefaultUtils(stage, dialogs, parent),
      m_settings(settings),
      m_preloadQueue(new DownloadQueue(QStringLiteral("Weather Forecasts"), this)),
      m_queue(new DownloadQueue(QStringLiteral("Application data"), this)),
      m_outside(new OutsideApps(dialogs, this))
{
    // Passed as a function and not as finished text, because the language is set only later, in
    // appdataHandlerHandler.
    m_outside->setTranslate([this](const QString &english) { return _(english); });
    // The clock comes before the first now() below, so that a launch time from the settings also
    // decides which race is next.
    if (settings.now)
        setClock(*settings.now, settings.freezeClock);
    if (!settings.localeDir.isEmpty())
        translator()->setLocaleDirectory(settings.localeDir);
    // Taken once per run: a repeated set-up still looks for the next race from this moment, while
    // the cache stamps read now() afresh.
    m_todaysDate = now();
    QGraphicsScene *scene = stage->scene();

    // The shared base: buttons on the header, the menu hidden off-stage, the loading screen on top.
    m_menuButton = HeaderButton::menuButton();
    m_shareButton = HeaderButton::shareButton();
    for (HeaderButton *button : {m_menuButton, m_shareButton}) {
        button->setZValue(kHeaderButtonsZ);
        scene->addItem(button);
    }

    m_slideMenu = new SlideMenu(*this);
    m_slideMenu->setZValue(kMenuZ);
    scene->addItem(m_slideMenu);
    m_slideMenu->hideSlideMenu();

    m_loading = new LoadingScreen(stage->width(), stage->height());
    m_loading->setZValue(kLoadingZ);
    scene->addItem(m_loading);

    stage->setKeepAwake(true);

    m_browserHost = new BrowserHost(*this, *stage, *dialogs, this);
    m_newsRegionDialog = new NewsRegionDialog(*this, *dialogs, this);
    // Not put into the scene here, unlike the other layers; until that happens the root has to
    // delete it itself.
    m_mainViewport = new MainViewport(*this);
    m_mainViewport->setZValue(kViewportZ);

    connect(stage, &Stage::backKey, this, &main::onBackKey);
    connect(stage, &Stage::menuKey, this, &main::onMenuKey);
    // Both queues drive the same bar, the season file's first and then the forecasts'. Only the
    // second queue's completion leads to loadComplete; init handles the result of the first.
    connect(m_preloadQueue, &DownloadQueue::progressChanged, this, &main::loadProgress);
    connect(m_queue, &DownloadQueue::progressChanged, this, &main::loadProgress);
    connect(m_queue, &DownloadQueue::itemFailed, this,
            [this](const QString &name, const QString &) { sharedErrorHandler(name); });
    connect(m_queue, &DownloadQueue::completed, this, &main::loadComplete);
    createPushClient();
    onInvoke(settings.launchInfo);

    // Has to stay last. With a given server and a fresh season cache the call runs straight
    // through init and appdataHandlerHandler before the constructor returns, and these use the
    // buttons, menu, viewport and connections made above.
    startWithServices();
}

// The panels are held in QPointers, which turn null once a panel has been deleted elsewhere, so
// none is deleted twice. m_mainViewport is a plain pointer that is read here, so the root must go
// before the scene does.
main::~main()
{
    // The kept panels live outside the content area between openings; they are the root's.
    delete m_upcomingPanel;
    delete m_calendarPanel;
    delete m_news;
    delete m_newRadar;
    delete m_trackinfopanel;
    delete m_raceHistory;
    delete m_standingspanel;
    delete m_weatherHistoryPanel;
    // The scene owns the main viewport once it is placed; a start that never got so far (the race
    // data unreachable) leaves it to the root.
    if (!m_mainViewport->scene())
        delete m_mainViewport;
}

// Tells the slide menu whether a touch landed on the week chart. The viewport test matches items
// inside it at whatever depth, but not the viewport item itself; without a home panel on stage or
// without a target the answer is false.
bool main::onWeekChart(QGraphicsItem *target) const
{
    const weekForecaster *chart = m_upcomingPanelOnStage ? m_upcomingPanelOnStage->weekChart() : nullptr;
    return chart && target
            && (target == chart->scrollBackground() || chart->scrollViewport()->isAncestorOf(target));
}

// With a given server init runs at once. With the embedded one the address is known only when it
// reports ready, so init waits for that signal; if the server fails, init does not run and the
// loading screen stays up behind the message.
void main::startWithServices()
{
    if (!m_settings.usesEmbeddedServer()) {
        setDataServerBase(m_settings.dataServer);
        m_yrBase = m_settings.yrBase;
        init();
        return;
    }
    m_embeddedServer = new EmbeddedDataServer(this);
    connect(m_embeddedServer, &EmbeddedDataServer::ready, this, [this](const QUrl &base) {
        setDataServerBase(base);
        // An address from the settings wins over the embedded server's own. Otherwise a base
        // ending in /data/ gives /data/yr/.
        m_yrBase = m_settings.yrBase.isEmpty() ? base.resolved(QUrl(QStringLiteral("yr/"))) : m_settings.yrBase;
        init();
    });
    connect(m_embeddedServer, &EmbeddedDataServer::failed, this, [this](const QString &reason) {
        qWarning().noquote() << "stand-in data server not started:" << reason;
        appDataErrorHandler();
    });
    // Started after both connections are made, so that an immediate answer is not lost. Without a
    // set launch time the server gets a null date-time.
    m_embeddedServer->start(m_settings.now.value_or(QDateTime()),
                            QDir(deviceStateDirectory()).filePath(QStringLiteral("dataserver-state.sqlite")),
                            m_settings.seasonShift);
}

void main::init()
{
    armForegroundWatch();
    // The store has to be open before the cache stamps below are read.
    openStore(m_settings.storeDir);

    // The season file names addresses on the server it came from: a copy from another server (an
    // embedded one of an earlier run on another port, or another --data-server) is no cache.
    if (isCacheFresh(storedCacheTime(QStringLiteral("raceDataCacheTime")), now(), kRaceDataWindowMs)
        && loadLocalItem(QStringLiteral("raceDataCacheServer")).toText() == dataServerBase().toString()) {
        // A fresh time stamp over a cached copy that no longer reads is no cache at all.
        const RaceData cached = RaceData::parse(loadLocalItem(QStringLiteral("raceDataCache")).toText());
        if (cached.isValid()) {
            // The empty text marks a season that came from the cache: appdataSetter then writes
            // nothing, and the old stamp goes on ageing instead of being renewed at each start.
            appdataSetter(cached, {});
            return;
        }
    }
    m_preloadQueue->append(QStringLiteral("raceDataXML"), dataServerBase().resolved(QUrl(kRaceDataPath)),
                           DownloadQueue::Kind::Xml);
    connect(m_preloadQueue, &DownloadQueue::itemCompleted, this, [this](const QString &name) {
        if (name != QLatin1String("raceDataXML"))
            return;
        const QString text = m_preloadQueue->text(name);
        const RaceData downloaded = RaceData::parse(text);
        // The raw text goes along with the parsed season because the cache keeps the document as
        // it was downloaded and parses it again at the next start.
        if (downloaded.isValid())
            appdataSetter(downloaded, text);
        else // XML, but not a season: as bad as no download
            appDataErrorHandler();
    });
    connect(m_preloadQueue, &DownloadQueue::itemFailed, this, [this](const QString &, const QString &reason) {
        qWarning().noquote() << "race data not loaded:" << reason;
        appDataErrorHandler();
    });
    m_preloadQueue->start();
}

void main::appdataSetter(const RaceData &data, const QString &downloadedText)
{
    m_appData = data;
    if (!downloadedText.isEmpty()) {
        // Committed with the store's defaults (on a first start also with the store's table).
        holdWrites();
        // A stamp must never stand without its document.
        saveLocalItems({{QStringLiteral("raceDataCacheTime"), StoreValue::number(msSinceEpoch(now()))},
                        {QStringLiteral("raceDataCache"), StoreValue::xml(downloadedText)},
                        {QStringLiteral("raceDataCacheServer"), StoreValue::text(dataServerBase().toString())}});
    }
    // Each line feeds the next: the position selects the weekend, and the weekend supplies both
    // the next race and its time offset. All of them must be set before appdataHandlerHandler,
    // which builds the forecast addresses from m_nextRace.
    m_nextRaceXMLPos = findNextRace(m_appData, m_todaysDate);
    m_gpData = m_appData.weekend(m_nextRaceXMLPos);
    m_nextRace = NextRace::fromWeekend(m_gpData);
    setNextRaceOffsetMinutes(m_gpData.offsetMinutes());
    qInfo().noquote() << "next race:" << m_nextRaceXMLPos << m_gpData.gpname;
    appdataHandlerHandler();
}

// The part of the set-up that depends on a season being known. It ends by starting the forecast
// queue, whose completion carries on in loadComplete.
void main::appdataHandlerHandler()
{
    wireSharedStart();
    createHeader();
    m_buttons = {QStringLiteral("OK")};

    const QString language = applyDefaults(stage()->facts().language);
    // Before the notification, whose own handle of the store reads the reminder defaults.
    commitHeldWrites();
    localisation()->set_locale(language);

    // Both addresses come from the race's yrnourl, which previousForecastWrites also stores as the
    // place a cached forecast belongs to.
    m_yrnoURL = dayDocumentAddress(m_yrBase.toString(), m_nextRace.yrnourl);
    m_yrHourURL = hourDocumentAddress(m_yrBase.toString(), m_nextRace.yrnourl);
    m_standingsURL = m_appData.appinfo(QStringLiteral("standingsxml"));
    m_m2StandingsURL = m_appData.appinfo(QStringLiteral("M2_standingsxml"));
    m_m3StandingsURL = m_appData.appinfo(QStringLiteral("M3_standingsxml"));
    // The three parts are joined with nothing between them, so any separator must already be in
    // the parts. A changed news language or order reaches this address only when the set-up runs
    // again.
    m_newsURL = m_appData.appinfo(QStringLiteral("newsxml"))
            + loadLocalItem(QStringLiteral("newsLang")).toText()
            + loadLocalItem(QStringLiteral("sortNews")).toText();

    queueForecastsIfStale();
    // Started even when nothing was queued: with a fresh cache the queue's completed signal is
    // still what leads to loadComplete, where the stored forecast is taken.
    m_queue->start();
    createNotification();
}

void main::wireSharedStart()
{
    if (!analytics()) // kept across repeated set-ups so that one run's hits stay together
        startAnalytics(m_appData.appinfo(QStringLiteral("gatracker")), m_settings.analyticsCollector);
    trackPageview(QStringLiteral("Brisquel %1 %2").arg(QStringLiteral(BRISQUEL_VERSION), m_storeLabel));
    // The page view above counts for each set-up, but the connections below may be made only once.
    // A second set would answer one tap on the menu button twice.
    if (m_sharedStartWired)
        return;
    m_sharedStartWired = true;
    connect(m_menuButton, &HeaderButton::tapped, this, &main::onMenuKey);
    connect(m_shareButton, &HeaderButton::tapped, this, &main::preShare);
    connect(m_outside, &OutsideApps::sheetClosed, this, &main::handleActivate); // still in the app
    m_mainViewport->setSmallScreen(smallScreen(stage()->facts().fullScreen, stage()->facts().dpi));
    m_slideMenu->followTouches(*stage());
    connect(m_slideMenu, &SlideMenu::entryChosen, this, &main::buttonClick);
    m_slideMenu->setWeekChartTest([this](QGraphicsItem *target) { return onWeekChart(target); });
    // Stage events arrive by name; this one resumes the start once the main viewport reports
    // itself ready.
    connect(stage(), &Stage::stageEvent, this, [this](const QString &name) {
        if (name == QLatin1String("MainViewportReady"))
            loadContinue();
    });
}

void main::createHeader()
{
    // A repeated set-up replaces the header. Deleting the old item also takes it out of the scene,
    // and at the first run the pointer is null.
    delete m_header;
    m_header = new gpHeader(*this, stage()->facts(), drawBrisquelLogo(128), QStringLiteral("Brisquel"));
    m_header->setZValue(kHeaderZ);
    scene()->addItem(m_header);
}

void main::queueForecastsIfStale()
{
    m_queue->empty(); // a repeated set-up must not hand over the previous run's downloads
    m_freshStoredDay.reset();
    // A fresh stamp guards only a cached day forecast that is still there and reads.
    if (isCacheFresh(storedCacheTime(QStringLiteral("forecastCacheTime")), now(), kForecastWindowMs)) {
        // Kept for handOverForecasts, which then need not parse the same text again. Returning
        // with an empty queue is also how that method knows that no download was tried.
        m_freshStoredDay = acceptedDocument(loadLocalItem(QStringLiteral("dayforecastCache")).toText());
        if (m_freshStoredDay)
            return;
    }
    const QUrl base = dataServerBase();
    // The loader names serve as keys later: acceptedForecast reads the text back by them and
    // sharedErrorHandler chooses its message by them.
    m_queue->append(kDayLoaderName, proxyRequestAddress(base.toString(), m_yrnoURL),
                    DownloadQueue::Kind::Xml, kDayLoaderEstimateBytes);
    m_queue->append(kHourLoaderName, proxyRequestAddress(base.toString(), m_yrHourURL),
                    DownloadQueue::Kind::Xml, kHourLoaderEstimateBytes);
}

void main::loadProgress(double fraction)
{
    m_loading->setProgress(std::min(fraction, 1.0));
}

void main::loadComplete()
{
    // The forecasts can arrive before the language catalogue, and the names and screens built
    // below need its texts. The method then returns and is called again once the catalogue is
    // there.
    if (!localisation()->languageLoaded()) {
        // Keeps a further completion during the wait from adding a second connection, which would
        // build everything twice. The flag is cleared before the new call, so that it can wait
        // again if need be.
        if (!m_waitingForCatalogue) {
            m_waitingForCatalogue = true;
            connect(localisation(), &Localisation::catalogueLoaded, this, [this] {
                m_waitingForCatalogue = false;
                loadComplete();
            }, Qt::SingleShotConnection);
        }
        return;
    }
    // The forecasts' caches and the first start's marks go to the disk in one transaction.
    holdWrites();
    // The order matters: calendar names are translated before the screens are loaded, and the
    // forecasts are handed over before the main viewport, so that the current day and hour
    // documents are in place for its panels.
    translateCalendarNames();
    loadMenuViewport();
    const QString dayForecast = handOverForecasts();
    loadMainViewport();

    // Judges the day forecast that will serve, whether downloaded or stored. If it fails, the
    // loading screen stays and the general error is shown.
    if (passesCompletionCheck(dayForecast)) {
        m_loading->hide();
        // The set-up runs again after the settings screen: only the run's start counts.
        if (!m_startCompleted) {
            m_startCompleted = true;
            // One run shows either the popup or the rating count, not both. After an update from
            // 1.0 to 1.1 the popup appears and 1.1 is stored, so the next run counts.
            if (loadLocalItem(QStringLiteral("latestVersion")).toText() != QLatin1String(BRISQUEL_VERSION)) {
                showChangesPopup();
                saveLocalItem(QStringLiteral("latestVersion"), StoreValue::text(QStringLiteral(BRISQUEL_VERSION)));
            } else {
                rateCounter();
            }
        }
    } else {
        sharedErrorHandler(QStringLiteral("loadComplete"));
    }
    commitHeldWrites();
    // Sent after the commit, and also when the completion check has failed.
    dispatchStageEvent(QStringLiteral("finishedLoading"));
}

std::optional<ForecastDocument> main::acceptedForecast(const QString &loaderName)
{
    std::optional<ForecastDocument> document = acceptedDocument(m_queue->text(loaderName));
    // An answer that arrived but is no usable forecast is reported like a failed download; a
    // failed one has been reported already.
    if (!document && m_queue->succeeded(loaderName)) {
        qWarning().noquote() << loaderName << "download is no usable forecast; the cached copy stays";
        sharedErrorHandler(loaderName);
    }
    return document;
}

// Chooses the forecasts to show. A usable day download becomes current and replaces the cache;
// otherwise the stored day copy serves and the cache is left as it is.
QString main::handOverForecasts()
{
    const QString day = m_queue->text(kDayLoaderName);
    const std::optional<ForecastDocument> dayDocument = acceptedForecast(kDayLoaderName);
    const std::optional<ForecastDocument> hourDocument = acceptedForecast(kHourLoaderName);
    const bool hourAccepted = hourDocument.has_value();
    // The hour forecast is chosen independently of the day's, so a new one may be shown beside a
    // stored day. It is written to the cache only together with an accepted day download.
    m_hourForecast = hourAccepted ? *hourDocument
                                  : ForecastDocument::parse(loadLocalItem(QStringLiteral("hourforecastCache")).toText());
    m_forecastAge.clear();
    if (dayDocument) {
        setCurrentForecast(*dayDocument);
        // A stamp must never stand without its documents.
        QList<std::pair<QString, StoreValue>> cache{
                {QStringLiteral("forecastCacheTime"), StoreValue::number(msSinceEpoch(now()))},
                {QStringLiteral("dayforecastCache"), StoreValue::xml(day)}};
        if (hourAccepted)
            cache.append({QStringLiteral("hourforecastCache"), StoreValue::xml(m_queue->text(kHourLoaderName))});
        // Must be gathered before saveLocalItems runs, because it reads the copies about to be
        // overwritten. With A stored and B downloaded, A becomes the previous forecast and B the
        // cached one.
        cache.append(previousForecastWrites(hourAccepted));
        saveLocalItems(cache);
        return day;
    }
    const QString cached = loadLocalItem(QStringLiteral("dayforecastCache")).toText();
    // The document parsed at the freshness check is reused only while the stored text is still the
    // same.
    const std::optional<ForecastDocument> stored =
            m_freshStoredDay && m_freshStoredDay->text == cached ? m_freshStoredDay : acceptedDocument(cached);
    // An unusable copy is parsed and set all the same, which replaces the forecast of an earlier
    // run; the completion check then decides on the returned text.
    setCurrentForecast(stored ? *stored : ForecastDocument::parse(cached));
    // A fresh cache was not downloaded again: only a failed download makes the stored copy old news.
    if (m_queue->contains(kDayLoaderName) && stored)
        m_forecastAge = forecastAgeText(storedCacheTime(QStringLiteral("forecastCacheTime")), now(),
                                        [this](const QString &english) { return _(english); });
    return cached;
}

QList<std::pair<QString, StoreValue>> main::previousForecastWrites(bool hourAccepted) const
{
    // A forecast of another place is no previous fetch: the rain risk would compare two circuits.
    const bool samePlace = loadLocalItem(QStringLiteral("forecastCachePlace")).toText() == m_nextRace.yrnourl;
    const auto previous = [&](const QString &cacheKey) {
        return StoreValue::xml(samePlace ? loadLocalItem(cacheKey).toText() : QString());
    };
    QList<std::pair<QString, StoreValue>> writes{
            {QStringLiteral("forecastCachePlace"), StoreValue::text(m_nextRace.yrnourl)},
            {QStringLiteral("previousDayforecastCache"), previous(QStringLiteral("dayforecastCache"))}};
    // At the same place without a new hour download the hour cache stays, so its previous copy
    // must stay too. At a new place the previous hour copy is emptied in either case: with P
    // stored and Q next, both previous texts become empty and the place becomes Q.
    if (hourAccepted || !samePlace)
        writes.append({QStringLiteral("previousHourforecastCache"), previous(QStringLiteral("hourforecastCache"))});
    return writes;
}

ForecastDocument main::panelDayDocument() const
{
    return currentForecast();
}

ForecastDocument main::panelHourDocument() const
{
    return m_hourForecast;
}

void main::sharedErrorHandler(const QString &itemName)
{
    QString text, label;
    if (itemName == kDayLoaderName) {
        text = QStringLiteral("ERROR: B1, ") + _(QStringLiteral("please check your internet connection."));
        label = QStringLiteral("forecasts not loaded");
    } else if (itemName == kHourLoaderName) {
        text = QStringLiteral("ERROR: B2, ") + _(QStringLiteral("please check your internet connection."));
        label = QStringLiteral("hourforecast not loaded");
    } else {
        // Takes in each name that is not a forecast loader, including the loadComplete passed
        // after a failed completion check.
        text = QStringLiteral("ERROR: C1, ") + _(QStringLiteral("Processing data failed, please restart the application."));
        label = QStringLiteral("loadComplete error");
    }
    dialogs()->toast(text);
    trackEvent(categoryName(), QStringLiteral("Error"), label);
}

void main::appDataErrorHandler()
{
    dialogs()->toast(_(QStringLiteral(
            "Error loading the application data. Please check your internet connection, ensure you "
            "are using the latest version, or try reinstalling the application.")));
    // The analytics client does not exist yet at this point; the attempt changes nothing.
    trackEvent(categoryName(), QStringLiteral("Error"), QStringLiteral("AppData not loaded"));
}

void main::showChangesPopup()
{
    const QString version = QStringLiteral(BRISQUEL_VERSION);
    // The version comes from the build, but the list of changes is fixed text and has to be edited
    // with each release.
    const QString message = QStringLiteral("<b>New in ") + version + QStringLiteral(":</b>\n")
            + QStringLiteral("<br />- Possible fix for distorted display\n")
            + QStringLiteral("<br /><br />- A screenshot is now included when sharing with the share button :)\n");
    dialogs()->alert(QStringLiteral("New in version ") + version, message, {QStringLiteral("Ok")}, true);
}

std::optional<double> main::storedCacheTime(const QString &key) const
{
    // A stamp that was never written gives no value and not 0, which would read as a real time in
    // 1970.
    const StoreValue stamp = loadLocalItem(key);
    return stamp.isAbsent() ? std::nullopt : std::optional<double>(stamp.toNumber());
}

bool main::loadingVisible() const
{
    return m_loading->isVisible();
}

QString main::categoryName() const
{
    return QStringLiteral("Brisquel");
}

} // namespace brisquel
