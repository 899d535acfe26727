#pragma once

#include "weather/ForecastView.h"

#include <QGraphicsObject>
#include <QImage>
#include <QPointF>
#include <QString>

class QGraphicsPixmapItem;
class QGraphicsTextItem;

namespace brisquel {

/// What a session forecast shows of its chosen period, every text ready for display.
struct SessionDisplay {
    QString sessionName;
    QString temperature;       ///< with its unit, "21°C"
    QString condition;         ///< translated symbol name
    QString windSpeed;         ///< with its unit, "6.2m/s"
    QString wind;              ///< translated wind description
    double windDirectionDeg = 0; ///< degrees clockwise from north
    QString rainRisk;          ///< the rain risk and its change in words; empty without one
};

/// The enlarged session view of the home panel (about 476 x 228): session name, large
/// temperature, condition, wind with its vane, weather image and an enlarged hourly chart.
/// A session forecast fills it; a tap on it emits tapped() for the panel to switch back.
class SessionZoomView : public QGraphicsObject {
    Q_OBJECT
public:
    static constexpr double kWidth = 476;
    static constexpr double kHeight = 228;

    explicit SessionZoomView(QGraphicsItem *parent = nullptr);

    /// Fills every text field and turns the vane's arrow with what `source` shows.
    void fill(const SessionDisplay &display, const QObject *source);
    /// The session forecast that filled the view last, so that a picture it receives late can
    /// still reach the view.
    const QObject *source() const { return m_source; }
    /// The weather image at full opacity (a null image empties the image area).
    void setWeatherImage(const QImage &image);
    /// Replaces whatever chart `chartContainer` holds; the view takes ownership.
    void setChart(QGraphicsItem *chart);
    QGraphicsItem *chart() const { return m_chart; }

    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *) override;

signals:
    /// A tap (at most 300 ms, at most 30 px) on the view.
    void tapped();

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *event) override;

private:
    void placeRainRisk(const QString &text);

    QGraphicsTextItem *m_sessionName;
    QGraphicsTextItem *m_temperature;
    QGraphicsTextItem *m_condition;
    QGraphicsTextItem *m_windSpeed;
    QGraphicsTextItem *m_wind;
    QGraphicsTextItem *m_rainRisk;
    QGraphicsObject *m_vane;
    QGraphicsItem *m_arrow;
    QGraphicsPixmapItem *m_weatherImage;
    QGraphicsObject *m_chartContainer;
    QGraphicsItem *m_chart = nullptr;
    const QObject *m_source = nullptr;
    TapTracker m_tap{kSessionTap};
};

} // namespace brisquel
