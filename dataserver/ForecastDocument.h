#pragma once

#include "Season.h"
#include "WeatherRules.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

namespace dataserver {

enum class ForecastKind { Day, Hour };

struct ForecastRequest {
    QString placePath;  // "place/Country/Region/Place/"
    ForecastKind kind = ForecastKind::Day;
};

// Reads "place/.../forecast.xml" or "place/.../forecast_hour_by_hour.xml" (relative to
// the forecast base); nothing for any other path.
std::optional<ForecastRequest> forecastRequestFor(const QString &pathUnderBase);

struct ForecastPlace {
    QString placePath;
    QString name;       // last path segment, blanks for underscores
    QString country;    // second path segment, likewise
    double latitudeDeg = 50;   // places outside the season: a European mid-latitude
    double longitudeDeg = 0;
    int offsetMinutes = 0;
    int revision = 0;   // the stand-in's --forecast-revision: another revision, another weather
};

// The place's facts from the season weekend whose yrnourl is placePath, if any.
ForecastPlace forecastPlaceFor(const QString &placePath, const QList<SeasonPlace> &season);

constexpr int dayPeriodHours = 6;
constexpr int dayPeriodCount = 40;
constexpr int hourPeriodCount = 48;

// Starts of the periods as the place's wall clock (a QDateTime in UTC used as a
// plain wall-clock value): six-hour slots from the one holding now, or hours from
// the current hour.
QList<QDateTime> periodStarts(ForecastKind kind, const QDateTime &localNow);

QByteArray forecastDocument(const ForecastPlace &place, ForecastKind kind, const QDateTime &nowUtc);

} // namespace dataserver
