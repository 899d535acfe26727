#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace brisquel {

class AppRoot;

/// One forecast period (a `time` element), every value as the document writes it. Absent
/// attributes read as the empty text.
struct ForecastPeriod {
    QString from;                     ///< circuit wall clock, "YYYY-MM-DDTHH:MM:SS"
    QString to;
    QString symbolName;               ///< "Partly cloudy"
    QString precipitation;            ///< millimetres
    std::optional<QString> maxPrecipitation; ///< millimetres; nullopt when the attribute is absent
    QString windDirectionDeg;         ///< degrees, clockwise from north
    QString windSpeedMps;             ///< metres per second
    QString windSpeedName;            ///< Beaufort name, "Gentle breeze"
    QString temperature;              ///< degrees Celsius

    double rainMm() const;                ///< precipitation in mm; 0 when unparsable
    std::optional<double> maxRainMm() const; ///< maxvalue in mm; nullopt when absent
    bool hasRain() const;                 ///< see periodHasRain
};

/// Most periods read from one document, a hundred times a ten-day document: real documents hold
/// about 40 (day) and 48 (hour by hour) periods, and the week strip draws only what is on screen,
/// so the bound guards the parse and the period list, not the drawing.
constexpr int kMaxForecastPeriods = 4500;

/// A forecast document (day or hour by hour) reduced to what the app reads.
struct ForecastDocument {
    QString text;                         ///< the document as received
    bool parsed = false;                  ///< the text parsed as XML
    std::optional<int> utcOffsetMinutes;  ///< location/timezone/@utcoffsetMinutes, when present and not empty
    QString timeZoneId;                   ///< location/timezone/@id ("Europe/Madrid"), empty when absent
    QList<ForecastPeriod> periods;        ///< document order

    /// Parses a document; malformed text gives an empty document (parsed false, no periods).
    /// Periods past kMaxForecastPeriods are cut, with a log line.
    static ForecastDocument parse(const QString &text);
    bool isEmpty() const { return periods.isEmpty(); }
    /// Has what its readers need: at least one period whose start and end read as times.
    bool isUsable() const;
    /// Whether each period has rain, in document order (the rain risk's input).
    QList<bool> rainFlags() const;
};

/// A period's start and end in the user's display zone: the wall-clock reading of `from`/`to`
/// passed through the root's track-time conversion with the race offset (minutes east of UTC).
/// Invalid when the text does not parse.
QDateTime periodStart(const AppRoot &root, const ForecastPeriod &p, int raceOffsetMinutes);
QDateTime periodEnd(const AppRoot &root, const ForecastPeriod &p, int raceOffsetMinutes);

} // namespace brisquel
