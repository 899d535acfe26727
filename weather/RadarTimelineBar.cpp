/*
 * Builds a strip of graphics items once, in the constructor, from a content record that stays as
 * it was given. The background and axis are painted directly, and the rest are child items on top.
 * Later calls change only the look of existing items: which frame cell is highlighted and which
 * glyph the button bears. A tap goes to the callback and changes nothing here, so the owner has to
 * report the new state through setPlaying().
 */
#include "weather/RadarTimelineBar.h"

#include "app/base/Fonts.h"
#include "app/base/Taps.h"
#include "app/base/TextStyles.h"
#include "platform/TouchControl.h"
#include "weather/RadarRules.h"

#include <QBrush>
#include <QGraphicsPathItem>
#include <QGraphicsRectItem>
#include <QGraphicsSimpleTextItem>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPen>

namespace brisquel {

namespace {

constexpr double kWidth = kRadarImageWidthPx;
constexpr double kPlaySide = 44;
constexpr double kFramesLeft = kPlaySide + 6;
constexpr double kAxisY = 62;
constexpr double kLegendY = 126;
// The rows start 10 px below the axis, so three rows of 14 px reach from y 72 to 114 and end above
// the legend at 126.
constexpr int kMarkRows = 3;
constexpr double kMarkRowPx = 14;
constexpr int kTimePx = 15;
constexpr int kSmallPx = 11;
const QColor kSecondary(0x99, 0x99, 0x99);
const QColor kNowColour(0xFF8800);
/// A tap on the play button: as the header's buttons.
constexpr TapLimits kPlayTap{300, 30, 30};

QPainterPath playGlyph(bool playing)
{
    QPainterPath path;
    const QPointF c(kPlaySide / 2, kPlaySide / 2);
    if (playing) { // pause: two bars
        path.addRect(QRectF(c.x() - 8, c.y() - 10, 6, 20));
        path.addRect(QRectF(c.x() + 2, c.y() - 10, 6, 20));
    } else {       // play: a triangle
        path.moveTo(c.x() - 7, c.y() - 11);
        path.lineTo(c.x() + 11, c.y());
        path.lineTo(c.x() - 7, c.y() + 11);
        path.closeSubpath();
    }
    return path;
}

QGraphicsSimpleTextItem *label(const QString &name, const QString &text, int px, const QColor &colour,
                               QGraphicsItem *parent)
{
    return createSimpleText(name, text, Fonts::light(px), colour, parent);
}

} // namespace

RadarTimelineBar::RadarTimelineBar(const Translate &tr, const RadarTimelineContent &content,
                                   std::function<void()> onPlayPause, QGraphicsItem *parent)
    : QGraphicsObject(parent), m_tr(tr), m_content(content)
{
    setObjectName(QStringLiteral("radarTimeline"));
    auto *play = new TapArea(QStringLiteral("radarPlay"), QRectF(0, 0, kPlaySide, kPlaySide), kPlayTap,
                             [onPlayPause](const QPointF &, const QPointF &) { onPlayPause(); }, this);
    play->setData(kSpaceControlKey, true);
    m_playGlyph = new QGraphicsPathItem(play);
    m_playGlyph->setPen(Qt::NoPen);
    m_playGlyph->setBrush(Qt::white);
    // The glyph is a child of the button and lies on top of it; taking no mouse buttons lets a
    // press on it reach the tap area.
    m_playGlyph->setAcceptedMouseButtons(Qt::NoButton);
    addFrames();
    addMarks();
    addLegend();
    // Sets the first glyph, so it has to come after m_playGlyph is made; the bar starts out as
    // playing.
    setPlaying(true);
}

QRectF RadarTimelineBar::boundingRect() const
{
    return {0, 0, kWidth, kHeight};
}

void RadarTimelineBar::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    painter->fillRect(boundingRect(), QColor(0x1a1a1a));
    // The marks' axis, with the frames' span on it.
    painter->fillRect(QRectF(0, kAxisY, kWidth, 1), QColor(255, 255, 255, 60));
    const double framesEnd = timelineX(m_content.now, m_content.oldestFrame, m_content.now, kWidth);
    // Five px high from y 60, so the 1 px axis at 62 runs through its middle. The minimum of 2 px
    // keeps it visible when the span has no width.
    painter->fillRect(QRectF(0, kAxisY - 2, std::max(2.0, framesEnd), 5), kHoloBlue);
}

void RadarTimelineBar::addFrames()
{
    const int frames = int(m_content.frameTimes.size());
    // At a width of 474, five frames get (474 - 50) / 5 = 84.8 px each. The minimum of 1 avoids a
    // division by zero when there are no frames.
    const double cell = (kWidth - kFramesLeft) / std::max(1, frames);
    for (int frame = 0; frame < frames; ++frame) {
        // Oldest on the left, as time runs.
        const double x = kFramesLeft + (frames - 1 - frame) * cell;
        auto *box = new QGraphicsRectItem(QRectF(x + 1, 0, cell - 2, kPlaySide), this);
        box->setPen(QPen(QColor(255, 255, 255, 40), 1));
        box->setBrush(Qt::NoBrush);
        box->setAcceptedMouseButtons(Qt::NoButton);
        // Appended in frame order although the cells run from right to left, so the list index is
        // the frame number setShownFrame() compares.
        m_frameCells << box;
        auto *time = label(QStringLiteral("radarFrame_txt"), m_content.frameTimes[frame], kTimePx, Qt::white, this);
        time->setPos(x + (cell - time->boundingRect().width()) / 2, (kPlaySide - time->boundingRect().height()) / 2);
    }
}

void RadarTimelineBar::addMarks()
{
    // Now is named above the axis, the sessions below it in rows that keep close ones apart.
    QList<QGraphicsSimpleTextItem *> sessionNames;
    QList<double> centres, widths;
    for (const TimelineMark &mark : m_content.marks) {
        const double x = timelineX(mark.moment, m_content.oldestFrame, m_content.now, kWidth);
        const QColor colour = mark.isNow ? kNowColour : QColor(Qt::white);
        auto *tick = new QGraphicsRectItem(QRectF(x - 1, kAxisY - 8, 2, 16), this);
        tick->setPen(Qt::NoPen);
        tick->setBrush(colour);
        tick->setAcceptedMouseButtons(Qt::NoButton);
        auto *name = label(QStringLiteral("radarMark_txt"), mark.name, kSmallPx, colour, this);
        const double width = name->boundingRect().width();
        // Centred on the tick but held inside the bar: a 60 px name at x = 10 would start at -20
        // and is moved to 0. std::clamp needs its bounds in order, so a name must not be wider
        // than the bar.
        name->setPos(std::clamp(x - width / 2, 0.0, kWidth - width), kAxisY - 24);
        if (mark.isNow)
            continue;
        sessionNames << name;
        centres << x;
        widths << width;
    }
    // The rows are chosen from all centres and widths together, hence the second pass over the
    // names. Row 2 puts a name at 62 + 10 + 2 * 14 = 100.
    const QList<int> rows = labelRows(centres, widths, kWidth, kMarkRows);
    for (int i = 0; i < sessionNames.size(); ++i)
        sessionNames[i]->setY(kAxisY + 10 + rows[i] * kMarkRowPx);
}

void RadarTimelineBar::addLegend()
{
    // The satellite layer: infrared greys from warm low cloud to cold high tops, visible whites
    // from thin to thick cloud.
    QLinearGradient ramp(0, 0, 140, 0);
    // The gradient spans x 0 to 140, the same as the rectangle it fills, so the end colours fall
    // on its edges. Alpha 60 lets the dark background through for thin cloud.
    ramp.setColorAt(0, m_content.infrared ? QColor(90, 90, 90) : QColor(205, 205, 205, 60));
    ramp.setColorAt(1, Qt::white);
    auto *bar = new QGraphicsRectItem(QRectF(0, kLegendY, 140, 10), this);
    bar->setPen(Qt::NoPen);
    bar->setBrush(ramp);
    bar->setAcceptedMouseButtons(Qt::NoButton);
    const QString low = m_tr(m_content.infrared ? QStringLiteral("warm, low") : QStringLiteral("thin"));
    const QString high = m_tr(m_content.infrared ? QStringLiteral("cold, high") : QStringLiteral("thick"));
    auto *lowText = label(QStringLiteral("radarLegend_txt"), low, kSmallPx, kSecondary, this);
    lowText->setPos(0, kLegendY + 12);
    auto *highText = label(QStringLiteral("radarLegend_txt"), high, kSmallPx, kSecondary, this);
    highText->setPos(140 - highText->boundingRect().width(), kLegendY + 12);

    // The rings: a bar as long as the outermost ring's radius, at the picture's scale.
    const double outer = kRadarRingRadii.last();
    const double left = kWidth - outer;
    auto *scale = new QGraphicsRectItem(QRectF(left, kLegendY + 4, outer, 2), this);
    scale->setPen(Qt::NoPen);
    scale->setBrush(QColor::fromRgb(kRadarRingColour));
    scale->setAcceptedMouseButtons(Qt::NoButton);
    auto *outerText = label(QStringLiteral("radarScale_txt"), m_content.outerDistance, kSmallPx, Qt::white, this);
    outerText->setPos(kWidth - outerText->boundingRect().width(), kLegendY - 12);
    auto *rings = label(QStringLiteral("radarScale_txt"), m_tr(QStringLiteral("Rings every %1")).arg(m_content.ringDistance),
                        kSmallPx, kSecondary, this);
    rings->setPos(kWidth - rings->boundingRect().width(), kLegendY + 12);
}

// Resets every cell on each call, so the frame shown before need not be remembered. A number
// outside the list, such as -1, matches no cell and leaves them all unmarked.
void RadarTimelineBar::setShownFrame(int frame)
{
    QColor shownFill = kHoloBlue;
    shownFill.setAlpha(90);
    for (int i = 0; i < m_frameCells.size(); ++i) {
        const bool shown = i == frame;
        m_frameCells[i]->setBrush(shown ? shownFill : QBrush(Qt::NoBrush));
        m_frameCells[i]->setPen(QPen(shown ? kHoloBlue : QColor(255, 255, 255, 40), shown ? 2 : 1));
    }
}

void RadarTimelineBar::setPlaying(bool playing)
{
    m_playGlyph->setPath(playGlyph(playing));
}

QString RadarTimelineBar::accessibleName() const
{
    return m_tr(QStringLiteral("Radar timeline"));
}

QString RadarTimelineBar::accessibleDescription() const
{
    QStringList oldestFirst;
    // The list has the newest frame first, so it is read backwards to give the times in the order
    // of the cells. An empty list starts i at -1 and skips the loop.
    for (int i = int(m_content.frameTimes.size()) - 1; i >= 0; --i)
        oldestFirst << m_content.frameTimes[i];
    QStringList marks;
    for (const TimelineMark &mark : m_content.marks)
        marks << mark.name;
    // Both texts go into a single arg() call, so a "%2" inside a frame time would not be taken for
    // a placeholder.
    return m_tr(QStringLiteral("Frames at %1. Marks: %2."))
            .arg(oldestFirst.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
}

} // namespace brisquel
