#pragma once

#include "app/base/Describable.h"
#include "weather/Forecast.h"

#include <QGraphicsObject>
#include <QString>

namespace brisquel {

class AppRoot;
class ScrollViewport;

/// The ten-day strip of the home panel: one 35-wide block per period of the day document with
/// its rain bars, amount and hour, day labels, and the temperature curve behind. The strip's items
/// scroll sideways and are drawn where they show; the temperature scale stays fixed at its left.
class weekForecaster : public QGraphicsObject, public Describable {
    Q_OBJECT
public:
    /// `width` is the panel's width text ("480"), kept for the caller's layout only;
    /// `raceOffsetMinutes` east of UTC for every period time.
    weekForecaster(AppRoot &root, const QString &width, const ForecastDocument &forecast,
                   int raceOffsetMinutes, QGraphicsItem *parent = nullptr);

    /// Computes and draws once; later calls do nothing.
    void draw();
    bool isDrawn() const { return m_drawn; }

    /// The horizontal scroll view holding the strip.
    ScrollViewport *scrollViewport() const { return m_viewport; }
    /// The item a touch on the strip lands on (or whose descendant it lands on); null before
    /// drawing or for an empty document.
    QGraphicsItem *scrollBackground() const { return m_scrollBackground; }
    /// The fixed layer with the temperature scale, outside the scroll view.
    QGraphicsItem *scaleLayer() const { return m_scaleLayer; }
    /// Width of the strip's bar layer in units (0 before drawing).
    double stripWidth() const { return m_stripWidth; }
    /// One sentence a day of what the strip draws: its temperatures and its rain.
    QString accessibleName() const override;
    QString accessibleDescription() const override;

    QRectF boundingRect() const override;
    void paint(QPainter *, const QStyleOptionGraphicsItem *, QWidget *) override {}

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant &value) override;

private:
    QGraphicsItem *buildBars();
    void drawCurve(QGraphicsItem *strip);

    AppRoot &m_root;
    ForecastDocument m_forecast;
    int m_raceOffsetMinutes;
    ScrollViewport *m_viewport = nullptr;
    QGraphicsItem *m_scaleLayer = nullptr;
    QGraphicsItem *m_scrollBackground = nullptr;
    double m_stripWidth = 0;
    QList<QString> m_dayLabels;   ///< per block: the day label drawn above it, or empty
    bool m_drawn = false;
};

} // namespace brisquel
