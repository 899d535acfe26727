/*
 * Generates an invented but repeatable weather for any place, date and hour, and words it as
 * symbols, wind names and compass points. No state is kept: every random-looking number is a hash
 * of the seed, the day, the hour and a salt, so hours can be asked for in any order and always
 * agree. hourWeather builds on the plans of three neighbouring days, which in turn rest on
 * climateFor. combineHours merges such hours into a period, and symbolFor picks the symbol for
 * either.
 */
#include "WeatherRules.h"

#include <QtMath>
#include <algorithm>
#include <array>
#include <cmath>

namespace dataserver {

// 64-bit FNV-1a over the UTF-8 bytes. Unlike qHash, it has no per-process seed, so a place keeps
// its weather from run to run.
quint64 placeSeed(const QString &placePath)
{
    quint64 hash = 14695981039346656037ull;
    for (const char byte : placePath.toUtf8()) {
        // The cast matters where char is signed: a byte from 0x80 up would otherwise be
        // sign-extended and flip the upper bits of the hash.
        hash ^= quint8(byte);
        hash *= 1099511628211ull;
    }
    return hash;
}

// The SplitMix64 step: it spreads a small change of input, such as the next day number, over all
// 64 bits. Unsigned overflow wraps and is intended.
static quint64 mixBits(quint64 x)
{
    x += 0x9e3779b97f4a7c15ull;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ull;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebull;
    return x ^ (x >> 31);
}

// Revision 0 keeps the plain place seed. Other revisions are mixed twice, so neighbouring numbers
// give unrelated weather; the step through qint64 gives negative ones a defined value.
quint64 forecastSeed(const QString &placePath, int revision)
{
    const quint64 seed = placeSeed(placePath);
    return revision == 0 ? seed : mixBits(seed ^ mixBits(quint64(qint64(revision))));
}

// Returns a number from 0 up to but not including 1, so int(noise * n) lies in 0 to n - 1. The
// salt separates draws for the same day and hour; salts must stay below 31, or salt 31 at hour 0
// would equal salt 0 at hour 1.
double unitNoise(quint64 seed, qint64 a, qint64 b, int salt)
{
    quint64 x = mixBits(seed ^ mixBits(quint64(a)));
    x = mixBits(x ^ mixBits(quint64(b) * 31 + quint64(salt)));
    // The top 53 bits are just what a double holds exactly, so the quotient cannot round up to 1.
    return double(x >> 11) / double(1ull << 53);
}

static double roundTo(double value, double step)
{
    return std::round(value / step) * step;
}

// Linear interpolation in a table of (x, y) points sorted by x.
template<size_t N>
static double interpolate(const std::array<std::pair<double, double>, N> &table, double x)
{
    // Below the table the first value holds, as the last one does above it. This test also ensures
    // that table[i - 1] and table[i] enclose x in the loop.
    if (x <= table.front().first)
        return table.front().second;
    for (size_t i = 1; i < N; ++i) {
        if (x <= table[i].first) {
            const auto [x0, y0] = table[i - 1];
            const auto [x1, y1] = table[i];
            return y0 + (y1 - y0) * (x - x0) / (x1 - x0);
        }
    }
    return table.back().second;
}

// At 50 degrees north the annual mean is 28 - 0.0068 * 2500 = 11 degrees and the half swing is
// capped at 8, giving about 19 in mid-July and 3 in January. The southern hemisphere peaks on day
// 17 instead. The wet day chance at latitude 14 lies halfway between 0.55 and 0.1, at 0.325.
Climate climateFor(double latitudeDeg, QDate date)
{
    static const std::array<std::pair<double, double>, 9> wetDayChanceByLatitude = {{
        {0, 0.6}, {10, 0.55}, {18, 0.1}, {25, 0.03}, {30, 0.22},
        {36, 0.3}, {45, 0.36}, {55, 0.45}, {90, 0.4}}};
    const double absLat = std::abs(latitudeDeg);
    const double annualMeanC = 28 - 0.0068 * absLat * absLat;
    const double seasonalHalfSwingC = std::min(0.3 * absLat, 8.0);
    const double warmestDayOfYear = latitudeDeg >= 0 ? 200 : 17;
    const double season = std::cos(2 * M_PI * (date.dayOfYear() - warmestDayOfYear) / 365.25);

    Climate climate;
    climate.meanTempC = annualMeanC + seasonalHalfSwingC * season;
    climate.wetDayChance = interpolate(wetDayChanceByLatitude, absLat);
    climate.tropical = absLat < 15;
    // A chance below 0.15 marks a dry climate, here roughly 17 to 28 degrees of latitude, with the
    // widest daily range. dayPlan uses the same limit for clouds and fog, so change them together.
    climate.diurnalHalfRangeC = climate.wetDayChance < 0.15 ? 5.5 : (climate.tropical ? 4 : 5);
    return climate;
}

// The sun moves 15 degrees an hour. At 10 degrees east with an offset of 120 minutes, noon falls
// at 12 + 2 - 0.67 = 13.33, or 13:20.
double solarNoonLocalHours(double longitudeDeg, int offsetMinutes)
{
    return 12 + offsetMinutes / 60.0 - longitudeDeg / 15;
}

double daylightHours(double latitudeDeg, QDate date)
{
    const double declination = qDegreesToRadians(23.44) * std::sin(2 * M_PI * (284 + date.dayOfYear()) / 365);
    // Near the poles the product leaves the range of acos, which would return NaN. The clamp turns
    // those days into 0 or 24 hours of light.
    const double cosHourAngle = std::clamp(-std::tan(qDegreesToRadians(latitudeDeg)) * std::tan(declination),
                                           -1.0, 1.0);
    return 2 * qRadiansToDegrees(std::acos(cosHourAngle)) / 15;
}

// Daylight is centred on solar noon, not on 12:00: with noon at 13:20 and 16 hours of light it
// runs from 5:20 to 21:20.
bool isDaylight(double latitudeDeg, double longitudeDeg, int offsetMinutes, QDate date, double localHours)
{
    const double halfDay = daylightHours(latitudeDeg, date) / 2;
    return std::abs(localHours - solarNoonLocalHours(longitudeDeg, offsetMinutes)) < halfDay;
}

namespace {

// A spell of precipitation that starts on one day and may run into the next.
struct Spell {
    // Counted from midnight of the day the spell begins. Start plus length can reach 23 + 12 = 35,
    // so a spell touches at most two days.
    int startHour = 0;
    int lengthHours = 0;  // 0: a dry day
    double rateMmPerHour = 0;
    bool showers = false;
    bool thunder = false;
};

// What holds for a whole local day; hourWeather adds the daily cycle and hourly noise to it.
struct DayPlan {
    Climate climate;
    double cloudCover = 0;
    double tempAnomalyC = 0;
    double windBaseMps = 0;
    double windDirectionDeg = 0;
    double pressureAnomalyHpa = 0;
    bool fogMorning = false;
    Spell spell;
};

// The position of each name is its salt. Inserting or reordering names changes the generated
// weather, so new ones belong at the end.
enum Salt { WetDay, Cloud, Anomaly, Wind, Direction, Pressure, SpellStart, SpellLength, SpellRate,
            Thunder, ShowerDay, UnsettledDay, Fog, HourCloud, HourRain, HourTemp, HourWind, HourDirection,
            HourPressure };

// One day in every four is unsettled, so that even a dry climate shows a shower now and then.
bool isUnsettledDay(quint64 seed, qint64 julianDay)
{
    const qint64 block = julianDay / 4;
    // The four days of a block share one draw, which names the unsettled one, so exactly one in
    // each block qualifies. A draw of 0.3 picks the day with remainder 1.
    return julianDay % 4 == qint64(unitNoise(seed, block, 0, UnsettledDay) * 4);
}

Spell spellFor(quint64 seed, qint64 day, const Climate &climate, bool wet)
{
    Spell spell;
    const double start = unitNoise(seed, day, 0, SpellStart);
    const double length = unitNoise(seed, day, 0, SpellLength);
    const double rate = unitNoise(seed, day, 0, SpellRate);
    // An unsettled day that is not wet gets one or two hours of weak showers between 11:00 and
    // 20:00, without thunder.
    if (!wet) {
        spell.showers = true;
        spell.startHour = 11 + int(start * 8);
        spell.lengthHours = 1 + int(length * 2);
        spell.rateMmPerHour = 0.1 + 0.3 * rate;
        return spell;
    }
    // Warm days bring showers, cooler ones only with a chance of 0.4. Showers start from 12 to 18
    // and last 2 to 4 hours; steady rain starts at any hour and lasts 4 to 12, so it alone can
    // pass midnight.
    spell.showers = climate.tropical || climate.meanTempC > 17
                    || unitNoise(seed, day, 0, ShowerDay) < 0.4;
    if (spell.showers) {
        spell.startHour = 12 + int(start * 7);
        spell.lengthHours = 2 + int(length * 3);
        spell.rateMmPerHour = (climate.tropical ? 0.8 : 0.3) + (climate.tropical ? 3.0 : 1.8) * rate;
    } else {
        spell.startHour = int(start * 24);
        spell.lengthHours = 4 + int(length * 9);
        spell.rateMmPerHour = 0.2 + 1.2 * rate;
    }
    const double thunderChance = climate.tropical ? 0.7 : (climate.meanTempC > 16 ? 0.35 : 0.05);
    // Thunder comes only with showers, whatever the chance.
    spell.thunder = spell.showers && unitNoise(seed, day, 0, Thunder) < thunderChance;
    return spell;
}

// Depends on nothing but its arguments, so hourWeather gets the same plan for a date whether it
// asks for it as today, yesterday or tomorrow.
DayPlan dayPlan(quint64 seed, double latitudeDeg, QDate date)
{
    const qint64 day = date.toJulianDay();
    DayPlan plan;
    plan.climate = climateFor(latitudeDeg, date);
    const bool wet = unitNoise(seed, day, 0, WetDay) < plan.climate.wetDayChance;
    const bool unsettled = wet || isUnsettledDay(seed, day);
    const double cloud = unitNoise(seed, day, 0, Cloud);
    if (wet)
        plan.cloudCover = 0.6 + 0.35 * cloud;
    else if (plan.climate.wetDayChance < 0.15)
        plan.cloudCover = 0.05 + 0.4 * cloud;
    else
        plan.cloudCover = 0.1 + 0.7 * cloud;
    // Between -2 and +2 degrees around the climate's mean.
    plan.tempAnomalyC = (unitNoise(seed, day, 0, Anomaly) - 0.5) * 4;
    const bool midLatitude = std::abs(latitudeDeg) > 35;
    plan.windBaseMps = (midLatitude ? 2 : 1.5) + (midLatitude ? 5 : 3.5) * unitNoise(seed, day, 0, Wind)
                       + (wet ? 2 : 0);
    plan.windDirectionDeg = 360 * unitNoise(seed, day, 0, Direction);
    // From -7 to +7 hPa, lowered by 6 on wet days to go with the rain.
    plan.pressureAnomalyHpa = (unitNoise(seed, day, 0, Pressure) - 0.5) * 14 - (wet ? 6 : 0);
    plan.fogMorning = !plan.climate.tropical && plan.climate.wetDayChance >= 0.15 && !wet
                      && unitNoise(seed, day, 0, Fog) < 0.15;
    if (unsettled)
        plan.spell = spellFor(seed, day, plan.climate, wet);
    return plan;
}

// Whether the hour of the planned day lies in today's spell or in yesterday's that
// runs past midnight; which names that spell.
bool inSpell(const Spell &today, const Spell &yesterday, int hour, const Spell **which)
{
    if (today.lengthHours > 0 && hour >= today.startHour && hour < today.startHour + today.lengthHours) {
        *which = &today;
        return true;
    }
    // Hour 2 of today is hour 26 of yesterday: a spell from 20 lasting 10 hours ends at 30 and
    // covers hours 0 to 5. Where both spells apply, today's has been chosen already.
    if (yesterday.lengthHours > 0 && hour + 24 < yesterday.startHour + yesterday.lengthHours) {
        *which = &yesterday;
        return true;
    }
    return false;
}

// Looks one hour to each side but stays within the day, so a spell that begins at the next
// midnight is not seen from hour 23.
bool nearSpell(const Spell &today, const Spell &yesterday, int hour)
{
    const Spell *unused = nullptr;
    return inSpell(today, yesterday, std::max(hour - 1, 0), &unused)
           || inSpell(today, yesterday, std::min(hour + 1, 23), &unused);
}

} // namespace

// Expects localHour from 0 to 23. Yesterday's plan is needed for rain that runs past midnight,
// tomorrow's for the drift of the temperature.
Weather hourWeather(const Site &site, QDate localDate, int localHour)
{
    const qint64 day = localDate.toJulianDay();
    const DayPlan plan = dayPlan(site.seed, site.latitudeDeg, localDate);
    const DayPlan yesterday = dayPlan(site.seed, site.latitudeDeg, localDate.addDays(-1));
    const DayPlan tomorrow = dayPlan(site.seed, site.latitudeDeg, localDate.addDays(1));
    auto noise = [&](int salt) { return unitNoise(site.seed, day, localHour, salt); };

    Weather weather;
    const Spell *spell = nullptr;
    const bool raining = inSpell(plan.spell, yesterday.spell, localHour, &spell);
    weather.cloudCover = std::clamp(plan.cloudCover + (noise(HourCloud) - 0.5) * 0.3 + (raining ? 0.3 : 0), 0.0, 1.0);
    if (raining) {
        // The floor of 0.1 keeps the amount of a raining hour above zero, on which symbolIndex
        // relies to choose a wet symbol. An amount of 1.0 mm gets the range 0.5 to 1.7.
        weather.precipitationMm = std::max(0.1, roundTo(spell->rateMmPerHour * (0.6 + 0.8 * noise(HourRain)), 0.1));
        weather.precipitationMinMm = roundTo(weather.precipitationMm * 0.5, 0.1);
        weather.precipitationMaxMm = roundTo(weather.precipitationMm * 1.6 + 0.1, 0.1);
        weather.showers = spell->showers;
        weather.thunder = spell->thunder;
    } else if (nearSpell(plan.spell, yesterday.spell, localHour)) {
        // Beside a spell only the maximum rises, to at most 0.3 mm. The expected amount stays 0,
        // so the symbol remains a dry one.
        weather.precipitationMaxMm = roundTo(0.1 + 0.2 * noise(HourRain), 0.1);
    }

    // The day's anomaly drifts towards the next day's so that midnight shows no step.
    const double anomalyC = plan.tempAnomalyC + (tomorrow.tempAnomalyC - plan.tempAnomalyC) * localHour / 24.0;
    const double warmestHour = solarNoonLocalHours(site.longitudeDeg, site.offsetMinutes) + 3;
    // Runs from 1 at the warmest hour, three hours after solar noon, to -1 twelve hours away from
    // it. Temperature and wind both follow it.
    const double dayCycle = std::cos(2 * M_PI * (localHour - warmestHour) / 24);
    // Clouds flatten the daily swing: a half range of 5 degrees shrinks to 2 under full cover.
    weather.temperatureC = plan.climate.meanTempC + anomalyC
                           + plan.climate.diurnalHalfRangeC * dayCycle * (1 - 0.6 * weather.cloudCover)
                           - (raining ? 1.5 : 0) + (noise(HourTemp) - 0.5);
    weather.windSpeedMps = roundTo(std::max(0.0, plan.windBaseMps * (1 + 0.35 * dayCycle) + (raining ? 1.5 : 0)
                                                     + (noise(HourWind) - 0.5)), 0.1);
    // Noise can take up to 20 degrees off, so 360 is added first to keep fmod from returning a
    // negative angle. Rounding may still give 360.0, which compassPoint folds back to north.
    weather.windDirectionDeg = roundTo(std::fmod(plan.windDirectionDeg + 2.0 * localHour
                                                     + (noise(HourDirection) - 0.5) * 40 + 360, 360.0), 0.1);
    // The 12-hour cosine gives two small pressure peaks a day, at 10:00 and 22:00.
    weather.pressureHpa = roundTo(1013 + plan.pressureAnomalyHpa + 0.6 * std::cos(2 * M_PI * (localHour - 10) / 12)
                                      + (noise(HourPressure) - 0.5) * 1.2, 0.1);
    // Needs the final wind speed, so it must follow the wind calculation.
    weather.fog = plan.fogMorning && !raining && localHour >= 4 && localHour <= 9 && weather.windSpeedMps < 3;
    return weather;
}

// Temperature, wind and pressure come from the middle hour, index 3 of 6; precipitation is summed
// and cloud cover averaged. One hour with showers or thunder marks the whole period, while fog
// needs at least half of the hours.
Weather combineHours(const QList<Weather> &hours)
{
    if (hours.isEmpty())
        return Weather();
    Weather period = hours[hours.size() / 2];
    period.precipitationMm = period.precipitationMinMm = period.precipitationMaxMm = 0;
    period.cloudCover = 0;
    int fogHours = 0;
    for (const Weather &hour : hours) {
        period.precipitationMm += hour.precipitationMm;
        period.precipitationMinMm += hour.precipitationMinMm;
        period.precipitationMaxMm += hour.precipitationMaxMm;
        period.cloudCover += hour.cloudCover / hours.size();
        period.showers = period.showers || hour.showers;
        period.thunder = period.thunder || hour.thunder;
        fogHours += hour.fog ? 1 : 0;
    }
    // The hourly amounts are tenths, which a double cannot hold exactly, so the sums are rounded
    // again.
    period.precipitationMm = roundTo(period.precipitationMm, 0.1);
    period.precipitationMinMm = roundTo(period.precipitationMinMm, 0.1);
    period.precipitationMaxMm = roundTo(period.precipitationMaxMm, 0.1);
    period.fog = fogHours * 2 >= hours.size();
    return period;
}

PrecipitationKind precipitationKind(double temperatureC)
{
    if (temperatureC < 0.5)
        return PrecipitationKind::Snow;
    return temperatureC < 2.5 ? PrecipitationKind::Sleet : PrecipitationKind::Rain;
}

Intensity precipitationIntensity(double precipitationMm, int hours)
{
    // Judged per hour, so 3 mm is heavy in one hour but moderate over six, at 0.5 each. The 1e-9
    // keeps a quotient such as 0.6 / 3 from missing the light limit through rounding.
    const double mmPerHour = precipitationMm / std::max(hours, 1);
    if (mmPerHour <= 0.2 + 1e-9)
        return Intensity::Light;
    return mmPerHour < 0.85 ? Intensity::Moderate : Intensity::Heavy;
}

namespace {

// numberEx tells the intensities apart where number may not: light, plain and heavy rain showers
// are 40, 5 and 41 but share number 5.
struct SymbolEntry {
    int numberEx;
    int number;
    const char *name;
    bool withSun; // the service draws these with the sun or the moon: its var says "d" or "n"
};

// In the order of the vocabulary: five dry symbols, then showers and steady
// precipitation, each as rain, sleet and snow, without and with thunder, light to heavy.
constexpr std::array<SymbolEntry, 41> symbolTable = {{
    {1, 1, "Clear sky", true}, {2, 2, "Fair", true}, {3, 3, "Partly cloudy", true}, {4, 4, "Cloudy", false},
    {15, 15, "Fog", false},
    {40, 5, "Light rain showers", true}, {5, 5, "Rain showers", true}, {41, 5, "Heavy rain showers", true},
    {24, 6, "Light rain showers and thunder", true}, {6, 6, "Rain showers and thunder", true},
    {25, 6, "Heavy rain showers and thunder", true},
    {42, 7, "Light sleet showers", true}, {7, 7, "Sleet showers", true}, {43, 7, "Heavy sleet showers", true},
    {26, 20, "Light sleet showers and thunder", true}, {20, 20, "Sleet showers and thunder", true},
    {27, 20, "Heavy sleet showers and thunder", true},
    {44, 8, "Light snow showers", true}, {8, 8, "Snow showers", true}, {45, 8, "Heavy snow showers", true},
    {28, 21, "Light snow showers and thunder", true}, {21, 21, "Snow showers and thunder", true},
    {29, 21, "Heavy snow showers and thunder", true},
    {46, 9, "Light rain", false}, {9, 9, "Rain", false}, {10, 10, "Heavy rain", false},
    {30, 22, "Light rain and thunder", false}, {22, 22, "Rain and thunder", false},
    {11, 11, "Heavy rain and thunder", false},
    {47, 12, "Light sleet", false}, {12, 12, "Sleet", false}, {48, 12, "Heavy sleet", false},
    {31, 23, "Light sleet and thunder", false}, {23, 23, "Sleet and thunder", false},
    {32, 23, "Heavy sleet and thunder", false},
    {49, 13, "Light snow", false}, {13, 13, "Snow", false}, {50, 13, "Heavy snow", false},
    {33, 14, "Light snow and thunder", false}, {14, 14, "Snow and thunder", false},
    {34, 14, "Heavy snow and thunder", false},
}};

// These values are indices into symbolTable, so their order must match its first five rows.
enum DrySymbol { ClearSky, Fair, PartlyCloudy, Cloudy, FogSymbol };
constexpr int firstWetSymbol = 5;
// Three kinds times two thunder states times three intensities: the number of shower rows before
// steady precipitation begins.
constexpr int steadyOffset = 18;

int symbolIndex(const Weather &weather, int hours)
{
    if (weather.precipitationMm <= 0) {
        if (weather.fog)
            return FogSymbol;
        if (weather.cloudCover < 0.15)
            return ClearSky;
        if (weather.cloudCover < 0.4)
            return Fair;
        return weather.cloudCover < 0.7 ? PartlyCloudy : Cloudy;
    }
    // Relies on the enums counting in table order, from rain to snow and from light to heavy.
    // Steady moderate sleet is 5 + 18 + 6 + 0 + 1 = 30, "Sleet"; the highest sum, 5 + 18 + 12 + 3
    // + 2 = 40, is the last row.
    return firstWetSymbol + (weather.showers ? 0 : steadyOffset)
           + int(precipitationKind(weather.temperatureC)) * 6 + (weather.thunder ? 3 : 0)
           + int(precipitationIntensity(weather.precipitationMm, hours));
}

} // namespace

Symbol symbolFor(const Weather &weather, int hours, bool daylight)
{
    const SymbolEntry &entry = symbolTable[symbolIndex(weather, hours)];
    Symbol symbol;
    symbol.number = entry.number;
    symbol.numberEx = entry.numberEx;
    symbol.name = QString::fromLatin1(entry.name);
    // Padded to two digits: numberEx 5 gives "05d" by day and "05n" by night, and "Cloudy" just
    // "04".
    symbol.var = QStringLiteral("%1").arg(entry.numberEx, 2, 10, QLatin1Char('0'));
    if (entry.withSun)
        symbol.var += daylight ? QLatin1Char('d') : QLatin1Char('n');
    return symbol;
}

namespace {

// Lower limit (m/s) of each Beaufort force from 1 upwards.
constexpr std::array<double, 12> beaufortLowerLimitsMps = {0.3, 1.6, 3.4, 5.5, 8.0, 10.8,
                                                           13.9, 17.2, 20.8, 24.5, 28.5, 32.7};
// One name more than there are limits, as force 0 has no lower limit of its own.
constexpr std::array<const char *, 13> beaufortNames = {
    "Calm", "Light air", "Light breeze", "Gentle breeze", "Moderate breeze", "Fresh breeze", "Strong breeze",
    "Near gale", "Gale", "Strong gale", "Storm", "Violent storm", "Hurricane"};

constexpr std::array<std::pair<const char *, const char *>, 16> compassPoints = {{
    {"N", "North"}, {"NNE", "North-northeast"}, {"NE", "Northeast"}, {"ENE", "East-northeast"},
    {"E", "East"}, {"ESE", "East-southeast"}, {"SE", "Southeast"}, {"SSE", "South-southeast"},
    {"S", "South"}, {"SSW", "South-southwest"}, {"SW", "Southwest"}, {"WSW", "West-southwest"},
    {"W", "West"}, {"WNW", "West-northwest"}, {"NW", "Northwest"}, {"NNW", "North-northwest"}}};

} // namespace

QString beaufortName(double windSpeedMps)
{
    // Rounding to a tenth comes first so that the name fits the speed as shown: 5.46 counts as
    // 5.5, a moderate breeze. The 1e-9 offsets binary error exactly at a limit.
    const double speed = roundTo(windSpeedMps, 0.1) + 1e-9;
    int force = 0;
    while (force < int(beaufortLowerLimitsMps.size()) && speed >= beaufortLowerLimitsMps[force])
        ++force;
    return QString::fromLatin1(beaufortNames[force]);
}

CompassPoint compassPoint(double directionDeg)
{
    // The second fmod brings negative angles into range, so -10 becomes 350.
    const double deg = std::fmod(std::fmod(directionDeg, 360.0) + 360.0, 360.0);
    // Each point covers 22.5 degrees centred on its direction. For 350 the quotient is 16.06, and
    // the modulo wraps 16 to 0, north.
    const auto &[code, name] = compassPoints[int(std::floor((deg + 11.25) / 22.5)) % 16];
    return {QString::fromLatin1(code), QString::fromLatin1(name)};
}

// Follows the order of symbolTable, so moving a row there also moves its name here.
QStringList symbolVocabulary()
{
    QStringList names;
    for (const SymbolEntry &entry : symbolTable)
        names.append(QString::fromLatin1(entry.name));
    return names;
}

// The position of a name in the list is its Beaufort force, from 0 to 12.
QStringList beaufortVocabulary()
{
    QStringList names;
    for (const char *name : beaufortNames)
        names.append(QString::fromLatin1(name));
    return names;
}

} // namespace dataserver
