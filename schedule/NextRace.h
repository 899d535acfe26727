#pragma once

#include "schedule/RaceData.h"

#include <QDateTime>
#include <QString>
#include <QVariant>

namespace brisquel {

/// Race index of the next weekend: the first in document order whose gpDate end lies strictly
/// after `today`. When the season is over the last weekend stands in, so every panel still has a
/// weekend to show; -1 only when the file has no weekend at all.
int findNextRace(const RaceData &data, const QDateTime &today);

/// The 20-field record of the next race. Texts are the attributes as they stand.
struct NextRace {
    static constexpr int kFieldCount = 20;

    QString city;             ///< 0
    QString circuit;          ///< 1
    QString woeid;            ///< 2
    QString gpno;             ///< 3
    QDateTime weekendStart;   ///< 4: gpDate start read alone (device-zone midnight)
    QDateTime firstPractice;  ///< 5: session1 start + fp1 + offset, absolute
    QDateTime saturdaySession; ///< 6: session2 start + fp3 + offset, absolute
    QDateTime race;           ///< 7: session3 start + rac + offset, absolute
    QString lapdistance;      ///< 8, km
    QString laps;             ///< 9
    QString distance;         ///< 10, km
    QString laprecord;        ///< 11
    QString recorddriver;     ///< 12
    QString recorddate;       ///< 13
    QString recordteam;       ///< 14
    QString yrnourl;          ///< 15
    QString shortname;        ///< 16
    QString image;            ///< 17
    QString lat;              ///< 18
    QString lon;              ///< 19

    static NextRace fromWeekend(const RaceWeekend &w);
    /// The field at `index` (0-19) as QString or QDateTime; an invalid QVariant otherwise.
    QVariant at(int index) const;
};

} // namespace brisquel
