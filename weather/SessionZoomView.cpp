/*
 * Lays out a fixed panel of empty text, image and chart places in the constructor and fills them
 * later from outside. Texts and wind direction arrive together through fill(), while the picture
 * and the chart have setters of their own and stay unchanged until those are called. The rain risk
 * is the one text whose size and place depend on its neighbours, so it is laid out last. A press
 * and its release pass through m_tap, which decides whether tapped() is emitted.
 */
#include "weather/SessionZoomView.h"

#include "app/base/Fonts.h"
#include "app/base/ItemNames.h"
#include "app/base/TextStyles.h"
#include "platform/TouchControl.h"

#include <QGraphicsPixmapItem>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsTextItem>
#include <QLinearGradient>
#include <QPainter>

namespace brisquel {

namespace {

constexpr double kChartScale = 1.8;
constexpr double kChartWidth = 158;   // the enlarged chart, before scaling
constexpr double kChartHeight = 68;
constexpr double kImageSize = 76;
constexpr int kRainRiskPx = 13;
constexpr int kRainRiskSmallestPx = 10;
constexpr double kTextGap = 2;
const QColor kSecondary(0x999999);
const QColor kLight(0xCCCCCC);

QGraphicsTextItem *namedText(const QString &name, const QFont &font, const QColor &colour,
                             QGraphicsItem *parent, const QPointF &pos)
{
    QGraphicsTextItem *item = createTextItem(QString(), font, colour, parent);
    item->setObjectName(name);
    item->setPos(pos);
    return item;
}

} // namespace

SessionZoomView::SessionZoomView(QGraphicsItem *parent) : QGraphicsObject(parent)
{
    setObjectName(QStringLiteral("_sessionForecast_zoom"));
    markTouchControl(this);
    m_sessionName = namedText(QStringLiteral("sessionName"), Fonts::mediumItalic(20), Qt::white,
                              this, {14, 8});
    m_weatherImage = new QGraphicsPixmapItem(this);
    m_weatherImage->setPos(12, 38);
    m_weatherImage->setTransformationMode(Qt::SmoothTransformation);
    setItemName(m_weatherImage, QStringLiteral("weather_image"));
    m_temperature = namedText(QStringLiteral("temperature_txt"), Fonts::thin(60), Qt::white, this,
                              {96, 26});
    m_condition = namedText(QStringLiteral("condition_txt"), Fonts::light(17), kLight, this,
                            {300, 40});
    setTextBlock(m_condition, 164, Qt::AlignLeft);
    m_rainRisk = namedText(QStringLiteral("rainRisk_txt"), Fonts::light(kRainRiskPx), kLight, this, {300, 88});
    setTextBlock(m_rainRisk, 164, Qt::AlignLeft);

    m_vane = windVane(this, 52);
    m_vane->setPos(330, 160);
    // Looked up by object name, so the result is null if the vane has no such child; fill() checks
    // for that before turning it.
    m_arrow = m_vane->findChild<QGraphicsObject *>(QStringLiteral("arrow"));
    m_windSpeed = namedText(QStringLiteral("windspeed_txt"), Fonts::light(22), Qt::white, this,
                            {364, 132});
    m_wind = namedText(QStringLiteral("wind_txt"), Fonts::light(13), kSecondary, this, {365, 162});
    setTextBlock(m_wind, 106, Qt::AlignLeft);

    // The scaled chart area is 158 * 1.8 = 284.4 by 68 * 1.8 = 122.4. From (4, 104) it ends at x
    // 288.4, just left of the divider, and at y 226.4, inside the height of 228.
    m_chartContainer = new Layer(this, QStringLiteral("chartContainer"),
                                 QRectF(0, 0, kChartWidth * kChartScale, kChartHeight * kChartScale));
    m_chartContainer->setPos(4, 104);
}

QRectF SessionZoomView::boundingRect() const
{
    return QRectF(0, 0, kWidth, kHeight);
}

void SessionZoomView::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    QLinearGradient shade(0, 0, 0, kHeight);
    shade.setColorAt(0, QColor(0x2A2A2A));
    shade.setColorAt(1, QColor(0x141414));
    painter->fillRect(boundingRect(), shade);
    painter->fillRect(QRectF(0, 0, kWidth, 2), kHoloBlue);
    painter->setPen(QColor(255, 255, 255, 30));
    // The half pixel puts the 1 px line on the middle of a pixel column, so it does not spread
    // over two.
    painter->drawLine(QPointF(290.5, 36), QPointF(290.5, kHeight - 12));
}

void SessionZoomView::fill(const SessionDisplay &display, const QObject *source)
{
    m_source = source;
    m_sessionName->setPlainText(display.sessionName);
    m_temperature->setPlainText(display.temperature);
    m_condition->setPlainText(display.condition);
    m_windSpeed->setPlainText(display.windSpeed);
    m_wind->setPlainText(display.wind);
    // Has to follow the condition and wind speed texts, because it measures the ink of both to
    // find its room.
    placeRainRisk(display.rainRisk);
    if (m_arrow)
        m_arrow->setRotation(display.windDirectionDeg);
}

void SessionZoomView::placeRainRisk(const QString &text)
{
    // Between the condition (one or two lines) and the wind speed; a long translation gets a
    // smaller size rather than running into the wind.
    const double top = m_condition->y() + textInkRect(m_condition).bottom() + kTextGap;
    // The free height between the two inks, less a gap on each side. If the condition's ink ends
    // 44 below its y of 40, top is 86; wind ink starting 8 below 132 then leaves 140 - 2 - 86 =
    // 52.
    const double room = m_windSpeed->y() + textInkRect(m_windSpeed).top() - kTextGap - top;
    m_rainRisk->setPlainText(text);
    // Tries 13 px down to 10 px and stops at the first size that fits. If none does, the text
    // stays at 10 px.
    for (int px = kRainRiskPx; px >= kRainRiskSmallestPx; --px) {
        m_rainRisk->setFont(Fonts::light(px));
        if (textInkRect(m_rainRisk).height() <= room)
            break;
    }
    m_rainRisk->setY(top - textInkRect(m_rainRisk).top());
}

void SessionZoomView::setWeatherImage(const QImage &image)
{
    if (image.isNull()) {
        m_weatherImage->setPixmap({});
        return;
    }
    // The aspect ratio is kept, so a 100 x 50 image becomes 76 x 38 and sits at the top left of
    // its place.
    m_weatherImage->setPixmap(QPixmap::fromImage(image.scaled(
        int(kImageSize), int(kImageSize), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

void SessionZoomView::setChart(QGraphicsItem *chart)
{
    // The old chart is deleted before the new one is stored, so a caller must not pass the chart
    // already held, nor delete a chart it has handed over. Null just empties the container.
    delete m_chart;
    m_chart = chart;
    if (!chart)
        return;
    chart->setScale(kChartScale);
    chart->setPos(0, 0);
    chart->setParentItem(m_chartContainer);
}

void SessionZoomView::mousePressEvent(QGraphicsSceneMouseEvent *event)
{
    m_tap.press(event->scenePos());
    // Accepting the press makes this item the mouse grabber; without that the release would not
    // arrive here.
    event->accept();
}

void SessionZoomView::mouseReleaseEvent(QGraphicsSceneMouseEvent *event)
{
    if (m_tap.release(event->scenePos()))
        emit tapped();
}

} // namespace brisquel
