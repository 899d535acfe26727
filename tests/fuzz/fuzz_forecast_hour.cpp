// The hour-by-hour forecast document: parsing and the readings of the session forecasts and
// the hourly chart.
#include "FuzzForecast.h"

#include <cmath>

namespace brisquel::fuzz {

// Places a 45-minute session two hours after the first period's start and takes the forecast
// readings from it in turn: the mode, the matching period, then the hourly chart. The match and
// chart selection supply indexes into the spans, and the chart's also index the document's
// periods, which run in parallel. Calls whose results are dropped are run only for crashes.
void readPeriods(const ParsedForecast &forecast)
{
    const QList<PeriodSpan> &spans = forecast.spans;
    const QDateTime session = sessionAfterFirstPeriod(spans, 2);
    const QDateTime end = session.addSecs(45 * 60);
    modeForCount(countHourWindow(spans, session));
    const SessionMatch match = searchSession(spans, session, end);
    // Must come before the day check, which indexes spans with this match: of three spans, only 0
    // to 2 pass.
    require(match.match >= 0 && match.match < spans.size(), "chosen period exists");
    dayCheck(session, end, spans[match.match]);
    if (match.lastStart)
        daysUntilForecast(session, *match.lastStart);
    const ChartSelection chart = selectPeriods(spans, session, ForecastMode::Hour);
    const double block = hourBlockWidth(480, int(chart.bars.size()));
    for (int i : chart.bars) {
        const ForecastPeriod &p = forecast.document.periods[i];
        const double bar = barHeight(p.rainMm(), 10, 100);
        require(std::isfinite(bar) && bar <= 100, "rain bar within the chart", p.precipitation.toUtf8());
        hourMaxColour(p.rainMm(), p.maxRainMm().value_or(0));
        hourLabel(spans[i].start, block);
        hourAmountLabel(p.precipitation, block);
        require(!weatherImagePath(p.symbolName).mid(11).contains(QLatin1Char('/')),
                      "weather image stays in its folder", p.symbolName.toUtf8());
    }
}

} // namespace brisquel::fuzz
