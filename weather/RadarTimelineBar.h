#pragma once

#include "app/base/Describable.h"
#include "weather/RadarTimeline.h"

#include <QGraphicsObject>
#include <QList>
#include <QString>

#include <functional>

class QGraphicsPathItem;
class QGraphicsRectItem;

namespace brisquel {

/// What the timeline under the radar shows.
struct RadarTimelineContent {
    QStringList frameTimes;        ///< shown times of frames 0 … 4 (0 the newest)
    QList<TimelineMark> marks;     ///< now first
    QDateTime oldestFrame;
    QDateTime now;
    bool infrared = true;          ///< the layer shown, for the colour legend
    QString ringDistance;          ///< "2.8 km" between two rings
    QString outerDistance;         ///< "19.9 km" to the outermost ring
};

/// The timeline under the radar's picture, 474 wide: the play / pause button and the five
/// frames with their times (oldest left, the one shown marked), an axis from the oldest frame to
/// 24 hours ahead with marks for now and the weekend's sessions, the colour legend of the layer
/// and the distance scale of the rings.
class RadarTimelineBar : public QGraphicsObject, public Describable {
public:
    static constexpr double kHeight = 164;

    RadarTimelineBar(const Translate &tr, const RadarTimelineContent &content, std::function<void()> onPlayPause,
                     QGraphicsItem *parent);

    void setShownFrame(int frame);
    void setPlaying(bool playing);

    QString accessibleName() const override;
    QString accessibleDescription() const override;

    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *) override;

private:
    void addFrames();
    void addMarks();
    void addLegend();

    Translate m_tr;
    RadarTimelineContent m_content;
    QGraphicsPathItem *m_playGlyph = nullptr;
    QList<QGraphicsRectItem *> m_frameCells; ///< by frame number
};

} // namespace brisquel
