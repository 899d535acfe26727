// The satellite image service's query reader: any query is refused with a reason, or gives a
// request whose sizes, place and label lie in their ranges; a small accepted area is also
// turned into its scene, the numbers a frame is drawn from.
#include "FuzzSupport.h"

#include "RadarService.h"

#include <cmath>

using namespace dataserver;

namespace {

bool within(double value, double low, double high)
{
    return std::isfinite(value) && value >= low && value <= high;
}

// Scenes cost one noise sum per pixel: only small ones are worth building for every input.
constexpr int maxScenePixels = 64 * 64;

void checkScene(const RadarRequest &request, const QByteArray &raw)
{
    const RadarArea &area = request.area;
    if (area.sizePx.width() * area.sizePx.height() > maxScenePixels)
        return;
    const QDateTime now(QDate(2015, 4, 12), QTime(13, 44), Qt::UTC);
    const Site site = radarSite(area.latitudeDeg, area.longitudeDeg, {});
    const RadarScene scene = radarScene(site, area, radarFrameTime(now, request.frame.value_or(0)));
    const size_t pixels = size_t(area.sizePx.width()) * size_t(area.sizePx.height());
    brisquel::fuzz::require(scene.sizePx == area.sizePx && scene.cloudTop.size() == pixels
                                && scene.rainMmPerHour.size() == pixels
                                && scene.nightColumn.size() == size_t(area.sizePx.width()),
                            "a scene value per pixel", raw);
    for (size_t i = 0; i < pixels; ++i) {
        brisquel::fuzz::require(within(scene.cloudTop[i], 0, 1), "cloud tops in 0..1", raw);
        brisquel::fuzz::require(within(scene.rainMmPerHour[i], 0, 1000), "rain finite and not negative", raw);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    brisquel::fuzz::silenceLog();
    const QByteArray raw = brisquel::fuzz::bytes(data, size);
    const auto parsed = parseRadarQuery(raw);
    if (const QString *error = std::get_if<QString>(&parsed)) {
        brisquel::fuzz::require(!error->isEmpty(), "a refusal says why", raw);
        return 0;
    }
    const RadarRequest &request = std::get<RadarRequest>(parsed);
    const RadarArea &area = request.area;
    brisquel::fuzz::require(area.sizePx.width() >= 1 && area.sizePx.width() <= radarMaxSidePx
                                && area.sizePx.height() >= 1 && area.sizePx.height() <= radarMaxSidePx,
                            "sizes within 1..2000", raw);
    brisquel::fuzz::require(within(area.latitudeDeg, -90, 90) && within(area.longitudeDeg, -180, 180),
                            "a place on the globe", raw);
    brisquel::fuzz::require(within(area.radiusKm, 0.1, radarMaxRadiusKm), "radius within 0.1..1000 km", raw);
    brisquel::fuzz::require(!request.frame || (*request.frame >= 0 && *request.frame < radarFrameCount),
                            "frame within 0..4", raw);
    brisquel::fuzz::require(request.layer == RadarLayer::Infrared || request.layer == RadarLayer::Visible,
                            "a known layer", raw);
    brisquel::fuzz::require(request.timeLabelAt.x() >= 0 && request.timeLabelAt.x() <= radarMaxSidePx
                                && request.timeLabelAt.y() >= 0 && request.timeLabelAt.y() <= radarMaxSidePx,
                            "label on a picture of at most 2000 px", raw);
    checkScene(request, raw);
    return 0;
}
