#pragma once

#include "WeatherRules.h"

#include <QDateTime>
#include <QPointF>
#include <QSize>

#include <algorithm>
#include <cmath>
#include <vector>

// What the stand-in satellite sees over a place: a cloud field that drifts with the forecast
// generator's wind of the hour and covers as much of the area as its cloud cover says, with
// raining cells in its densest parts when that hour has precipitation. Pure numbers, no drawing.
namespace dataserver {

// The area of a radar picture: centre, half the width in km, and the size in px. The map is a
// plain latitude/longitude grid with square pixels at the centre latitude.
constexpr double kmPerDegreeLatitude = 110.57;
constexpr double kmPerDegreeLongitudeAtEquator = 111.32;

struct RadarArea {
    double latitudeDeg = 0;
    double longitudeDeg = 0;
    double radiusKm = 45;
    QSize sizePx;

    double kmPerPx() const { return 2 * radiusKm / sizePx.width(); }
    // Degrees of longitude and latitude at a point of the picture (pixel centres at + 0.5).
    double longitudeAt(double x) const
    {
        const double cosLat = std::max(0.01, std::cos(latitudeDeg * M_PI / 180));
        return longitudeDeg + (x - sizePx.width() / 2.0) * kmPerPx() / (kmPerDegreeLongitudeAtEquator * cosLat);
    }
    double latitudeAt(double y) const
    {
        return latitudeDeg - (y - sizePx.height() / 2.0) * kmPerPx() / kmPerDegreeLatitude;
    }
    // The point of the picture at a longitude (near the centre's) and latitude.
    QPointF pointAt(double lonDeg, double latDeg) const
    {
        const double cosLat = std::max(0.01, std::cos(latitudeDeg * M_PI / 180));
        const double dLon = std::remainder(lonDeg - longitudeDeg, 360.0);
        return {sizePx.width() / 2.0 + dLon * kmPerDegreeLongitudeAtEquator * cosLat / kmPerPx(),
                sizePx.height() / 2.0 - (latDeg - latitudeDeg) * kmPerDegreeLatitude / kmPerPx()};
    }
};

// The two satellite channels: cloud tops by their height, or the clouds as the sun lights them.
enum class RadarLayer { Infrared, Visible };

struct RadarScene {
    QSize sizePx;
    std::vector<float> cloudTop; // per pixel, row by row: 0 clear, up to 1 for the highest tops
    std::vector<float> rainMmPerHour;
    std::vector<bool> nightColumn; // per column: the sun is down there

    float topAt(int x, int y) const { return cloudTop[size_t(y) * size_t(sizePx.width()) + size_t(x)]; }
    float rainAt(int x, int y) const { return rainMmPerHour[size_t(y) * size_t(sizePx.width()) + size_t(x)]; }
};

// The ten-minute slot of a moment and the moments of the frames: frame 0 the slot that holds
// now, frame n ten minutes times n before it.
constexpr int radarSlotSeconds = 600;
QDateTime radarFrameTime(const QDateTime &nowUtc, int frame);

// The scene over site at a moment (UTC), for an area centred on the site.
RadarScene radarScene(const Site &site, const RadarArea &area, const QDateTime &momentUtc);

// The forecast generator's weather at site for the hour holding the moment.
Weather radarWeather(const Site &site, const QDateTime &momentUtc);

} // namespace dataserver
