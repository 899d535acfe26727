/*
 * Downloads a background picture and five satellite frames for one place, then stacks them and
 * steps through the frames on a timer. Control runs in a cycle: load() clears the panel, shows a
 * loading bar and queues the pictures; the queue's completed signal leads to showRadar(), which
 * builds the items and starts the timer; frameTick() then changes the picture. Switching the layer
 * enters the cycle again at load(). A null m_frameLayer means that pictures are still loading,
 * while the pause flag and the frame number carry over from one load to the next.
 */
#include "weather/RadarLoader.h"

#include "app/base/AppRoot.h"
#include "app/base/Fonts.h"
#include "app/base/ItemNames.h"
#include "app/base/ShiftLoadbar.h"
#include "app/base/TextStyles.h"
#include "platform/DownloadQueue.h"
#include "weather/RadarRules.h"
#include "weather/RadarTimelineBar.h"
#include "weather/Units.h"

#include <QGraphicsPixmapItem>
#include <QGraphicsTextItem>
#include <QLinearGradient>
#include <QPainter>
#include <QTimer>

namespace brisquel {

namespace {

constexpr qreal kBarHeightPx = 40;
constexpr int kTitlePx = 16;
constexpr qreal kTimelineGapPx = 6;

} // namespace

/// "newSelection": the bar above the images whose tap switches the layer.
class RadarLoader::SelectionBar : public TapSurface, public Describable {
public:
    SelectionBar(const QString &title, qreal width, RadarLoader *panel)
        : TapSurface(kRadarSwitchTap, panel), m_width(width), m_panel(panel)
    {
        setObjectName(QStringLiteral("newSelection"));
        auto *field = createTextItem(title, Fonts::light(kTitlePx), Qt::white, this);
        field->setObjectName(QStringLiteral("titlefield"));
        setTextBlock(field, width, Qt::AlignHCenter);
        // The height is read only after font and width are set, then centred in the 40 px bar.
        field->setPos(0, (kBarHeightPx - field->boundingRect().height()) / 2);
    }
    QRectF boundingRect() const override { return {0, 0, m_width, kBarHeightPx}; }
    /// The chosen layer.
    QString accessibleValue() const override
    {
        // Asks the panel at each call instead of keeping a copy, so the value cannot disagree with
        // m_currentLayer.
        return m_panel->m_root._(m_panel->showsInfrared() ? QStringLiteral("Infrared satellite")
                                                          : QStringLiteral("Visible satellite"));
    }
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *) override
    {
        QLinearGradient shade(0, 0, 0, kBarHeightPx);
        shade.setColorAt(0, QColor(0x3a3a3a));
        shade.setColorAt(1, QColor(0x262626));
        painter->fillRect(boundingRect(), shade);
        painter->fillRect(QRectF(0, kBarHeightPx - 2, m_width, 2), kHoloBlue);
    }

protected:
    void tapped() override { m_panel->switchLayer(); }

private:
    qreal m_width;
    RadarLoader *m_panel;
};

/// Seven yellow circles around the circuit.
class RadarLoader::RangeRings : public QGraphicsItem {
public:
    RangeRings(QPointF centre, QGraphicsItem *parent) : QGraphicsItem(parent), m_centre(centre)
    {
        setItemName(this, QStringLiteral("rangeRings"));
    }
    QRectF boundingRect() const override
    {
        // The largest radius is 105 and the 2 px pen reaches 1 px past it, so adding the full pen
        // width gives 107 and leaves a pixel for the smoothed edge. A tighter rectangle could clip
        // the outer ring.
        const qreal r = kRadarRingRadii.last() + kRadarRingWidthPx;
        return {m_centre.x() - r, m_centre.y() - r, 2 * r, 2 * r};
    }
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *) override
    {
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(QPen(QColor::fromRgb(kRadarRingColour), kRadarRingWidthPx));
        painter->setBrush(Qt::NoBrush);
        for (const int radius : kRadarRingRadii)
            painter->drawEllipse(m_centre, radius, radius);
    }

private:
    QPointF m_centre;
};

RadarLoader::RadarLoader(AppRoot &root, const QUrl &radarBase, const QString &lat, const QString &lon,
                         int stageWidth, int imageHeight, QGraphicsItem *parent)
    : Panel(parent), m_root(root), m_base(radarBase), m_lat(lat), m_lon(lon),
      m_stageWidth(stageWidth), m_imageHeight(imageHeight), m_currentLayer(kRadarInfrared),
      m_timer(new QTimer(this)), m_queue(new DownloadQueue(QStringLiteral("radarQueue"), this))
{
    setObjectName(QStringLiteral("RadarLoader"));
    m_timer->setInterval(kRadarFrameMs);
    connect(m_timer, &QTimer::timeout, this, &RadarLoader::frameTick);
    m_queue->setMaxConnections(kRadarConnections);
    // clearShown() nulls m_loadbar when the pictures replace the bar, so progress reported without
    // a bar is ignored.
    connect(m_queue, &DownloadQueue::progressChanged, this, [this](double fraction) {
        if (m_loadbar)
            m_loadbar->loadProgress(radarLoadbarLamps(fraction));
    });
    connect(m_queue, &DownloadQueue::completed, this, &RadarLoader::showRadar);
    // The signals are connected first because load() starts the queue. m_currentLayer already
    // holds kRadarInfrared although kRadarFirstLayer is fetched here, so the first tap on the
    // switch leads to the visible layer.
    load(kRadarFirstLayer);
}

RadarLoader::~RadarLoader() = default;

QRectF RadarLoader::boundingRect() const
{
    // Counts the pictures and the timeline whether or not they are built yet, so the geometry
    // stays the same through loading. An image height of 693 gives 42 + 693 + 6 = 741 plus the
    // timeline's height.
    return {0, 0, qreal(kRadarImageWidthPx), qreal(kRadarImageY + m_imageHeight) + kTimelineGapPx + RadarTimelineBar::kHeight};
}

bool RadarLoader::isAnimating() const
{
    return m_timer->isActive();
}

// Deletes the child items; the timer and the queue are QObject children only and survive.
// childItems() returns its own list, so deleting does not disturb the loop. The pointers must be
// nulled here because other methods test them to learn what is on screen.
void RadarLoader::clearShown()
{
    for (QGraphicsItem *child : childItems())
        delete child;
    m_loadbar = nullptr;
    m_frameLayer = nullptr;
    m_timeline = nullptr;
}

void RadarLoader::load(const QString &layer)
{
    clearShown();
    m_loadbar = new ShiftLoadbar(this);
    m_loadbar->setPos((m_stageWidth - kLoadbarWidthPx) / 2.0, kRadarLoadbarY);
    // Queue and frames are emptied before a new load, because showRadar() appends to m_frames and
    // relies on the list index being the frame number.
    m_queue->empty();
    m_frames.clear();
    const QString base = m_base.toString();
    const QStringList names = radarDownloadNames();
    for (int i = 0; i < names.size(); ++i) {
        // i - 1 turns the position into a frame: "baseImage" at 0 gives -1, the background, and
        // "img0" at 1 gives frame 0.
        m_queue->append(names[i], QUrl(radarImageAddress(base, m_lat, m_lon, m_imageHeight, layer, i - 1)),
                        DownloadQueue::Kind::Binary);
    }
    m_queue->start();
}

QPixmap RadarLoader::downloadedPicture(const QString &itemName) const
{
    // Held as shown: a larger picture would hold its every pixel for each of the six.
    return QPixmap::fromImage(decodeImageWithin(m_queue->content(itemName), QSize(kRadarImageWidthPx, m_imageHeight)));
}

// Siblings are painted in the order they are created, so the frame layer covers the background and
// the rings lie over both. The pictures are decoded once here, which leaves a tick only a pixmap
// to swap. A panel that is no longer live builds nothing and starts no timer.
void RadarLoader::showRadar()
{
    if (!live())
        return;
    clearShown();
    new SelectionBar(m_root._(QStringLiteral("Switch infrared satellite / visible satellite")),
                     kRadarImageWidthPx, this);
    m_timer->start();
    // An image that did not arrive, or is no image, stays a null picture and shows nothing.
    auto *background = new QGraphicsPixmapItem(downloadedPicture(QStringLiteral("baseImage")), this);
    setItemName(background, QStringLiteral("baseImage"));
    background->setPos(0, kRadarImageY);
    m_frameLayer = new QGraphicsPixmapItem(this);
    setItemName(m_frameLayer, QStringLiteral("frameLayer"));
    m_frameLayer->setPos(0, kRadarImageY);
    // Null pictures are appended too; skipping one would shift the later frames to wrong numbers.
    for (int frame = 0; frame < kRadarFrames; ++frame)
        m_frames << downloadedPicture(QStringLiteral("img%1").arg(frame));
    new RangeRings(radarRingCentre(m_imageHeight), this);
    // Forgets the frame of the previous load, so that the description does not name it for the new
    // pictures.
    m_shownFrame = -1;
    showTimeline();
    // m_paused outlives a layer switch, so a paused loop is stopped again here. The tick follows
    // showTimeline() so that the new bar is told which frame is shown.
    if (m_paused) {
        m_timer->stop();
        frameTick(); // a paused loop still shows a picture
    }
}

void RadarLoader::showTimeline()
{
    const Translate tr = m_root.translator();
    // The clock is read once, so frame times and marks agree with each other; they stay fixed
    // until the next load completes.
    const QDateTime now = m_root.now();
    m_frameTimes = radarFrameTimes(now);
    m_marks = brisquel::timelineMarks(tr, now, m_frameTimes, m_sessions, m_trackOffsetMinutes, displayZone());
    // The stored speed unit also decides between kilometres and miles. The second distance below
    // is the outermost ring's radius, as the rings are evenly spaced from one spacing outwards: 7
    // times about 2.85 km is 19.9 km.
    const bool imperial = UnitSettings::fromStored({}, m_root.loadLocalItem(QStringLiteral("speedUnit"))).imperial();
    RadarTimelineContent content{shownFrameTimes(), m_marks, m_frameTimes.last(), now,
                                 showsInfrared(),
                                 distanceText(radarRingSpacingKm(), imperial),
                                 distanceText(radarRingSpacingKm() * kRadarRingRadii.size(), imperial)};
    m_timeline = new RadarTimelineBar(tr, content, [this] { togglePlaying(); }, this);
    m_timeline->setPos(0, kRadarImageY + m_imageHeight + kTimelineGapPx);
    m_timeline->setPlaying(!m_paused);
}

bool RadarLoader::showsInfrared() const
{
    return m_currentLayer != kRadarVisible;
}

DisplayZone RadarLoader::displayZone() const
{
    return displayZoneFromSetting(m_root.loadLocalItem(QStringLiteral("timeZone")).toText());
}

// Only stores the values. Marks are built in showTimeline(), so a timeline already on screen keeps
// its marks until another load completes.
void RadarLoader::setWeekend(const QList<WeekendSession> &sessions, int trackOffsetMinutes)
{
    m_sessions = sessions;
    m_trackOffsetMinutes = trackOffsetMinutes;
}

QStringList RadarLoader::shownFrameTimes() const
{
    QStringList times;
    for (const QDateTime &moment : m_frameTimes)
        times << shownTime(moment, m_trackOffsetMinutes, displayZone());
    return times;
}

void RadarLoader::togglePlaying()
{
    // While pictures load, m_frameLayer is null and the pause flag cannot change. Resuming starts
    // a full interval, so the next frame comes 1000 ms later.
    if (!live() || !m_frameLayer)
        return;
    m_paused = !m_paused;
    if (m_paused)
        m_timer->stop();
    else
        m_timer->start();
    if (m_timeline)
        m_timeline->setPlaying(!m_paused);
}

QString RadarLoader::accessibleName() const
{
    return m_root._(QStringLiteral("Weather radar"));
}

QString RadarLoader::accessibleDescription() const
{
    if (!m_frameLayer)
        return {};
    const QStringList times = shownFrameTimes();
    // Frames count from the oldest, as the timeline reads.
    return radarSpeech(m_root.translator(), times.value(m_shownFrame), kRadarFrames - m_shownFrame, kRadarFrames,
                       showsInfrared());
}

void RadarLoader::frameTick()
{
    // After the panel has closed, the next tick ends the loop and empties the queue.
    if (!live()) {
        m_timer->stop();
        m_queue->empty();
        return;
    }
    const RadarTick tick = radarTick(m_frameNumber);
    // value() gives a null pixmap for an index outside the list. A null frame leaves the previous
    // picture and m_shownFrame in step with each other, while the countdown still moves on to the
    // next frame.
    const QPixmap &frame = m_frames.value(tick.shownFrame);
    if (m_frameLayer && !frame.isNull()) {
        m_frameLayer->setPixmap(frame);
        m_shownFrame = tick.shownFrame;
        if (m_timeline)
            m_timeline->setShownFrame(m_shownFrame);
    }
    m_frameNumber = tick.nextFrameNumber;
}

void RadarLoader::switchLayer()
{
    if (!live())
        return;
    m_currentLayer = switchedRadarLayer(m_currentLayer);
    // Stopped before load() so that the countdown does not run on while there are no frames.
    // m_frameNumber is not reset: if frame 3 was shown last, the new layer begins with frame 2.
    m_timer->stop();
    load(m_currentLayer);
}


} // namespace brisquel
