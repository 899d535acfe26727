// The main screen's navigation: one panel at a time in the content area, the slide menu's
// choices, the back-key chain, the exit confirmation and the foreground watch.
#include "app/MainRoot.h"

#include "app/MainViewport.h"
#include "app/MenuRules.h"
#include "app/SlideMenu.h"
#include "app/base/ScreenHelpers.h"
#include "news/BrowserHost.h"
#include "news/NewsRegionDialog.h"
#include "news/newsPanel.h"
#include "news/teamStream.h"
#include "platform/Dialogs.h"
#include "platform/Log.h"
#include "platform/Stage.h"
#include "schedule/ui/UpcomingPanel_m.h"
#include "schedule/ui/_calendarPanel.h"
#include "schedule/ui/gpHeader.h"
#include "weather/RadarRules.h"

#include <QDebug>

namespace brisquel {

void main::loadMenuViewport()
{
    m_slideMenu->loadMenuViewport();
}

// The position is set before any sizing, because the "big" height is the stage height less the
// viewport's y. The hint comes last, as it is judged by the extent of the panel that the event
// opens.
void main::loadMainViewport()
{
    if (!m_mainViewport->scene())
        scene()->addItem(m_mainViewport);
    m_mainViewport->setPos(0, m_header->height());
    m_mainViewport->clear();
    m_mainScreenBuilt = true;
    dispatchStageEvent(QStringLiteral("MainViewportReady")); // opens the home panel
    m_mainViewport->introduceScrollHint();
}

void main::loadContinue()
{
    setUpcomingPanel();
}

// The home panel is built at the first opening and kept, so later openings only place it again.
// Both sizing calls pass endCall as true: neither scrolls to the top, and with backpaper false
// each removes the backdrop.
void main::setUpcomingPanel()
{
    m_mainViewport->clear();
    m_mainViewport->toggleViewportSize(QStringLiteral("big"), false, true, false);
    if (!m_upcomingPanel) {
        m_upcomingPanel = new UpcomingPanel_m(*this, m_gpData, panelDayDocument(), panelHourDocument());
        m_upcomingPanel->setForecastAge(m_forecastAge);
        // m_gpData is read when the export is asked for, not when the panel is built.
        connect(m_upcomingPanel, &UpcomingPanel_m::calendarExportRequested, this,
                [this] { exportWeekendCalendar(m_gpData); });
        m_upcomingPanel->setPreviousForecasts(
                ForecastDocument::parse(loadLocalItem(QStringLiteral("previousDayforecastCache")).toText()),
                ForecastDocument::parse(loadLocalItem(QStringLiteral("previousHourforecastCache")).toText()));
    }
    m_mainViewport->place(m_upcomingPanel, 0);
    m_mainViewport->toggleViewportSize(QStringLiteral("big"), false, true, false);
    m_upcomingPanelOnStage = m_upcomingPanel;
    dispatchStageEvent(QStringLiteral("UpcomingPanelReady"));
}

void main::calendarHandler()
{
    m_mainViewport->clear();
    m_mainViewport->toggleViewportSize(QStringLiteral("big"), true, false, false);
    if (!m_calendarPanel) {
        m_calendarPanel = new _calendarPanel(*this, m_appData, m_todaysDate);
        // Connected once, inside the building branch: the panel is kept, and a connection made at
        // each opening would run the handler several times per tap.
        connect(m_calendarPanel, &_calendarPanel::tileTapped, this, [this](int raceIndex) {
            m_trackViaCalendar = true;
            killCalendarPanel();
            setTrackInfo(raceIndex);
        });
    }
    m_viaCalendarPanel = true;
    m_mainViewport->place(m_calendarPanel, 0);
    m_mainViewport->toggleViewportSize(QStringLiteral("big"), true, true, false);
    // The next race's tile at the top.
    m_mainViewport->scrollTo(_calendarPanel::kTilePitchPx * m_calendarPanel->upComing());
}

void main::setNewsData()
{
    m_mainViewport->clear();
    m_mainViewport->toggleViewportSize(QStringLiteral("big"), true, false, false);
    delete m_news; // panels other than home and calendar are built anew at each opening
    m_news = new newsPanel(*this, m_newsURL, stageWidth(),
                           smallScreen(stage()->facts().fullScreen, stage()->facts().dpi));
    connect(m_news, &newsPanel::contentResized, this, [this](bool toTop) {
        // The call with endCall false scrolls to the top; the one after it measures the new size
        // and settles the backdrop. Without toTop only the second runs.
        if (toTop)
            m_mainViewport->toggleViewportSize(QStringLiteral("big"), true, false, false);
        m_mainViewport->toggleViewportSize(QStringLiteral("big"), true, true, false);
    });
    m_mainViewport->place(m_news, 0);
    m_mainViewport->toggleViewportSize(QStringLiteral("big"), true, true, false);
}

void main::newsLangHandler(const QPointF &touchUp)
{
    m_newsRegionDialog->newsLangHandler(lastTouchDown(), touchUp, m_buttons);
}

// Only the flag goes: the panel is kept for the next opening, and clear() is what takes it out of
// the scene.
void main::killCalendarPanel()
{
    m_viaCalendarPanel = false;
}

/// The panels built anew at each opening: the one before goes once the event that replaced it
/// has run its course, as that may have been its own tap.
template <typename Panel>
static void replacePanel(QPointer<Panel> &slot, Panel *next)
{
    // Callers have emptied the content area by now, so the old panel has no parent item there to
    // delete it. The slot is a QPointer and reads null if the panel was deleted elsewhere.
    if (slot)
        slot->deleteLater();
    slot = next;
}

void main::setTrackInfo(int raceIndex)
{
    m_mainViewport->clear();
    m_mainViewport->toggleViewportSize(QStringLiteral("small"), true, false, false);
    // A negative index stands for the next race: -1 with m_nextRaceXMLPos at 7 stores 7. The
    // resolved index is kept, so the back key can reopen the same weekend from a history panel.
    m_previousTrackInfo = raceIndex < 0 ? m_nextRaceXMLPos : raceIndex;
    replacePanel(m_trackinfopanel, new TrackInfoPanel_m(*this, stageWidth(), m_appData.weekend(m_previousTrackInfo)));
    // Content that arrives after the opening can change the height, so the view is measured again
    // and starts at the top.
    connect(m_trackinfopanel, &TrackInfoPanel_m::trackInfoReady, this, [this] {
        refreshView();
        dispatchStageEvent(QStringLiteral("trackInfoReady"));
    });
    // Queued, so the handler runs after the panel's own signal has returned: historyRequest()
    // takes that very panel off the screen.
    connect(m_trackinfopanel, &TrackInfoPanel_m::historyRequest, this,
            m_trackinfopanel->whileLive([this](const ButtonHelperEvent &event) { historyRequest(event); }),
            Qt::QueuedConnection);
    // The index is captured by value, so the export concerns the weekend this panel shows even
    // after m_previousTrackInfo has moved on.
    connect(m_trackinfopanel, &TrackInfoPanel_m::calendarExportRequested, this,
            [this, shown = m_previousTrackInfo] { exportWeekendCalendar(m_appData.weekend(shown)); });
    m_mainViewport->place(m_trackinfopanel, 4);
    m_mainViewport->toggleViewportSize(QStringLiteral("big"), true, true, false);
    refreshView();
}

// An empty track means the weekend in m_gpData; session and season are passed on as given.
void main::raceHistoryhandler(const QString &track, const QString &session, const QString &season)
{
    m_mainViewport->clear();
    m_mainViewport->toggleViewportSize(QStringLiteral("big"), true, false, false);
    replacePanel(m_raceHistory, new RaceHistory_m(*this, *dialogs(), stageWidth(),
                                                  track.isEmpty() ? m_gpData.shortname : track, session, season));
    connect(m_raceHistory, &RaceHistory_m::HistoryReady, this, [this] {
        refreshView();
        dispatchStageEvent(QStringLiteral("HistoryReady"));
    });
    m_mainViewport->place(m_raceHistory, 4);
    m_mainViewport->toggleViewportSize(QStringLiteral("big"), true, true, false);
}

void main::setStandingsData()
{
    m_mainViewport->toggleViewportSize(QStringLiteral("small"), true, false, false);
    m_mainViewport->clear();
    replacePanel(m_standingspanel, new Standings_m(*this, *dialogs(), stageWidth(), m_standingsURL, m_m2StandingsURL,
                                                   m_m3StandingsURL));
    connect(m_standingspanel, &Standings_m::tableShown, this, &main::refreshView);
    m_mainViewport->place(m_standingspanel, 4);
    m_mainViewport->toggleViewportSize(QStringLiteral("big"), true, true, false);
}

void main::weatherHistoryhandler(const QString &track)
{
    m_mainViewport->clear();
    m_mainViewport->toggleViewportSize(QStringLiteral("big"), true, false, false);
    replacePanel(m_weatherHistoryPanel, new weatherHistory_m(*this, *dialogs(), stageWidth(),
                                                            track.isEmpty() ? m_gpData.shortname : track));
    connect(m_weatherHistoryPanel, &weatherHistory_m::HistoryReady, this, [this] {
        refreshView();
        dispatchStageEvent(QStringLiteral("HistoryReady"));
    });
    m_mainViewport->place(m_weatherHistoryPanel, 4);
    m_mainViewport->toggleViewportSize(QStringLiteral("big"), true, true, false);
}

// The content is measured before the scroll to the top; the sizing call then fits the frame, the
// backdrop and the hint to it. Panels use this when their content changes after the opening.
void main::refreshView()
{
    m_mainViewport->refresh();
    m_mainViewport->scrollTo(0);
    m_mainViewport->toggleViewportSize(QStringLiteral("big"), true, true, false);
}

void main::historyRequest(const ButtonHelperEvent &event)
{
    killOpenPanels();
    // Makes the back key reopen the track panel at m_previousTrackInfo, which the history panels
    // leave unchanged.
    m_returnToTrackInfo = true;
    const QString track = event.values.value(QStringLiteral("track")).toString();
    // Every other event type is treated as a race history request. A key not in the event yields
    // an empty string, and an empty track falls back to the current weekend.
    if (event.type == ButtonHelperEvent::WEATHERHISTORY_REQUEST) {
        weatherHistoryhandler(track);
        trackPageview(QStringLiteral("WeatherHistory"));
        trackEvent(categoryName(), QStringLiteral("Page"), QStringLiteral("WeatherHistory_viaTrackpanel"));
        return;
    }
    raceHistoryhandler(track, event.values.value(QStringLiteral("session")).toString(),
                       event.values.value(QStringLiteral("season")).toString());
    trackPageview(QStringLiteral("RaceHistory"));
    trackEvent(categoryName(), QStringLiteral("Page"), QStringLiteral("RaceHistory_viaTrackpanel"));
}

void main::radarhandler()
{
    m_mainViewport->clear();
    delete m_newRadar; // stopped by the close-all before this opening
    const QUrl base = m_settings.radarBase.isEmpty() ? dataServerBase() : m_settings.radarBase;
    m_newRadar = new RadarLoader(*this, base, m_nextRace.lat, m_nextRace.lon, stageWidth(), kRadarImageHeightPx);
    m_newRadar->setWeekend(weekendSessions(m_gpData), m_gpData.offsetMinutes());
    m_mainViewport->place(m_newRadar, 3);
    m_mainViewport->toggleViewportSize(QStringLiteral("big"), false, true, false);
}

void main::teamStreamHandler()
{
    // Drops the scroll connection of an earlier opening; otherwise a second opening would report
    // each scroll twice.
    disconnect(m_streamScroll);
    m_mainViewport->clear(); // a second opening starts afresh
    m_mainViewport->toggleViewportSize(QStringLiteral("big"), true, false, false);
    m_lastTeamStream = std::make_unique<teamStream>(
            *this, dataServerBase().resolved(QUrl(QStringLiteral("twitter/MototeamStream.php"))));
    teamStream *stream = m_lastTeamStream.get();
    // m_lastTeamStream owns the stream; this pointer only marks it as open, and killTeamStream()
    // clears it while the object lives on.
    m_teamStream = stream;
    const auto loaded = connect(stream, &teamStream::tweetsLoaded, this, &main::refreshMainPort);
    // The connection handle is captured so that tweets loaded after the kill no longer measure the
    // viewport.
    connect(stream, &teamStream::killPanel, this, [this, loaded] { disconnect(loaded); });
    connect(stream, &teamStream::shiftContent, this,
            [this](qreal dy) { m_mainViewport->scrollTo(m_mainViewport->scrollPosition() + dy); });
    connect(stream, &teamStream::scrollToTopRequested, this, [this] { m_mainViewport->scrollTo(0); });
    connect(stream, &teamStream::shareRequested, this, &main::teamStreamShare);
    connect(stream, &teamStream::openRequested, this, [this](const QUrl &address) { OpenNews(address.toString()); });
    m_mainViewport->place(stream, 0);
    m_mainViewport->toggleViewportSize(QStringLiteral("big"), true, true, false);
    // Connected last, so that scrolling done by the opening above does not reach the new stream.
    m_streamScroll = connect(m_mainViewport, &ScrollViewport::scrollChanged, this, &main::teamstreamScroll);
}

// Reports the position as a percentage of the scrollable range: extent 2000 and frame 740 leave
// 1260, so position 630 gives 50. Content that fits reports 0, which also avoids dividing by zero.
// The value is not capped: position 1386 would give 110.
void main::teamstreamScroll(qreal position)
{
    const qreal range = m_mainViewport->contentExtent() - m_mainViewport->frameSize().height();
    if (m_teamStream)
        m_teamStream->scrolling(range > 0 ? std::abs(position / range * 100) : 0);
}

// Unlike refreshView(), this does not send the reader to the top when more tweets arrive.
void main::refreshMainPort()
{
    m_mainViewport->refresh();
}

void main::killTeamStream()
{
    if (!m_teamStream)
        return;
    m_teamStream->leave();
    disconnect(m_streamScroll);
    m_teamStream = nullptr;
    trackEvent(categoryName(), QStringLiteral("Button"), QStringLiteral("Return to home"));
}

// The stream is ended first, then detached by clear(), and destroyed last, so it is out of the
// content area by the time it is deleted. An open zoom is closed while the home panel is still in
// place.
void main::killOpenPanels()
{
    if (zoomOpen())
        closeZoom();
    if (m_viaCalendarPanel)
        killCalendarPanel();
    if (m_teamStream)
        killTeamStream();
    m_mainViewport->clear(); // the panels shown leave: their work stops
    m_lastTeamStream.reset(); // no longer on screen
}

void main::buttonClick(int menuNumber)
{
    // A menu choice starts a new path, so the back key no longer leads to the calendar.
    m_trackViaCalendar = false;
    m_slideMenu->closeForChoice();
    const std::optional<MenuEntry> entry = menuEntry(menuNumber);
    if (!entry)
        return;
    if (menuNumber != 11) // the stream's opening clears the content area itself
        killOpenPanels();
    // Recorded first: the exit entry ends the run.
    trackPageview(entry->pageView);
    trackEvent(categoryName(), QStringLiteral("Page"), entry->eventLabel);
    // The final branch takes 12, the exit entry. An entry added to the menu table without a branch
    // here would also end the run.
    if (menuNumber == 7)
        setUpcomingPanel();
    else if (menuNumber == 3)
        setNewsData();
    else if (menuNumber == 4)
        calendarHandler();
    else if (menuNumber == 5)
        radarhandler();
    else if (menuNumber == 11)
        teamStreamHandler();
    else if (menuNumber == 10)
        settingsHandler();
    else if (menuNumber == 1)
        setTrackInfo();
    else if (menuNumber == 6)
        raceHistoryhandler();
    else if (menuNumber == 2)
        setStandingsData();
    else if (menuNumber == 8)
        weatherHistoryhandler();
    else
        handleDeactivate();
}

void main::onMenuKey()
{
    if (m_mainScreenBuilt && !m_settingsScreen) // the menu would open beneath the screen
        m_slideMenu->menuHandler();
}

// The first condition that holds takes the press, so each press is one step back. With a track
// panel opened from a calendar tile and a history panel opened from it, both return flags are set:
// the first press reopens the track panel, the second the calendar, the third the home panel, and
// the fourth asks whether to exit.
void main::onBackKey()
{
    // Under the first loading screen there is no screen to navigate yet: a panel opened now
    // would be built before the race and its forecasts are known.
    if (!m_mainScreenBuilt)
        return;
    if (menuOpen()) {
        m_slideMenu->collapseMenu();
    } else if (zoomOpen()) {
        closeZoom();
        trackEvent(categoryName(), QStringLiteral("Button"), QStringLiteral("Close zoom with backbutton"));
    } else if (m_returnToTrackInfo) {
        killOpenPanels();
        setTrackInfo(m_previousTrackInfo);
        trackPageview(QStringLiteral("TrackInfo"));
        m_returnToTrackInfo = false;
    } else if (m_trackViaCalendar) {
        killOpenPanels();
        calendarHandler();
        trackPageview(QStringLiteral("Calendar"));
        m_trackViaCalendar = false;
    } else if (m_settingsScreen) {
        destroySettingsViewport();
        trackEvent(categoryName(), QStringLiteral("Button"), QStringLiteral("Close settings with backbutton"));
    } else if (m_teamStream) {
        if (m_teamStream->tweetOptionsOpened())
            m_teamStream->closeTweetOptions();
        else
            killTeamStream();
    } else if (homePanelShown()) {
        dialogs()->alert(_(QStringLiteral("Exit")),
                         _(QStringLiteral("This will close the app")) + QStringLiteral("<br />")
                                 + _(QStringLiteral("Are you sure?")),
                         {_(QStringLiteral("Yes")), _(QStringLiteral("No"))}, true,
                         [this](int button) {
                             // Index 0 is the first label, Yes; any other answer leaves the app
                             // running.
                             if (button == 0)
                                 exitApp();
                         });
    } else {
        setUpcomingPanel();
        trackEvent(categoryName(), QStringLiteral("Button"), QStringLiteral("Return to home"));
    }
}

void main::OpenNews(const QString &address)
{
    m_browserHost->OpenNews(address);
}

void main::browserBack()
{
    m_browserHost->browserBack();
}

void main::browserClose()
{
    m_browserHost->browserClose();
}

InAppBrowser *main::browser() const
{
    return m_browserHost->browser();
}

void main::exitApp()
{
    handleDeactivate();
}

void main::handleDeactivate()
{
    // Several paths lead here: the exit entry, the confirmed dialog and the stage being
    // deactivated. The flag lets only the first through, so a deactivation that follows the exit
    // changes nothing.
    if (m_exited)
        return;
    m_exited = true;
    qInfo() << "leaving: the app never runs in the background";
    // Under automation the last screen stays in view; nothing of it works on.
    m_mainViewport->leavePanels();
    if (m_settingsScreen)
        m_settingsScreen->leave();
    if (!m_keepProcessOnExit)
        stage()->exitNow(0);
}

void main::armForegroundWatch()
{
    if (m_foregroundWatchArmed)
        return;
    m_foregroundWatchArmed = true;
    // The exit rule is asked at each deactivation, not when the watch is armed. The guard above
    // keeps this to one connection.
    connect(stage(), &Stage::deactivated, this, [this] {
        if (exitRuleArmed())
            handleDeactivate();
    });
}

bool main::menuOpen() const
{
    return m_slideMenu->isOpen();
}

QString main::shownPanelName() const
{
    const QGraphicsObject *panel = m_mainViewport->shownPanel();
    if (!panel)
        return {};
    // className() includes the namespace: brisquel::newsPanel becomes newsPanel. With no colon
    // lastIndexOf() gives -1, and mid(0) keeps the whole name.
    QString name = QString::fromLatin1(panel->metaObject()->className());
    return name.mid(name.lastIndexOf(QLatin1Char(':')) + 1);
}

bool main::homePanelShown() const
{
    // The kept panel exists even while it is off the screen, so a set pointer is not enough; it
    // must also be the one shown.
    return m_upcomingPanel && m_mainViewport->shownPanel() == m_upcomingPanel;
}

bool main::zoomOpen() const
{
    return m_upcomingPanel && m_upcomingPanel->isZoomOpen();
}

void main::closeZoom()
{
    // This is a toggle, so callers check zoomOpen() first; that check also rules out a null panel.
    m_upcomingPanel->toggleSessions();
}

} // namespace brisquel
