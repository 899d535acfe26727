/*
 * Picks the weekend to show from the season and flattens it into a record that can be read by
 * field or by position. Session times become absolute moments through the weekend's own offset, so
 * they can be compared with the device clock whatever its zone.
 */
#include "schedule/NextRace.h"

#include "schedule/EventTimes.h"

namespace brisquel {

int findNextRace(const RaceData &data, const QDateTime &today)
{
    // The first match wins, so the weekends must be stored in date order.
    for (int i = 0; i < data.weekendCount(); ++i) {
        if (today < parseSeasonMoment(data.weekend(i).dateEnd))
            return i;
    }
    // After the season's end the last weekend stays selected; with no weekends this is -1, which
    // callers must check before indexing.
    return data.weekendCount() - 1;
}

NextRace NextRace::fromWeekend(const RaceWeekend &w)
{
    // Field 5 takes session1's day even when altdate moves first practice.
    const auto absolute = [&w](const QString &day, const QString &time) {
        // "2021-05-15", "09:55" and "GMT+0200" join into one text that reads as 07:55 UTC; an
        // empty time makes the moment invalid.
        return parseSeasonMoment(day + QLatin1Char(' ') + time + QLatin1Char(' ') + w.dateOffset);
    };
    NextRace r;
    r.city = w.city;
    r.circuit = w.circuit;
    r.woeid = w.woeid;
    r.gpno = w.gpno;
    r.weekendStart = parseSeasonMoment(w.dateStart);
    r.firstPractice = absolute(w.session1Start, w.fp1);
    r.saturdaySession = absolute(w.session2Start, w.fp3);
    r.race = absolute(w.session3Start, w.rac);
    r.lapdistance = w.lapdistance;
    r.laps = w.laps;
    r.distance = w.distance;
    r.laprecord = w.laprecord;
    r.recorddriver = w.recorddriver;
    r.recorddate = w.recorddate;
    r.recordteam = w.recordteam;
    r.yrnourl = w.yrnourl;
    r.shortname = w.shortname;
    r.image = w.image;
    r.lat = w.lat;
    r.lon = w.lon;
    return r;
}

QVariant NextRace::at(int index) const
{
    // Positions are a contract with callers: renumbering changes what they read, and an unknown
    // index gives an invalid QVariant.
    switch (index) {
    case 0: return city;
    case 1: return circuit;
    case 2: return woeid;
    case 3: return gpno;
    case 4: return weekendStart;
    case 5: return firstPractice;
    case 6: return saturdaySession;
    case 7: return race;
    case 8: return lapdistance;
    case 9: return laps;
    case 10: return distance;
    case 11: return laprecord;
    case 12: return recorddriver;
    case 13: return recorddate;
    case 14: return recordteam;
    case 15: return yrnourl;
    case 16: return shortname;
    case 17: return image;
    case 18: return lat;
    case 19: return lon;
    default: return {};
    }
}

} // namespace brisquel
