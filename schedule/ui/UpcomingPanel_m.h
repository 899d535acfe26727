#pragma once

#include "app/base/Panel.h"
#include "schedule/RaceData.h"
#include "weather/Forecast.h"
#include "weather/SessionZoomHost.h"

#include <QGraphicsObject>
#include <QList>

class QGraphicsPixmapItem;
class QGraphicsTextItem;

namespace brisquel {

class AppRoot;
class DownloadQueue;
class SessionZoomView;
class sessionForecast;
class weekForecaster;
struct WeekendTexts;

/// The home panel of the next race weekend: the information block (round, names, session dates
/// and times, track drawing, flag), the practice, qualifying and race forecasts, the title bar
/// and the ten-day chart. It builds itself once, when first placed on a scene.
class UpcomingPanel_m : public Panel, public SessionZoomHost {
    Q_OBJECT
public:
    static constexpr qreal kWidthPx = 480;
    /// Top of the three session forecasts and of the title bar below them (pixels).
    static constexpr qreal kSessionsY = 278;
    static constexpr qreal kTitleBarY = kSessionsY + 233;

    UpcomingPanel_m(AppRoot &root, const RaceWeekend &nextRace, const ForecastDocument &day,
                    const ForecastDocument &hour, QGraphicsItem *parent = nullptr);
    ~UpcomingPanel_m() override;

    /// The title bar's note of how old a stored forecast is ("Forecast from 3 h ago"); empty for a
    /// fresh one. Set before the panel is built.
    void setForecastAge(const QString &text) { m_forecastAge = text; }
    /// The day and hour documents of the fetch before the current one, against which the session
    /// forecasts tell how their rain risk moved. Set before the panel is built.
    void setPreviousForecasts(const ForecastDocument &day, const ForecastDocument &hour)
    {
        m_previousDay = day;
        m_previousHour = hour;
    }
    /// The note's text item "age_txt"; null when there is no note.
    QGraphicsTextItem *forecastAge() const { return m_ageText; }

    /// Builds the panel (once; later calls do nothing).
    void build();
    bool isBuilt() const { return m_info != nullptr; }

    // SessionZoomHost
    SessionZoomView *sessionZoom() override { return m_zoom; }
    /// Swaps the three small forecasts and the enlarged view.
    void toggleSessions() override;
    bool isZoomOpen() const;

    /// The information block "upcoming_panel".
    QGraphicsObject *infoBlock() const { return m_info; }
    /// A text field of the information block by name ("fp1_txt", "raceDate_txt", ...).
    QGraphicsItem *field(const QString &name) const;
    const QList<sessionForecast *> &sessionForecasts() const { return m_sessions; }
    weekForecaster *weekChart() const { return m_weekChart; }
    QGraphicsTextItem *title() const { return m_title; }
    /// The track drawing "trackImage" and flag "flagImage" once they arrived; null before.
    QGraphicsPixmapItem *trackImage() const { return m_trackImage; }
    QGraphicsPixmapItem *flagImage() const { return m_flagImage; }
    /// Downloads of the track drawing and the flag (null before building).
    DownloadQueue *imageQueue() const { return m_images; }

    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *) override;

signals:
    /// The information block's calendar button was tapped: export the weekend's sessions.
    void calendarExportRequested();

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant &value) override;

private:
    class InfoBlock;
    void buildInfoBlock(const WeekendTexts &texts);
    void buildSchedule(QGraphicsItem *block, const WeekendTexts &texts);
    void buildSessions(const WeekendTexts &texts);
    void buildTitleBar();
    void requestImages();
    void placeImage(const QString &itemName);

    AppRoot &m_root;
    RaceWeekend m_race;
    ForecastDocument m_day;
    ForecastDocument m_hour;
    ForecastDocument m_previousDay;
    ForecastDocument m_previousHour;
    QGraphicsObject *m_info = nullptr;
    QList<sessionForecast *> m_sessions;
    SessionZoomView *m_zoom = nullptr;
    QGraphicsObject *m_titleBar = nullptr;
    QGraphicsTextItem *m_title = nullptr;
    QGraphicsTextItem *m_ageText = nullptr;
    QString m_forecastAge;
    weekForecaster *m_weekChart = nullptr;
    QGraphicsPixmapItem *m_trackImage = nullptr;
    QGraphicsPixmapItem *m_flagImage = nullptr;
    DownloadQueue *m_images = nullptr;
};

} // namespace brisquel
