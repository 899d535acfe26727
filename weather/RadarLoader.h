#pragma once

#include "app/base/Describable.h"
#include "app/base/Panel.h"
#include "weather/RadarTimeline.h"

#include <QGraphicsObject>
#include <QList>
#include <QPixmap>
#include <QString>
#include <QUrl>

class QGraphicsPixmapItem;
class QTimer;

namespace brisquel {

class AppRoot;
class DownloadQueue;
class RadarTimelineBar;
class ShiftLoadbar;

/// The rain radar: a background map of the next race's circuit and five satellite frames of the
/// image service looping over it once a second, range rings around the circuit, and a bar at the
/// top that switches between the infrared and the visible layer. Built anew at every opening and
/// stopped for good when it leaves (its loop timer and its downloads are its own).
class RadarLoader : public Panel, public Describable {
    Q_OBJECT
public:
    /// Starts the first load (layer "sat_ir4") at once. `radarBase` ends in "/"; `lat` and `lon`
    /// are the race record's texts.
    RadarLoader(AppRoot &root, const QUrl &radarBase, const QString &lat, const QString &lon,
                int stageWidth, int imageHeight, QGraphicsItem *parent = nullptr);
    ~RadarLoader() override;

    /// The layer of the next switch, the next frame to show (4 down to 0, -1 before a restart)
    /// and whether the panel was closed.
    QString currentLayer() const { return m_currentLayer; }
    int frameNumber() const { return m_frameNumber; }
    bool isShutDown() const { return !live(); }
    bool isAnimating() const;
    /// The downloads "radarQueue", the loading bar while it is shown, the frame layer.
    DownloadQueue *queue() const { return m_queue; }
    ShiftLoadbar *loadbar() const { return m_loadbar; }
    QGraphicsPixmapItem *frameLayer() const { return m_frameLayer; }
    /// The frame shown last, -1 before the first tick of a load.
    int shownFrame() const { return m_shownFrame; }

    /// One step of the loop, as the frame timer runs it.
    void frameTick();

    /// The weekend whose sessions the timeline marks, with its UTC offset for track time.
    void setWeekend(const QList<WeekendSession> &sessions, int trackOffsetMinutes);
    /// The frames' moments (UTC, frame 0 first) and their times as shown, the timeline's marks;
    /// empty before the images are shown.
    const QList<QDateTime> &frameTimes() const { return m_frameTimes; }
    QStringList shownFrameTimes() const;
    const QList<TimelineMark> &timelineMarks() const { return m_marks; }
    /// Whether the loop plays; the timeline's button (or Space) pauses and resumes it.
    bool isPlaying() const { return !m_paused; }
    void togglePlaying();

    QString accessibleName() const override;
    QString accessibleDescription() const override;

    QRectF boundingRect() const override;
    void paint(QPainter *, const QStyleOptionGraphicsItem *, QWidget *) override {}

private:
    class SelectionBar;
    class RangeRings;
    bool showsInfrared() const;
    DisplayZone displayZone() const;
    void load(const QString &layer);
    void showRadar();
    void showTimeline();
    void switchLayer();
    void clearShown();
    QPixmap downloadedPicture(const QString &itemName) const;

    AppRoot &m_root;
    QUrl m_base;
    QString m_lat, m_lon;
    int m_stageWidth;
    int m_imageHeight;
    QString m_currentLayer;
    int m_frameNumber = 4;
    int m_shownFrame = -1;
    QTimer *m_timer;
    DownloadQueue *m_queue;
    ShiftLoadbar *m_loadbar = nullptr;
    QGraphicsPixmapItem *m_frameLayer = nullptr;
    QList<QPixmap> m_frames; ///< by frame number; null for a frame that did not arrive
    QList<WeekendSession> m_sessions;
    int m_trackOffsetMinutes = 0;
    QList<QDateTime> m_frameTimes;
    RadarTimelineBar *m_timeline = nullptr;
    QList<TimelineMark> m_marks;
    bool m_paused = false;
};

} // namespace brisquel
