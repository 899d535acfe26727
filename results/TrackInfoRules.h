#pragma once

#include "results/ResultsClient.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

namespace brisquel {

class AppRoot;
struct RaceWeekend;

/// The circuit key of a grand prix: its `shortname` with every blank as "_".
QString trackInfoCircuitKey(const QString &shortname);
/// This season: the calendar year of the weekend's `session2` day; 0 when that does not read.
int trackInfoSeason(const RaceWeekend &weekend);

/// One place of a top-three box.
struct TopThreePlace {
    QString rider; ///< upper case
    QString time;
    friend bool operator==(const TopThreePlace &, const TopThreePlace &) = default;
};
/// Places 1 to 3 from the first three rows (`rider`, `timeGap`); an empty value or a missing row
/// shows "N/A".
QList<TopThreePlace> topThreePlaces(const QList<ResultRow> &rows);

/// The name shown in a records line: the second blank-separated word of the rider's name; a
/// name of one word shows whole, an empty one "N/A".
QString recordName(const QString &rider);
/// The third column of a fastest-lap line: a `lap` above 200 (a year) unchanged, else
/// `lapWord`, a blank and the value.
QString fastestLapColumn(const QString &lap, const QString &lapWord);

/// Whether a race-day reading (humidity, air or track temperature) is a finite number; "NaN",
/// "inf", text and an empty value are missing and show "N/A".
bool isConditionReading(const QString &value);

/// The session texts of the facts block, after the track-time conversion: four day labels
/// ("Saturday 16 May"; the second practice's only when first practice has its own day) and the
/// eight time fields in the order fp1, fp2, fp3, fp4, q, q2, wup, race.
struct TrackInfoSchedule {
    QString practiceDate, practice2Date, qualifyDate, raceDate;
    QStringList times;
};
TrackInfoSchedule trackInfoSchedule(const AppRoot &root, const RaceWeekend &weekend);

/// "09:55 - 10:40": a start and the moment `minutes` later.
QString sessionSpan(const QDateTime &start, int minutes);

} // namespace brisquel
