/*
 * Computes cloud tops, rain and night columns for an area from a site's seed, its weather and the
 * moment. radarScene moves a seeded noise field by the wind summed in driftKm, then cuts it at
 * quantiles: the share of pixels above a cut equals the cloud cover or the raining share. The
 * noise has no state of its own, so successive frames show one field moving.
 */
#include "RadarScene.h"

#include <QtMath>
#include <algorithm>
#include <array>
#include <cmath>

namespace dataserver {

namespace {

// Lattice sizes of the cloud field's octaves in km, and their weights.
constexpr std::array<std::pair<double, double>, 3> octaves{{{24, 0.6}, {10, 0.28}, {4, 0.12}}};
// Where the cloud tops and the rain peak: this share of the area is below it.
constexpr double topQuantile = 0.995;

// Runs from 0 to 1 with slope 0 at both ends, so neighbouring lattice cells join without a crease;
// 0.25 gives 0.15625.
double smooth(double t)
{
    return t * t * (3 - 2 * t);
}

// Smooth noise in [0, 1] over the plane, one lattice value per whole coordinate.
double valueNoise(quint64 seed, double x, double y, int salt)
{
    // floor and not a cast, which would round towards zero: -0.3 belongs to cell -1 with fraction
    // 0.7.
    const double fx = std::floor(x), fy = std::floor(y);
    const qint64 ix = qint64(fx), iy = qint64(fy);
    const double tx = smooth(x - fx), ty = smooth(y - fy);
    const double top = unitNoise(seed, ix, iy, salt) + tx * (unitNoise(seed, ix + 1, iy, salt) - unitNoise(seed, ix, iy, salt));
    const double bottom = unitNoise(seed, ix, iy + 1, salt)
                          + tx * (unitNoise(seed, ix + 1, iy + 1, salt) - unitNoise(seed, ix, iy + 1, salt));
    return top + ty * (bottom - top);
}

// The weights add up to 1, so the sum keeps the range of the noise. Each octave has its own salt
// (1000, 1001, 1002) and so its own lattice values.
double cloudField(quint64 seed, double eastKm, double northKm)
{
    double value = 0;
    int salt = 0;
    for (const auto &[cellKm, weight] : octaves)
        value += weight * valueNoise(seed, eastKm / cellKm, northKm / cellKm, 1000 + salt++);
    return value;
}

// Where the wind has carried the cloud field since the start of the UTC day (km east, north):
// each hour's forecast wind for the part of that hour that has passed.
QPointF driftKm(const Site &site, const QDateTime &momentUtc)
{
    const QDateTime dayStart(momentUtc.date(), QTime(0, 0), Qt::UTC);
    QPointF drift;
    for (QDateTime hour = dayStart; hour < momentUtc; hour = hour.addSecs(3600)) {
        const Weather weather = radarWeather(site, hour);
        const double seconds = double(std::min<qint64>(3600, hour.secsTo(momentUtc)));
        // The wind direction says where the wind comes from, hence the half turn. 10 m/s from 270
        // degrees for a full hour moves the field 36 km east and 0 north.
        const double towardsRad = qDegreesToRadians(weather.windDirectionDeg + 180);
        const double km = weather.windSpeedMps * seconds / 1000;
        drift += QPointF(km * std::sin(towardsRad), km * std::cos(towardsRad));
    }
    return drift;
}

// Takes the values by copy because nth_element reorders them, while radarScene still needs its
// field in pixel order. A share of 1 is held to the last index.
float quantile(std::vector<float> values, double share)
{
    if (values.empty())
        return 0;
    const size_t at = std::min(values.size() - 1, size_t(share * double(values.size())));
    std::nth_element(values.begin(), values.begin() + qsizetype(at), values.end());
    return values[at];
}

} // namespace

QDateTime radarFrameTime(const QDateTime &nowUtc, int frame)
{
    const qint64 seconds = nowUtc.toSecsSinceEpoch();
    // The second modulo keeps the remainder positive before 1970: -100 s falls in the slot that
    // starts at -600, as 1234 s falls in the one at 1200.
    const qint64 slotStart = seconds - ((seconds % radarSlotSeconds) + radarSlotSeconds) % radarSlotSeconds;
    return QDateTime::fromSecsSinceEpoch(slotStart - qint64(frame) * radarSlotSeconds, Qt::UTC);
}

Weather radarWeather(const Site &site, const QDateTime &momentUtc)
{
    // Weather goes by the site's own date and hour: 23:30 UTC at an offset of 120 minutes is hour
    // 1 of the next day.
    const QDateTime local = momentUtc.toUTC().addSecs(site.offsetMinutes * 60);
    return hourWeather(site, local.date(), local.time().hour());
}

RadarScene radarScene(const Site &site, const RadarArea &area, const QDateTime &momentUtc)
{
    const int width = area.sizePx.width(), height = area.sizePx.height();
    const size_t pixels = size_t(width) * size_t(height);
    RadarScene scene;
    scene.sizePx = area.sizePx;
    scene.cloudTop.assign(pixels, 0);
    scene.rainMmPerHour.assign(pixels, 0);

    const QDateTime local = momentUtc.toUTC().addSecs(site.offsetMinutes * 60);
    const double localHours = local.time().hour() + local.time().minute() / 60.0;
    for (int x = 0; x < width; ++x)
        scene.nightColumn.push_back(!isDaylight(site.latitudeDeg, area.longitudeAt(x + 0.5), site.offsetMinutes,
                                                local.date(), localHours));

    const Weather weather = radarWeather(site, momentUtc);
    if (weather.cloudCover <= 0)
        return scene;
    const QPointF drift = driftKm(site, momentUtc);
    const double kmPerPx = area.kmPerPx();
    std::vector<float> field(pixels);
    for (int y = 0; y < height; ++y) {
        // Row 0 is the northern edge. The drift is subtracted because a pixel shows the part of
        // the field that the wind has brought there.
        const double northKm = (height / 2.0 - y - 0.5) * kmPerPx - drift.y();
        for (int x = 0; x < width; ++x) {
            const double eastKm = (x + 0.5 - width / 2.0) * kmPerPx - drift.x();
            field[size_t(y) * size_t(width) + size_t(x)] = float(cloudField(site.seed, eastKm, northKm));
        }
    }

    // Full cover puts the base below the whole field, so no pixel stays clear; a cover of 0.3 cuts
    // at the 0.7 quantile.
    const float cloudBase = weather.cloudCover >= 1 ? -1.0f : quantile(field, 1 - weather.cloudCover);
    const float peak = std::max(quantile(field, topQuantile), cloudBase + 0.05f);
    const double hourlyRain = weather.precipitationMm;
    // 1 mm gives a share of 0.08 + 0.125 = 0.205, or 0.123 in showers. It never exceeds the cloud
    // cover, so rain stays within cloud. Without rain the base of 2 lies above the field.
    double rainShare = hourlyRain > 0 ? std::min(weather.cloudCover, 0.08 + 0.25 * std::min(1.0, hourlyRain / 2)) : 0;
    if (weather.showers)
        rainShare *= 0.6;
    const float rainBase = rainShare > 0 ? quantile(field, 1 - rainShare) : 2.0f;
    for (size_t i = 0; i < pixels; ++i) {
        const float value = field[i];
        if (value <= cloudBase)
            continue;
        float top = 0.15f + 0.85f * std::min(1.0f, (value - std::max(cloudBase, 0.0f)) / (peak - std::max(cloudBase, 0.0f)));
        if (value > rainBase) {
            // Strength runs from 0 at the rain's edge to 1 at the peak. With 2 mm in the hour,
            // showers range from 0.4 to 8 mm/h and steady rain from 0.6 to 4.
            const double strength = std::min(1.0f, (value - rainBase) / std::max(0.02f, peak - rainBase));
            // Light at a cell's edge, heaviest at its core: showers more peaked than steady rain.
            scene.rainMmPerHour[i] = float(hourlyRain * (weather.showers ? 0.2 + 3.8 * strength * strength : 0.3 + 1.7 * strength));
            if (weather.thunder || weather.showers)
                top = std::min(1.0f, top + 0.2f);
        }
        scene.cloudTop[i] = std::clamp(top, 0.05f, 1.0f);
    }
    return scene;
}

} // namespace dataserver
