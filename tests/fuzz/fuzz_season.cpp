// The season file: parsing, the next-race search and every per-weekend reading the app makes.
#include "FuzzSupport.h"

#include "schedule/EventTimes.h"
#include "schedule/NextRace.h"
#include "schedule/RaceData.h"

using namespace brisquel;

// Parses the input as a season and stops at an invalid one. A valid season is searched for its
// next race from a fixed moment, so an input gives the same run each time, then each weekend's
// sessions and texts are read. Only the race index and the image name are checked.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::silenceLog();
    const RaceData season = RaceData::parse(QString::fromUtf8(fuzz::bytes(data, size)));
    if (!season.isValid())
        return 0;
    season.twitterRainText();
    const int next = findNextRace(season, QDateTime(QDate(2015, 4, 8), QTime(10, 0), Qt::UTC));
    // Both ends are allowed: with 18 weekends, -1 and 18 pass too, so the result cannot index a
    // weekend unchecked.
    fuzz::require(next >= -1 && next <= season.weekendCount(), "next race index in range");
    for (int i = 0; i < season.weekendCount(); ++i) {
        const RaceWeekend weekend = season.weekend(i);
        for (Session s : {Session::FP1, Session::FP2, Session::FP3, Session::FP4, Session::Q1, Session::Q2,
                          Session::WUP, Session::RAC}) {
            const QDateTime wall = weekend.sessionWallClock(s);
            toDisplayTime(wall, weekend.offsetMinutes(), DisplayZone::Device);
            weekend.sessionMoment(s);
        }
        parseSeasonMoment(weekend.dateEnd);
        fuzz::require(!weekend.trackImageName().contains(QLatin1Char(' ')), "track image name has no blank");
        weekend.hashtag();
        weekend.flagPath();
    }
    return 0;
}
