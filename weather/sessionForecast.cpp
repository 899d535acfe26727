/*
 * Builds the forecast panel of one session in a single pass and, on a tap, fills the host's
 * enlarged view from the same data. build() picks the hour or the day document, looks for the
 * period that matches the session, and goes on to showAccepted() or showNotAvailable(). m_mode and
 * m_spans are settled first, because the match, the rain risk and the charts all rely on the
 * document they select. An accepted panel can still turn to not available when its chart fails.
 * The weather image comes later, through a download queue.
 */
#include "weather/sessionForecast.h"

#include "app/base/AppRoot.h"
#include "app/base/Fonts.h"
#include "app/base/ItemNames.h"
#include "app/base/Numbers.h"
#include "app/base/TextStyles.h"
#include "platform/DownloadQueue.h"
#include "schedule/EventTimes.h"
#include "weather/ForecastSpeech.h"
#include "weather/SessionZoomHost.h"
#include "weather/hourForecaster.h"

#include <QGraphicsPathItem>
#include <QGraphicsPixmapItem>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsSimpleTextItem>
#include <QGraphicsTextItem>
#include <QLinearGradient>
#include <QPainterPath>
#include <QPen>

namespace brisquel {

namespace {

constexpr qint64 kHourMs = 3600 * 1000;
// Both the height of the upper block and the top of the chart: 152 + 68 = 220, inside the panel's
// 228.
constexpr double kChartTop = 152;
constexpr int kSmallChartWidth = 157;
constexpr int kZoomChartWidth = 158;
constexpr int kChartHeight = 68;
constexpr double kImageSize = 56;
constexpr double kTemperatureWidth = 92;
constexpr double kNotAvailableBox = 230;   // height the not-available text is centred in
const QColor kSecondary(0x999999);
const QColor kLight(0xCCCCCC);
const QString kImageItem = QStringLiteral("image");
constexpr double kRainRiskTop = 84;        // the row under the temperature
const QColor kRainUp(0xFF8800);            // more rain than at the previous forecast
const QColor kRainDown(0x99CC00);

/// A small solid arrow `size` high pointing up or down, its top left at the origin.
QGraphicsItem *trendArrow(QGraphicsItem *parent, bool up, double size, const QColor &colour)
{
    // All proportions follow from `size`: at 11 the arrow is 8.8 wide, its shaft about 3.2, and
    // the head takes the upper 5.5.
    const double w = size * 0.8, shaft = w * 0.36, head = size * 0.5;
    QPainterPath arrow;
    arrow.moveTo(w / 2, 0);
    arrow.lineTo(w, head);
    arrow.lineTo((w + shaft) / 2, head);
    arrow.lineTo((w + shaft) / 2, size);
    arrow.lineTo((w - shaft) / 2, size);
    arrow.lineTo((w - shaft) / 2, head);
    arrow.lineTo(0, head);
    arrow.closeSubpath();
    // The down arrow is the up arrow mirrored by y -> size - y, so the tip moves from 0 to `size`
    // and the shape still fills the same box from the origin.
    auto *item = new QGraphicsPathItem(up ? arrow : QTransform(1, 0, 0, -1, 0, size).map(arrow), parent);
    item->setPen(Qt::NoPen);
    item->setBrush(colour);
    return item;
}

QGraphicsTextItem *namedText(const QString &name, const QString &text, const QFont &font,
                             const QColor &colour, QGraphicsItem *parent)
{
    QGraphicsTextItem *item = createTextItem(text, font, colour, parent);
    item->setObjectName(name);
    return item;
}

} // namespace

// The session's end is worked out from decimal hours, cut to whole milliseconds: 1.5 hours add
// 5,400,000 ms. With a parent already on a scene the panel builds in here, so period times or a
// previous forecast set afterwards have no effect; to use them, construct without such a parent
// and place the panel later.
sessionForecast::sessionForecast(AppRoot &root, SessionZoomHost &host,
                                 const ForecastDocument &hourData, const ForecastDocument &dayData,
                                 const QDateTime &sessionStart, double lengthHours,
                                 const QString &sessionName, int raceOffsetMinutes,
                                 QGraphicsItem *parent)
    : QGraphicsObject(parent), m_root(root), m_host(host), m_hourData(hourData),
      m_dayData(dayData), m_sessionStart(sessionStart),
      m_sessionEnd(sessionStart.addMSecs(qint64(lengthHours * kHourMs))),
      m_sessionName(sessionName), m_raceOffsetMinutes(raceOffsetMinutes)
{
    setObjectName(QStringLiteral("sessionForecast"));
    // Built under a parent that is already shown: no scene change will follow.
    if (scene())
        build();
}

QRectF sessionForecast::boundingRect() const
{
    return QRectF(0, 0, kWidth, kHeight);
}

QVariant sessionForecast::itemChange(GraphicsItemChange change, const QVariant &value)
{
    // The value is null when the panel leaves a scene, which must not build. Entering a second
    // scene calls build() again, and its state check ends that.
    if (change == ItemSceneHasChanged && value.value<QGraphicsScene *>())
        build();
    return QGraphicsObject::itemChange(change, value);
}

const ForecastDocument &sessionForecast::usedDocument() const
{
    // Meaningful only once build() has set m_mode; m_spans holds the times of this same document,
    // so one index serves both.
    return m_mode == ForecastMode::Hour ? m_hourData : m_dayData;
}

void sessionForecast::build()
{
    // Every way through build() leaves Pending, so this alone makes the layout happen once.
    if (m_state != State::Pending)
        return;
    // The hour times are needed in any case, since their count decides the mode; the day times are
    // converted only when the day document is chosen.
    const QList<PeriodSpan> hourSpans = m_givenHourSpans ? *m_givenHourSpans
                                                         : periodSpans(m_root, m_hourData, m_raceOffsetMinutes);
    m_mode = modeForCount(countHourWindow(hourSpans, m_sessionStart));
    if (m_mode == ForecastMode::Hour)
        m_spans = hourSpans;
    else
        m_spans = m_givenDaySpans ? *m_givenDaySpans : periodSpans(m_root, m_dayData, m_raceOffsetMinutes);
    // Has to come before the search, whose result is used as an index into m_spans.
    if (m_spans.isEmpty()) {
        showNotAvailable(noForecastText(m_sessionName), false);
        return;
    }
    m_match = searchSession(m_spans, m_sessionStart, m_sessionEnd);
    // The search gives the best candidate, not yet an accepted one: dayCheck() decides whether
    // that period may stand for the session.
    if (!dayCheck(m_sessionStart, m_sessionEnd, m_spans[m_match.match])) {
        showNotAvailable(notAvailableMessage(), false);
        return;
    }
    // Must precede showAccepted(), which puts the risks into the display sentence and the rain
    // row.
    computeRainRisks();
    showAccepted(usedDocument().periods[m_match.match]);
}

void sessionForecast::computeRainRisks()
{
    // Times and rain flags have to come from the same document, as they are paired period by
    // period.
    m_rainRisk = rainRiskPercent(m_spans, usedDocument().rainFlags(), m_sessionStart, m_sessionEnd);
    // Without a previous fetch m_previousRainRisk stays empty.
    if (!m_previous)
        return;
    // The previous fetch reads as this forecast would have read it: hour or day document by
    // the same count.
    const bool hour = modeForCount(countHourWindow(m_previous->hourSpans, m_sessionStart)) == ForecastMode::Hour;
    const ForecastDocument &document = hour ? m_previous->hour : m_previous->day;
    m_previousRainRisk = rainRiskPercent(hour ? m_previous->hourSpans : m_previous->daySpans,
                                         document.rainFlags(), m_sessionStart, m_sessionEnd);
}

QString sessionForecast::errorText() const
{
    return m_errorText ? m_errorText->toPlainText() : QString();
}

QString sessionForecast::notAvailableMessage() const
{
    // No last start means there is nothing to count days from, so the general text is used.
    if (!m_match.lastStart)
        return noForecastText(m_sessionName);
    const int days = daysUntilForecast(m_sessionStart, *m_match.lastStart);
    return notAvailableText(m_root.translator(),
                            m_sessionName, days);
}

void sessionForecast::showAccepted(const ForecastPeriod &period)
{
    // Set before the chart draws: a failing chart changes the state to NotAvailable, and setting
    // Accepted afterwards would overwrite that.
    m_state = State::Accepted;
    m_display.sessionName = m_sessionName;
    m_display.temperature = m_root.unit(QStringLiteral("degree"), period.temperature).toString();
    m_display.condition = m_root._(period.symbolName);
    m_display.windSpeed = m_root.unit(QStringLiteral("windspeed"), period.windSpeedMps).toString();
    m_display.wind = m_root._(period.windSpeedName);
    m_display.windDirectionDeg = parseDecimal(period.windDirectionDeg);
    m_display.rainRisk = rainRiskSentence(m_root.translator(), m_rainRisk, m_previousRainRisk);
    m_imageAddress = QUrl(m_root.dataServerBase().toString() + weatherImagePath(period.symbolName));

    QLinearGradient shade(0, 0, 0, kHeight);
    shade.setColorAt(0, QColor(0x262626));
    shade.setColorAt(1, QColor(0x181818));
    // Created before the other children, because siblings without a z value stack in the order
    // they are added.
    auto *background = new QGraphicsRectItem(boundingRect(), this);
    background->setPen(Qt::NoPen);
    background->setBrush(shade);
    m_background = background;
    buildUpperBlock();
    buildRainRisk();

    m_tappable = true;
    // A chart that finds no periods switches this panel to not available from inside draw().
    hourForecaster *chart = makeChart(kSmallChartWidth);
    m_chart = chart;
    chart->setY(kChartTop);
    // Connected before the chart gets its parent, since being placed on a scene already makes it
    // draw and possibly fail.
    connect(chart, &hourForecaster::failed, this, &sessionForecast::onChartFailed);
    chart->setParentItem(this);
    // Does nothing if placing the chart has drawn it. The local pointer is used because a failure
    // clears m_chart, while deleteLater() keeps the object alive until control returns to the
    // event loop.
    chart->draw();
    // Runs after a chart failure too: the panel then has no image item, but the enlarged view can
    // still use the image.
    loadWeatherImage();
}

// Returns a chart without a parent, not yet drawn; the caller places it, here in the panel or in
// the enlarged view. The period times are handed over first, so they are not converted again.
hourForecaster *sessionForecast::makeChart(int width) const
{
    auto *chart = new hourForecaster(m_root, width, kChartHeight, usedDocument(), m_sessionStart,
                                     modeName(m_mode), m_raceOffsetMinutes);
    chart->setPeriodSpans(m_spans);
    return chart;
}

void sessionForecast::buildUpperBlock()
{
    m_upper = new Layer(this, QStringLiteral("upperSession"), QRectF(0, 0, kWidth, kChartTop));
    QGraphicsTextItem *name = namedText(QStringLiteral("sessionName"), m_display.sessionName,
                                        Fonts::mediumItalic(16), Qt::white, m_upper);
    setTextBlock(name, kWidth, Qt::AlignHCenter);
    name->setPos(0, 6);

    // Stays empty until showWeatherImage() supplies the pixmap.
    m_imageItem = new QGraphicsPixmapItem(m_upper);
    setItemName(m_imageItem, QStringLiteral("weather_image"));
    m_imageItem->setPos(6, 36);
    m_imageItem->setOpacity(0.8);
    m_imageItem->setTransformationMode(Qt::SmoothTransformation);

    QGraphicsTextItem *temperature = namedText(QStringLiteral("temperature_txt"),
                                               m_display.temperature, Fonts::thin(30), Qt::white,
                                               m_upper);
    setTextBlock(temperature, kTemperatureWidth, Qt::AlignRight);
    // Right-aligned in a field of 92 that runs from x = 58 to 150, leaving a margin of 6.
    temperature->setPos(kWidth - kTemperatureWidth - 6, 44);

    QGraphicsObject *vane = windVane(m_upper, 30);
    vane->setPos(24, 124);
    if (auto *arrow = vane->findChild<QGraphicsObject *>(QStringLiteral("arrow")))
        arrow->setRotation(m_display.windDirectionDeg);
    QGraphicsTextItem *speed = namedText(QStringLiteral("windspeed_txt"), m_display.windSpeed,
                                         Fonts::light(15), Qt::white, m_upper);
    speed->setPos(46, 104);
    QGraphicsTextItem *wind = namedText(QStringLiteral("wind_txt"), m_display.wind,
                                        Fonts::light(11), kSecondary, m_upper);
    setTextBlock(wind, kWidth - 50, Qt::AlignLeft);
    wind->setPos(46, 124);
}

void sessionForecast::buildRainRisk()
{
    // Zero percent is still a value, so a dry session gets its row; only a missing risk leaves it
    // out.
    if (!m_rainRisk)
        return;
    auto *row = new Layer(m_upper, QStringLiteral("rainRisk"));
    row->setPos(0, kRainRiskTop);
    QGraphicsTextItem *text = namedText(
        QStringLiteral("rainRisk_txt"),
        rainRiskLabel(m_root.translator(), *m_rainRisk),
        Fonts::regular(14), Qt::white, row);
    // Positions use the visible ink, not the text item's box, whose margins would shift the
    // alignment.
    const QRectF ink = textInkRect(text);
    constexpr double arrowSize = 11, gap = 3;
    // The row is laid out from the right edge leftwards: arrow if any, then text, then drop.
    // Without an arrow the text ends at 148; with one the arrow starts at 139.2 and the text ends
    // at 136.2.
    double right = kWidth - 8;
    const RainTrend trend = rainRiskTrend();
    if (trend != RainTrend::None) {
        const bool up = trend == RainTrend::Up;
        QGraphicsItem *arrow = trendArrow(row, up, arrowSize, up ? kRainUp : kRainDown);
        setItemName(arrow, QStringLiteral("rainTrend_") + rainTrendName(trend));
        arrow->setPos(right - arrowSize * 0.8, (ink.top() + ink.bottom() - arrowSize) / 2);
        right -= arrowSize * 0.8 + gap;
    }
    text->setPos(right - ink.right(), 0);
    QGraphicsItem *drop = waterDrop(row, QSizeF(7, 11), kHoloBlue);
    drop->setOpacity(0.8);
    drop->setPos(right - ink.width() - gap - 4, (ink.top() + ink.bottom() - 11) / 2);
}

void sessionForecast::loadWeatherImage()
{
    if (!m_root.dataServerBase().isValid() || m_root.dataServerBase().isEmpty())
        return;
    m_imageQueue = new DownloadQueue(QStringLiteral("sessionImage"), this);
    // Connected before start(), so that no completion can be missed.
    connect(m_imageQueue, &DownloadQueue::itemCompleted, this, [this](const QString &item) {
        showWeatherImage(m_imageQueue->image(item));
    });
    m_imageQueue->append(kImageItem, m_imageAddress, DownloadQueue::Kind::Image);
    m_imageQueue->start();
}

void sessionForecast::showWeatherImage(const QImage &image)
{
    // Kept at full size, also when null, for an enlarged view opened later.
    m_weatherImage = image;
    // The host's enlarged view may be showing another session, whose image must stay.
    if (SessionZoomView *zoom = m_host.sessionZoom(); zoom && zoom->source() == this)
        zoom->setWeatherImage(image);
    if (!m_imageItem || image.isNull())
        return;
    // Fits the image into 56 x 56 with its proportions kept: 112 x 56 becomes 56 x 28.
    m_imageItem->setPixmap(QPixmap::fromImage(image.scaled(
        int(kImageSize), int(kImageSize), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

void sessionForecast::onChartFailed()
{
    showNotAvailable(notAvailableMessage(), true);
}

// Reached either from build(), with nothing laid out yet and all pointers null, or from the
// chart's failure, when the accepted layout has to be taken down first.
void sessionForecast::showNotAvailable(const QString &text, bool tappable)
{
    m_state = State::NotAvailable;
    m_tappable = tappable;
    // Not even the enlarged view a failed chart still opens tells a rain risk.
    m_rainRisk = m_previousRainRisk = std::nullopt;
    m_display.rainRisk.clear();
    // The chart may be the one emitting failed() at this moment, so deleting it directly would
    // destroy an object whose method is still running.
    if (m_chart)
        m_chart->deleteLater();
    m_chart = nullptr;
    // Takes its child items along, among them the weather image, which is why m_imageItem is
    // cleared too.
    delete m_upper;
    m_upper = nullptr;
    m_imageItem = nullptr;
    delete m_background;
    m_background = nullptr;

    m_notAvailable = new Layer(this, QStringLiteral("sessionForecastNA"), boundingRect());
    // Present but empty, as a plain label: it never shows a line.
    createSimpleText(QStringLiteral("sessionName"), QString(), Fonts::mediumItalic(16), Qt::white, m_notAvailable);
    m_errorText = namedText(QStringLiteral("error_txt"), text, Fonts::light(14), kLight,
                            m_notAvailable);
    setTextBlock(m_errorText, kWidth - 16, Qt::AlignHCenter);
    // Measured after the text width is set, because wrapping decides the height: a box of 140 x 40
    // lands at (8, 95).
    const QRectF box = m_errorText->boundingRect();
    m_errorText->setPos((kWidth - box.width()) / 2, (kNotAvailableBox - box.height()) / 2);
}

void sessionForecast::openZoom()
{
    SessionZoomView *zoom = m_host.sessionZoom();
    if (!zoom || !m_tappable)
        return;
    zoom->fill(m_display, this);
    zoom->setWeatherImage(m_weatherImage);
    // The enlarged view gets a chart of its own, one unit wider; the small one stays in the panel.
    hourForecaster *chart = makeChart(kZoomChartWidth);
    zoom->setChart(chart);
    chart->draw();
    m_host.toggleSessions();
}

void sessionForecast::mousePressEvent(QGraphicsSceneMouseEvent *event)
{
    if (!m_tappable) {
        // An ignored press passes on to whatever lies beneath.
        event->ignore();
        return;
    }
    m_tap.press(event->scenePos());
    // Accepting the press makes this item the mouse grabber, without which the release would not
    // arrive here.
    event->accept();
}

void sessionForecast::mouseReleaseEvent(QGraphicsSceneMouseEvent *event)
{
    if (m_tappable && m_tap.release(event->scenePos()))
        openZoom();
}

QString sessionForecast::accessibleDescription() const
{
    SessionSpeech speech;
    speech.sessionName = m_sessionName;
    // Qt counts Monday as 1 to Sunday as 7; the remainder turns Sunday into 0 and leaves the
    // others, matching a list that starts with Sunday.
    speech.day = m_root.dayNamesFull().value(m_sessionStart.date().dayOfWeek() % 7);
    speech.time = normalTime(m_sessionStart);
    speech.trackTime = displayZoneFromSetting(m_root.loadLocalItem(QStringLiteral("timeZone")).toText())
                       == DisplayZone::Track;
    speech.temperature = m_display.temperature;
    speech.wind = m_display.wind;
    speech.windSpeed = m_display.windSpeed;
    speech.rainRisk = m_rainRisk;
    speech.previousRainRisk = m_previousRainRisk;
    // While the panel is still pending this is empty as well, since no error text exists yet.
    speech.notAvailable = m_state == State::Accepted ? QString() : errorText();
    // German nouns keep their capital inside a sentence.
    speech.lowerCaseWind = m_root.loadLocalItem(QStringLiteral("interfaceLanguage")).toText() != QLatin1String("de");
    return sessionSpeech(m_root.translator(), speech);
}

} // namespace brisquel
