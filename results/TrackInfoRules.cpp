/*
 * Turns season-file and result values into the texts and keys of a circuit panel. The functions
 * keep no state, so they can be called in any order, and unreadable input gives a fallback such as
 * 0 or "N/A" instead of an error. The schedule is the one that combines steps: each session's wall
 * clock goes through the root's time-zone unit first, and only the converted moment is formatted
 * as a day or a time span.
 */
#include "results/TrackInfoRules.h"

#include "app/base/AppRoot.h"
#include "schedule/EventTimes.h"
#include "schedule/RaceData.h"

#include <cmath>

namespace brisquel {

QString trackInfoCircuitKey(const QString &shortname)
{
    return QString(shortname).replace(QLatin1Char(' '), QLatin1Char('_'));
}

int trackInfoSeason(const RaceWeekend &weekend)
{
    const QDate day = QDate::fromString(weekend.session2Start, Qt::ISODate);
    return day.isValid() ? day.year() : 0;
}

QList<TopThreePlace> topThreePlaces(const QList<ResultRow> &rows)
{
    const QString missing = QStringLiteral("N/A");
    const auto orMissing = [&](const QString &value) { return value.isEmpty() ? missing : value; };
    QList<TopThreePlace> places;
    for (int n = 0; n < 3; ++n) {
        // Past the last row this yields an empty row, so the result has three places even for an
        // empty list.
        const ResultRow row = rows.value(n);
        places.append({orMissing(row.value(QStringLiteral("rider")).toUpper()), orMissing(row.value(QStringLiteral("timeGap")))});
    }
    return places;
}

QString recordName(const QString &rider)
{
    const QStringList words = rider.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.isEmpty())
        return QStringLiteral("N/A");
    return words.value(1, words.first());
}

QString fastestLapColumn(const QString &lap, const QString &lapWord)
{
    bool number = false;
    const double value = lap.toDouble(&number);
    // With the word "Lap", "2013" stays "2013" while "14" becomes "Lap 14"; exactly 200 still gets
    // the word.
    if (number && value > 200)
        return lap;
    return lapWord + QLatin1Char(' ') + lap;
}

bool isConditionReading(const QString &value)
{
    bool number = false;
    const double reading = value.toDouble(&number);
    return number && std::isfinite(reading);
}

QString sessionSpan(const QDateTime &start, int minutes)
{
    return normalTime(start) + QStringLiteral(" - ") + normalTime(start.addSecs(60 * qint64(minutes)));
}

TrackInfoSchedule trackInfoSchedule(const AppRoot &root, const RaceWeekend &weekend)
{
    const auto shown = [&](Session s) {
        return root.unit(QStringLiteral("timeZoneT"), weekend.sessionWallClock(s), weekend.offsetMinutes()).toDateTime();
    };
    const auto day = [&](Session s) { return dayLabel(shown(s), root.dayNamesFull(), root.monthNamesFull()); };
    TrackInfoSchedule schedule;
    schedule.practiceDate = day(Session::FP1);
    // Otherwise the label stays empty, which tells the caller that both practices share a day.
    if (weekend.hasAltFirstPractice())
        schedule.practice2Date = day(Session::FP2);
    schedule.qualifyDate = day(Session::Q1);
    schedule.raceDate = day(Session::RAC);
    // Fields are found by position, so keep this order; the race has no fixed length and shows its
    // start only.
    schedule.times = {sessionSpan(shown(Session::FP1), 45), sessionSpan(shown(Session::FP2), 45),
                      sessionSpan(shown(Session::FP3), 45), sessionSpan(shown(Session::FP4), 30),
                      sessionSpan(shown(Session::Q1), 15),  sessionSpan(shown(Session::Q2), 15),
                      sessionSpan(shown(Session::WUP), 20), normalTime(shown(Session::RAC))};
    return schedule;
}

} // namespace brisquel
