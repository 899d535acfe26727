/*
 * Turns the clock, the weekend's sessions and the ring radii into what the radar's timeline shows:
 * frame times, named marks, their positions, label rows and distances. Frame times come first,
 * since the marks are chosen by the span of the frames and the axis begins at the oldest one. The
 * functions keep no state, so the same moment should be passed as now throughout one layout.
 */
#include "weather/RadarTimeline.h"

#include "app/base/Numbers.h"
#include "schedule/RaceData.h"
#include "weather/RadarRules.h"
#include "weather/UnitConverter.h"

#include <algorithm>

namespace brisquel {

namespace {

constexpr double kRadarRadiusKm = 45;

} // namespace

QList<QDateTime> radarFrameTimes(const QDateTime &now)
{
    const qint64 pitch = kRadarFramePitchMinutes * 60;
    const qint64 seconds = now.toSecsSinceEpoch();
    // Rounds down to a whole ten minutes: 12:07:30 gives 12:00 as the newest frame and 11:20 as
    // frame 4. Adding the pitch before the second remainder keeps the result non-negative for
    // moments before 1970 too.
    const qint64 newest = seconds - ((seconds % pitch) + pitch) % pitch;
    QList<QDateTime> frames;
    for (int frame = 0; frame < kRadarFrames; ++frame)
        frames << QDateTime::fromSecsSinceEpoch(newest - frame * pitch, Qt::UTC);
    return frames;
}

QList<WeekendSession> weekendSessions(const RaceWeekend &weekend)
{
    static const std::pair<Session, const char *> labels[] = {
            {Session::FP1, "FP1"}, {Session::FP2, "FP2"}, {Session::FP3, "FP3"}, {Session::FP4, "FP4"},
            {Session::Q1, "Q1"},   {Session::Q2, "Q2"},   {Session::WUP, "WUP"}, {Session::RAC, "RACE"}};
    QList<WeekendSession> sessions;
    // The table's order is the result's order; a session without a valid start is left out.
    for (const auto &[session, label] : labels) {
        const QDateTime start = weekend.sessionMoment(session);
        if (start.isValid())
            sessions.append({QString::fromLatin1(label), start});
    }
    return sessions;
}

QString shownTime(const QDateTime &moment, int trackOffsetMinutes, DisplayZone zone)
{
    if (zone == DisplayZone::Device)
        return normalTime(moment);
    // The offset is in minutes and Qt wants seconds: with 120, 12:00 UTC reads "14:00".
    return moment.toOffsetFromUtc(trackOffsetMinutes * 60).toString(QStringLiteral("HH:mm"));
}

QList<TimelineMark> timelineMarks(const Translate &tr, const QDateTime &now, const QList<QDateTime> &frames,
                                  const QList<WeekendSession> &sessions, int trackOffsetMinutes, DisplayZone zone)
{
    QList<TimelineMark> marks{{tr(QStringLiteral("Now")) + QLatin1Char(' ') + shownTime(now, trackOffsetMinutes, zone),
                               now, true}};
    if (frames.isEmpty())
        return marks;
    // The span is searched for, so the frames may come in either order; they run newest first
    // here. Both ends of each range below are included.
    const auto [oldest, newest] = std::minmax_element(frames.cbegin(), frames.cend());
    const QDateTime ahead = now.addSecs(kRadarLookAheadHours * 3600);
    QList<WeekendSession> shown;
    for (const WeekendSession &s : sessions) {
        const bool inFrames = s.start >= *oldest && s.start <= *newest;
        const bool comingUp = s.start >= now && s.start <= ahead;
        if (inFrames || comingUp)
            shown << s;
    }
    // Sessions with equal starts keep the order in which they were passed.
    std::stable_sort(shown.begin(), shown.end(),
                     [](const WeekendSession &a, const WeekendSession &b) { return a.start < b.start; });
    for (const WeekendSession &s : shown)
        marks.append({s.label + QLatin1Char(' ') + shownTime(s.start, trackOffsetMinutes, zone), s.start, false});
    return marks;
}

double timelineX(const QDateTime &moment, const QDateTime &oldestFrame, const QDateTime &now, double width)
{
    // With the oldest frame at 11:20 and now at 12:07 the axis spans 47 + 1440 = 1487 minutes, so
    // now lies about 15 px along a width of 474. A span of zero or less would make the division
    // meaningless.
    const double span = double(oldestFrame.secsTo(now.addSecs(kRadarLookAheadHours * 3600)));
    if (span <= 0)
        return 0;
    return std::clamp(double(oldestFrame.secsTo(moment)) / span * width, 0.0, width);
}

// Places labels greedily in the order given, so earlier ones get the upper choice of row. Needs at
// least one row and a width for each centre. With widths of 60, centres 15, 50 and 100 start at 0,
// 20 and 70 and take rows 0, 1 and 0.
QList<int> labelRows(const QList<double> &centres, const QList<double> &widths, double totalWidth, int rows)
{
    constexpr double kGapPx = 6;
    // Starting one gap below zero lets a label at the very left edge fit into an empty row.
    QList<double> rowEnds(rows, -kGapPx);
    QList<int> chosen;
    for (int i = 0; i < centres.size(); ++i) {
        // The inner max keeps the upper bound from falling below 0 for a label wider than the
        // whole axis, as clamp() requires.
        const double left = std::clamp(centres[i] - widths[i] / 2, 0.0, std::max(0.0, totalWidth - widths[i]));
        int row = rows - 1;
        for (int r = 0; r < rows; ++r) {
            if (left >= rowEnds[r] + kGapPx) {
                row = r;
                break;
            }
        }
        // A label forced into the last row may end before its neighbour, so the farther end is
        // kept.
        rowEnds[row] = std::max(rowEnds[row], left + widths[i]);
        chosen << row;
    }
    return chosen;
}

double radarRingSpacingKm()
{
    const double pitchPx = kRadarRingRadii.value(1) - kRadarRingRadii.value(0);
    // 15 px of 474 px covering 90 km is about 2.85 km.
    return pitchPx * 2 * kRadarRadiusKm / kRadarImageWidthPx;
}

QString distanceText(double km, bool imperial)
{
    // Converts before rounding: 2.848 km becomes "1.8 mi", whereas rounding to 2.8 km first would
    // give 1.7.
    return shortestDecimal(roundDecimal(imperial ? UnitConverter::kilometersToMiles(km) : km, 1))
           + (imperial ? QStringLiteral(" mi") : QStringLiteral(" km"));
}

QString radarSpeech(const Translate &tr, const QString &shownFrameTime, int frameIndex, int frames, bool infrared)
{
    if (shownFrameTime.isEmpty())
        return tr(QStringLiteral("No satellite picture shown yet."));
    // The markers are filled after translation, so a translation may reorder them; the arguments
    // must stay in the order time, index, count.
    return tr(infrared ? QStringLiteral("Infrared satellite picture of %1, frame %2 of %3.")
                       : QStringLiteral("Visible satellite picture of %1, frame %2 of %3."))
            .arg(shownFrameTime)
            .arg(frameIndex)
            .arg(frames);
}

} // namespace brisquel
