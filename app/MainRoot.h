#pragma once

#include "app/LaunchSettings.h"
#include "app/SharingOverlays.h"
#include "news/teamStream.h"
#include "app/utils/DefaultUtils.h"
#include "history/ui/weatherHistory_m.h"
#include "results/RaceHistory_m.h"
#include "results/Standings_m.h"
#include "results/TrackInfoPanel_m.h"
#include "schedule/NextRace.h"
#include "settings/SettingsScreen.h"
#include "schedule/RaceData.h"
#include "schedule/ui/UpcomingPanel_m.h"
#include "schedule/ui/_calendarPanel.h"
#include "weather/Forecast.h"
#include "weather/RadarLoader.h"

#include <QPointer>

#include <memory>
#include <QStringList>

namespace brisquel {

class DownloadQueue;
class EmbeddedDataServer;
class HeaderButton;
class BrowserHost;
class InAppBrowser;
class NewsRegionDialog;
class newsPanel;
class LoadingScreen;
class OutsideApps;
class MainViewport;
class SlideMenu;
class gpHeader;
class notification;
class PushClient;
class LanguageDialog;

/// The application root: start-up with its caches and failure messages, the main screen with
/// its one-panel-at-a-time navigation, the back-key chain and the foreground watch.
class main : public DefaultUtils {
    Q_OBJECT
public:
    main(Stage *stage, NativeDialogs *dialogs, const LaunchSettings &settings,
         QObject *parent = nullptr);
    ~main() override;

    // Start-up steps, in the order they run at a first start.
    void init();
    /// Keeps the season (and its cache when it was downloaded) and finds the next race.
    void appdataSetter(const RaceData &data, const QString &downloadedText);
    void appdataHandlerHandler();
    void loadComplete();
    void sharedErrorHandler(const QString &itemName);
    void appDataErrorHandler();
    void showChangesPopup();

    // Navigation.
    void buttonClick(int menuNumber) override;
    void setTrackInfo(int raceIndex = -1) override;
    void killOpenPanels() override;
    void OpenNews(const QString &address) override;
    /// Back in the browser's history, or browserClose when it has none.
    void browserBack();
    /// Closes the browser and releases its view.
    void browserClose();
    void setUpcomingPanel();
    void calendarHandler();
    /// Opens the news panel on the feed address of the data set-up.
    void setNewsData();
    /// The news-region dialog of the settings row "News language", given where the tap ended.
    void newsLangHandler(const QPointF &touchUp);
    NewsRegionDialog *newsRegionDialog() const { return m_newsRegionDialog; }
    void killCalendarPanel();
    /// Opens the settings screen over the main screen.
    void settingsHandler();
    /// Closes the settings screen and applies the settings by running the data set-up again;
    /// does nothing while the screen is closed.
    void destroySettingsViewport();
    /// The interface-language dialog of the settings row, given where the tap began and ended.
    void intLangHandler(const QPointF &touchDown, const QPointF &touchUp);
    /// The open settings screen; null while it is closed.
    SettingsScreen *settingsScreen() const { return m_settingsScreen; }
    void radarhandler();
    void teamStreamHandler();
    void killTeamStream();

    // Sharing and rating.
    void preShare();
    void shareHandler();
    void teamStreamShare(const QString &text);
    /// Writes the weekend's sessions as a calendar file into the documents folder and shares it;
    /// a toast instead when the weekend has no session times or the file cannot be written.
    void exportWeekendCalendar(const RaceWeekend &weekend);
    void rateCounter();
    void showRateme();
    void rateNow();
    void rateLater();
    void rateNot();
    void handleActivate();
    /// Race history of a circuit (the next race's shortname when empty), opened on a season's
    /// session when a season is given.
    void raceHistoryhandler(const QString &track = {}, const QString &session = QStringLiteral("RAC"),
                            const QString &season = {});
    void setStandingsData();
    /// Weather history of a circuit (the next race's shortname when empty), race sessions first.
    void weatherHistoryhandler(const QString &track = {});
    /// A panel is built: the viewport measures it again from the top.
    void refreshView();
    void onBackKey();
    void onMenuKey();
    void exitApp();
    void handleDeactivate();

    // Push notifications.
    /// The launch argument, once: a notification's info opens its screen after start-up.
    void onInvoke(const QString &argument);
    void launchInvoked();
    PushClient *pushClient() const { return m_pushClient; }
    notification *pushNotification() const { return m_notification; }

    /// Under automation an ended run keeps the process alive so that the script can inspect it.
    void setKeepProcessOnExit(bool keep) { m_keepProcessOnExit = keep; }
    bool exited() const { return m_exited; }

    // What automation and tests inspect.
    LoadingScreen *loadingScreen() const { return m_loading; }
    MainViewport *mainViewport() const { return m_mainViewport; }
    bool loadingVisible() const;
    bool menuOpen() const;
    OutsideApps *outsideApps() const { return m_outside; }
    /// The rating prompt while it is shown; null otherwise.
    RatePrompt *ratePrompt() const { return m_ratePrompt; }
    /// Whether leaving the foreground ends the app now (a share suspends it).
    bool exitRuleArmed() const { return m_foregroundWatchArmed && !m_exitRuleSuspended; }
    /// The in-app browser while it is open; null otherwise.
    InAppBrowser *browser() const;
    /// The open team stream; null once it is closed.
    teamStream *openTeamStream() const { return m_teamStream; }
    /// Class name of the panel shown in the content area, empty when none.
    QString shownPanelName() const;

private:
    void startWithServices();
    void loadMenuViewport();
    void loadMainViewport();
    void loadContinue();
    void loadProgress(double fraction);
    void armForegroundWatch();
    void wireSharedStart();
    void createHeader();
    void queueForecastsIfStale();
    /// Accepts or rejects the downloaded forecasts and caches them; returns the text of the day
    /// forecast that serves (downloaded or stored).
    QString handOverForecasts();
    /// The usable document a forecast loader brought, if any; reports one that arrived unusable.
    std::optional<ForecastDocument> acceptedForecast(const QString &loaderName);
    ForecastDocument panelDayDocument() const;
    ForecastDocument panelHourDocument() const;
    /// The store writes that keep the caches a download replaces as the previous fetch.
    QList<std::pair<QString, StoreValue>> previousForecastWrites(bool hourAccepted) const;
    bool homePanelShown() const;
    /// The track info panel's request for a history screen.
    void historyRequest(const ButtonHelperEvent &event);
    bool zoomOpen() const;
    void closeZoom();
    QString categoryName() const;
    /// A cache's time stamp (ms since the epoch), none when it was never written.
    std::optional<double> storedCacheTime(const QString &key) const;
    bool onWeekChart(QGraphicsItem *target) const;
    void teamstreamScroll(qreal position);
    /// Draws the stage into a PNG in the documents folder; its path, empty on failure.
    QString writeScreenshot() const;
    /// Where a shared file named `fileName` goes in the documents folder (made if needed); empty
    /// when there is no folder to write in.
    QString documentPath(const QString &fileName) const;
    void reportShare(bool shared, const QString &label = QStringLiteral("Share button pressed"));
    void suspendExitRule();
    void rearmExitRuleWhenActive();
    void removeRatePrompt();
    void refreshMainPort();
    void createPushClient();
    void createNotification();
    QString storeDirectory() const;
    /// The folder of the store as the settings name it, made if needed: it also keeps the push
    /// registration and the embedded server's registrations.
    QString deviceStateDirectory() const;
    void onSettingChanged(const CheckSetting &setting);
    /// Drops the kept home and calendar panels, so that they are built again with new settings.
    void dropCachedPanels();
    /// A notification choice (or the interface language) was written: marked unsent, uploaded.
    void uploadNotificationPreferences(const QString &changedKey);
    /// Tells the user once that the choices are not yet with the service.
    void onNotificationUpload(bool saved);

    LaunchSettings m_settings;
    QUrl m_yrBase;
    EmbeddedDataServer *m_embeddedServer = nullptr;

    QDateTime m_todaysDate;
    QString m_storeLabel = QStringLiteral("PlayStore");
    RaceData m_appData;
    RaceWeekend m_gpData;
    int m_nextRaceXMLPos = -1;
    NextRace m_nextRace;
    DownloadQueue *m_preloadQueue;
    DownloadQueue *m_queue;
    QString m_yrnoURL, m_yrHourURL;
    /// How old the stored day forecast is when it serves because its download failed; empty otherwise.
    QString m_forecastAge;
    /// The stored day forecast as the freshness check read it, for the hand-over to use again.
    std::optional<ForecastDocument> m_freshStoredDay;
    /// The hour forecast the hand-over took: the download's, else the stored one.
    ForecastDocument m_hourForecast;
    QString m_standingsURL, m_m2StandingsURL, m_m3StandingsURL, m_newsURL;
    QStringList m_buttons;
    bool m_waitingForCatalogue = false;
    bool m_sharedStartWired = false;

    LoadingScreen *m_loading;
    HeaderButton *m_menuButton;
    HeaderButton *m_shareButton;
    SlideMenu *m_slideMenu;
    gpHeader *m_header = nullptr;
    MainViewport *m_mainViewport;

    // Panels kept between openings (the settings screen drops them) and the navigation memory.
    QPointer<UpcomingPanel_m> m_upcomingPanel;
    QPointer<UpcomingPanel_m> m_upcomingPanelOnStage;
    QPointer<_calendarPanel> m_calendarPanel;
    QPointer<RadarLoader> m_newRadar; ///< the last radar opened, stopped but kept until the next
    QPointer<TrackInfoPanel_m> m_trackinfopanel;
    QPointer<RaceHistory_m> m_raceHistory;
    QPointer<Standings_m> m_standingspanel;
    QPointer<weatherHistory_m> m_weatherHistoryPanel;
    bool m_viaCalendarPanel = false;
    bool m_trackViaCalendar = false;
    bool m_returnToTrackInfo = false;
    int m_previousTrackInfo = -1;
    BrowserHost *m_browserHost;
    NewsRegionDialog *m_newsRegionDialog;
    QPointer<newsPanel> m_news; ///< the last news panel opened
    QPointer<SettingsScreen> m_settingsScreen;
    LanguageDialog *m_languageDialog = nullptr;
    /// The open stream (`_teamStream`), forgotten when it closes; the last one built stays in
    /// the content area until the next opening or close-all and is released then.
    QPointer<teamStream> m_teamStream;
    std::unique_ptr<teamStream> m_lastTeamStream;
    QMetaObject::Connection m_streamScroll;

    PushClient *m_pushClient = nullptr;
    notification *m_notification = nullptr;
    QString m_invokedInfo;
    bool m_invokeHandled = false;
    bool m_launchHandled = false;
    bool m_uploadFailureTold = false; ///< until an upload is saved again

    bool m_mainScreenBuilt = false; ///< the completion step has built the main viewport
    bool m_startCompleted = false;  ///< the run's start has completed (shown what's new or counted)
    bool m_foregroundWatchArmed = false;
    bool m_exitRuleSuspended = false; ///< a share handed the user to another app
    QMetaObject::Connection m_rearmOnActivation;
    OutsideApps *m_outside;
    QPointer<RatePrompt> m_ratePrompt;
    bool m_keepProcessOnExit = false;
    bool m_exited = false;
};

} // namespace brisquel
