#pragma once

#include "app/base/Describable.h"
#include "weather/Forecast.h"
#include "weather/ForecastRules.h"

#include <QDateTime>
#include <QGraphicsObject>

#include <optional>

namespace brisquel {

class AppRoot;
class lineChart;

/// The small hour-by-hour (or day) chart of a session forecast: rain bars with their maximum,
/// drops and amounts, hour or day labels, and a faint temperature curve behind. Drawn once,
/// when first placed on a scene or on draw(), and shown as a tiled image.
class hourForecaster : public QGraphicsObject, public Describable {
    Q_OBJECT
public:
    /// `width` x `height` in units (157 x 68 small, 158 x 68 enlarged); `mode` "hour" or "day";
    /// `raceOffsetMinutes` east of UTC for every period time.
    hourForecaster(AppRoot &root, int width, int height, const ForecastDocument &forecast,
                   const QDateTime &sessionStart, const QString &mode, int raceOffsetMinutes,
                   QGraphicsItem *parent = nullptr);

    /// The document's period times when the caller has already converted them (each conversion
    /// reads the settings); set before drawing.
    void setPeriodSpans(const QList<PeriodSpan> &spans) { m_spans = spans; }
    /// Computes and draws once; later calls do nothing. Emits failed() when nothing is selected.
    void draw();
    bool isDrawn() const { return m_drawn; }
    const ChartSelection &selection() const { return m_selection; }
    double blockWidth() const { return hourBlockWidth(m_width, int(m_selection.bars.size())); }
    /// The hours with rain of the bars and the warmest and coldest hour of the curve, in words.
    QString accessibleName() const override;
    QString accessibleDescription() const override;

    QRectF boundingRect() const override;
    void paint(QPainter *, const QStyleOptionGraphicsItem *, QWidget *) override {}

signals:
    /// No period of the document belongs to the session; nothing is drawn.
    void failed();

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant &value) override;

private:
    QGraphicsItem *buildDrawing(const QList<PeriodSpan> &spans);
    /// Draws one block; returns its hour or day label above the bars, if any.
    QGraphicsItem *drawBlock(QGraphicsItem *bars, int j, const ForecastPeriod &p,
                             const PeriodSpan &span, bool newDay);
    lineChart *drawCurve(QGraphicsItem *drawing, QGraphicsItem *labels);
    /// Moves the temperature labels that collide with the hour or day labels the least
    /// distance that clears them.
    void clearScaleLabels(QGraphicsItem *drawing, const lineChart &curve,
                          const QList<QGraphicsItem *> &topLabels) const;

    AppRoot &m_root;
    int m_width;
    int m_height;
    ForecastDocument m_forecast;
    QDateTime m_sessionStart;
    ForecastMode m_mode;
    int m_raceOffsetMinutes;
    std::optional<QList<PeriodSpan>> m_spans;
    ChartSelection m_selection;
    QList<PeriodSpan> m_drawnSpans;   ///< the period times the chart drew with
    bool m_drawn = false;
};

} // namespace brisquel
