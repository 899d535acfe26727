#pragma once

#include <optional>

#include "app/base/Describable.h"
#include "weather/Forecast.h"
#include "weather/ForecastRules.h"
#include "weather/ForecastView.h"
#include "weather/SessionZoomView.h"

#include <QDateTime>
#include <QGraphicsObject>
#include <QImage>
#include <QUrl>

class QGraphicsTextItem;
class QGraphicsPixmapItem;

namespace brisquel {

class AppRoot;
class DownloadQueue;
class SessionZoomHost;
class hourForecaster;

/// The documents of the fetch before the current one, with their period times: what the rain
/// risk is compared with.
struct PreviousForecast {
    ForecastDocument hour;
    ForecastDocument day;
    QList<PeriodSpan> hourSpans;
    QList<PeriodSpan> daySpans;
};

/// One session's forecast on the home panel (156 x 228): the period that best covers the
/// session with its weather image, temperature and wind, a small hourly chart below, and on a
/// tap the enlarged view of the host. When no period fits it says when a forecast will exist,
/// or that the session has passed.
class sessionForecast : public QGraphicsObject, public Describable {
    Q_OBJECT
public:
    static constexpr double kWidth = 156;
    static constexpr double kHeight = 228;

    enum class State { Pending, Accepted, NotAvailable };

    /// `sessionStart` already converted to the display zone; `lengthHours` decimal hours;
    /// `raceOffsetMinutes` east of UTC for every period time.
    sessionForecast(AppRoot &root, SessionZoomHost &host, const ForecastDocument &hourData,
                    const ForecastDocument &dayData, const QDateTime &sessionStart,
                    double lengthHours, const QString &sessionName, int raceOffsetMinutes,
                    QGraphicsItem *parent = nullptr);

    /// Chooses the period and lays out once; runs by itself when first placed on a scene.
    void build();

    State state() const { return m_state; }
    ForecastMode mode() const { return m_mode; }
    int match() const { return m_match.match; }
    /// Whether taps open the enlarged view.
    bool acceptsTaps() const { return m_tappable; }
    const SessionDisplay &display() const { return m_display; }
    QUrl weatherImageAddress() const { return m_imageAddress; }
    /// The not-available text (empty while a period is shown).
    QString errorText() const;
    hourForecaster *chart() const { return m_chart; }
    /// The share of the covered periods with rain, in percent, of the shown forecast and of the
    /// previous fetch for the same session; none without covered periods (or not shown).
    std::optional<int> rainRisk() const { return m_rainRisk; }
    std::optional<int> previousRainRisk() const { return m_previousRainRisk; }
    RainTrend rainRiskTrend() const { return rainTrend(m_rainRisk, m_previousRainRisk); }

    /// Shows the weather image (called when its download arrives).
    void showWeatherImage(const QImage &image);
    /// Fills the host's enlarged view, gives it its own enlarged chart and switches to it.
    /// Period times of both documents, converted once by the holder of several session
    /// forecasts; without them the forecast converts its documents itself. Call before it builds.
    void setPeriodSpans(const QList<PeriodSpan> &hour, const QList<PeriodSpan> &day)
    {
        m_givenHourSpans = hour;
        m_givenDaySpans = day;
    }
    /// The previous fetch's documents, for the rain risk's change; without them there is no
    /// change to show. Call before it builds.
    void setPreviousForecast(const PreviousForecast &previous) { m_previous = previous; }
    void openZoom();

    /// The session's name, and what it shows in one sentence (the not-available text when it
    /// shows no period).
    QString accessibleName() const override { return m_sessionName; }
    QString accessibleDescription() const override;

    QRectF boundingRect() const override;
    void paint(QPainter *, const QStyleOptionGraphicsItem *, QWidget *) override {}

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant &value) override;
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *event) override;

private:
    const ForecastDocument &usedDocument() const;
    void showAccepted(const ForecastPeriod &period);
    hourForecaster *makeChart(int width) const;
    void buildUpperBlock();
    void computeRainRisks();
    void buildRainRisk();
    void loadWeatherImage();
    QString notAvailableMessage() const;
    void showNotAvailable(const QString &text, bool tappable);
    void onChartFailed();

    AppRoot &m_root;
    SessionZoomHost &m_host;
    ForecastDocument m_hourData;
    ForecastDocument m_dayData;
    QDateTime m_sessionStart;
    QDateTime m_sessionEnd;
    QString m_sessionName;
    int m_raceOffsetMinutes;

    State m_state = State::Pending;
    ForecastMode m_mode = ForecastMode::Day;
    QList<PeriodSpan> m_spans;   ///< period times of the used document
    std::optional<QList<PeriodSpan>> m_givenHourSpans, m_givenDaySpans;
    SessionMatch m_match;
    std::optional<PreviousForecast> m_previous;
    std::optional<int> m_rainRisk, m_previousRainRisk;
    SessionDisplay m_display;
    QUrl m_imageAddress;
    QImage m_weatherImage;
    bool m_tappable = false;
    TapTracker m_tap{kSessionTap, this};

    QGraphicsItem *m_background = nullptr;
    QGraphicsObject *m_upper = nullptr;
    QGraphicsPixmapItem *m_imageItem = nullptr;
    hourForecaster *m_chart = nullptr;
    QGraphicsObject *m_notAvailable = nullptr;
    QGraphicsTextItem *m_errorText = nullptr;
    DownloadQueue *m_imageQueue = nullptr;
};

} // namespace brisquel
