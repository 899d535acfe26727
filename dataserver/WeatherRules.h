#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

// The rules of the generated forecasts: a plain, deterministic weather model and the
// vocabulary of the forecast service. Nothing here knows about HTTP or XML.
namespace dataserver {

// 64-bit FNV-1a of the UTF-8 text: stable across runs, unlike qHash.
quint64 placeSeed(const QString &placePath);

// The seed of a place's generated forecast at a forecast revision: revision 0 is the place's
// own seed, every other revision gives another weather, each the same at every run.
quint64 forecastSeed(const QString &placePath, int revision);

// A number in [0, 1) that depends only on its arguments.
double unitNoise(quint64 seed, qint64 a, qint64 b, int salt);

struct Climate {
    double meanTempC = 0;          // daily mean air temperature
    double diurnalHalfRangeC = 0;  // half the day-night difference under a clear sky
    double wetDayChance = 0;       // 0..1
    bool tropical = false;         // showers and thunder build up in the afternoon
};

// Zonal climate: warmth, seasonal swing and rain chance follow the latitude, so the
// Gulf is dry and warm, the tropics showery and the North Sea cool and often wet.
Climate climateFor(double latitudeDeg, QDate date);

// Local wall-clock hour of the sun's highest point for a longitude and a UTC offset.
double solarNoonLocalHours(double longitudeDeg, int offsetMinutes);

// Hours from sunrise to sunset (0..24).
double daylightHours(double latitudeDeg, QDate date);

bool isDaylight(double latitudeDeg, double longitudeDeg, int offsetMinutes, QDate date, double localHours);

// The weather of one hour, or of several hours combined.
struct Weather {
    double cloudCover = 0;         // 0..1
    double precipitationMm = 0;    // total over the hours, 0.1 mm steps
    double precipitationMinMm = 0;
    double precipitationMaxMm = 0; // 0: no range is given
    bool showers = false;          // convective rather than steady
    bool thunder = false;
    bool fog = false;
    double temperatureC = 0;
    double windSpeedMps = 0;       // 0.1 m/s steps
    double windDirectionDeg = 0;   // where the wind comes from, 0.1 degree steps
    double pressureHpa = 0;
};

struct Site {
    quint64 seed = 0;
    double latitudeDeg = 0;
    double longitudeDeg = 0;
    int offsetMinutes = 0;
};

// The weather of the hour that starts at localHour (0..23) on the site's localDate.
Weather hourWeather(const Site &site, QDate localDate, int localHour);

// Several consecutive hours as one period: amounts add up, the rest is taken from
// the middle hour as the forecast service does with its "valid at" values.
Weather combineHours(const QList<Weather> &hours);

enum class PrecipitationKind { Rain, Sleet, Snow };
PrecipitationKind precipitationKind(double temperatureC);

enum class Intensity { Light, Moderate, Heavy };
Intensity precipitationIntensity(double precipitationMm, int hours);

struct Symbol {
    int number = 0;    // legacy code 1..23
    int numberEx = 0;  // extended code
    QString name;
    QString var;       // "01d", "40n", "04", ...
};

// The symbol of a period: wet exactly when it carries precipitation, with the
// intensity of its amount per hour, otherwise the cloud cover or fog.
Symbol symbolFor(const Weather &weather, int hours, bool daylight);

// Beaufort name of a wind speed (m/s, read at its 0.1 m/s precision).
QString beaufortName(double windSpeedMps);

struct CompassPoint {
    QString code; // "ESE"
    QString name; // "East-southeast"
};
CompassPoint compassPoint(double directionDeg);

QStringList symbolVocabulary();
QStringList beaufortVocabulary();

} // namespace dataserver
