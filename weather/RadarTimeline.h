#pragma once

#include "schedule/EventTimes.h"
#include "weather/ForecastRules.h"

#include <QDateTime>
#include <QList>
#include <QString>

namespace brisquel {

struct RaceWeekend;

/// The image service's frames lie ten minutes apart; frame 0 is the newest, the last whole ten
/// minutes at or before now.
inline constexpr int kRadarFramePitchMinutes = 10;
/// Sessions further ahead than this are not marked on the timeline.
inline constexpr int kRadarLookAheadHours = 24;

/// The moments (UTC) of frames 0 … 4 at a moment of the app's clock.
QList<QDateTime> radarFrameTimes(const QDateTime &now);

/// A session of the weekend as the timeline names it ("FP3") with its start.
struct WeekendSession {
    QString label;
    QDateTime start;
};
/// The weekend's sessions with a time, in the order of the weekend.
QList<WeekendSession> weekendSessions(const RaceWeekend &weekend);

/// A moment as the user reads it: "HH:MM" in the device's zone, or at the track (the weekend's
/// UTC offset) when times are shown in track time.
QString shownTime(const QDateTime &moment, int trackOffsetMinutes, DisplayZone zone);

/// A mark on the timeline: "now", or a session that starts within the frames' span or the next
/// 24 hours.
struct TimelineMark {
    QString name;      ///< "FP3 09:55"; now: the translation of "Now" and the time
    QDateTime moment;
    bool isNow = false;
};
/// The marks, now first and then the sessions in time order.
QList<TimelineMark> timelineMarks(const Translate &tr, const QDateTime &now, const QList<QDateTime> &frames,
                                  const QList<WeekendSession> &sessions, int trackOffsetMinutes, DisplayZone zone);

/// Where a moment lies on the marks' axis, which runs from the oldest frame to 24 hours after
/// now over `width`; clamped to the axis.
double timelineX(const QDateTime &moment, const QDateTime &oldestFrame, const QDateTime &now, double width);

/// Rows for labels centred at `centres` with `widths` (kept within [0, totalWidth]) so that no two
/// in a row overlap: each takes the first row free at its place, the last row when none is.
QList<int> labelRows(const QList<double> &centres, const QList<double> &widths, double totalWidth, int rows);

/// The range rings' spacing in km: the images cover twice the requested radius (45 km) over
/// their width, and the rings lie 15 px apart.
double radarRingSpacingKm();
/// A distance in the user's unit, one decimal at most: "2.8 km", "1.8 mi".
QString distanceText(double km, bool imperial);

/// The radar in words: the frame shown with its time and the layer.
QString radarSpeech(const Translate &tr, const QString &shownFrameTime, int frameIndex, int frames, bool infrared);

} // namespace brisquel
