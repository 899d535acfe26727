// The day forecast document: parsing and the readings of the week chart and day-mode sessions.
#include "FuzzForecast.h"

namespace brisquel::fuzz {

// Runs once the shared entry point has found at least one span, so the session helper can take the
// first. Results of the label, colour and selection calls are dropped: those can fail here only by
// crashing, while the strip's width is checked.
void readPeriods(const ParsedForecast &forecast)
{
    const QList<PeriodSpan> &spans = forecast.spans;
    const QDateTime session = sessionAfterFirstPeriod(spans, 1);
    selectPeriods(spans, session, ForecastMode::Day);
    std::optional<int> previousDay;
    std::optional<int> lastLabel;
    const QStringList days{"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
    for (int i = 0; i < spans.size(); ++i) {
        const QDateTime &start = spans[i].start;
        if (opensNewDay(previousDay, start))
            lastLabel = i;
        // Set after opensNewDay has compared, so each start meets the day of the period before it.
        previousDay = start.date().day();
        weekHourLabel(start);
        weekDayLabel(i, start, days, QStringLiteral("Today"));
        weekAmountLabel(forecast.document.periods[i].precipitation);
        weekBarColour(forecast.document.periods[i].rainMm());
    }
    const double width = weekStripWidth(int(spans.size()), lastLabel);
    require(width >= spans.size() * kWeekBlockWidth, "week strip holds every block");
}

} // namespace brisquel::fuzz
