#pragma once
// Shared by the two forecast harnesses: the document parsed, and each period's span read as
// the app reads it (the circuit's wall clock, no track-time shift).

#include "FuzzSupport.h"

#include "schedule/EventTimes.h"
#include "weather/Forecast.h"
#include "weather/ForecastRules.h"

namespace brisquel::fuzz {

struct ParsedForecast {
    ForecastDocument document;
    QList<PeriodSpan> spans;
};

inline ParsedForecast parseForecast(const uint8_t *data, size_t size)
{
    silenceLog();
    ParsedForecast out;
    out.document = ForecastDocument::parse(QString::fromUtf8(bytes(data, size)));
    require(out.document.parsed || out.document.isEmpty(), "an unparsed document has no periods");
    for (const ForecastPeriod &p : out.document.periods) {
        out.spans.append(PeriodSpan{parseWallClock(p.from), parseWallClock(p.to)});
        p.maxRainMm();
    }
    return out;
}

/// A session start some hours after the first period's start, where the rules find periods.
inline QDateTime sessionAfterFirstPeriod(const QList<PeriodSpan> &spans, int hours)
{
    const QDateTime first = spans.first().start;
    return first.isValid() ? first.addSecs(hours * 3600) : QDateTime(QDate(2015, 4, 10), QTime(9, 0));
}

/// What each forecast harness reads from a document with at least one period.
void readPeriods(const ParsedForecast &forecast);

} // namespace brisquel::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const brisquel::fuzz::ParsedForecast forecast = brisquel::fuzz::parseForecast(data, size);
    if (!forecast.spans.isEmpty())
        brisquel::fuzz::readPeriods(forecast);
    return 0;
}
