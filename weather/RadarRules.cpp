/*
 * Works out which pictures the satellite loop fetches and from which address, and how its
 * countdown, loading bar and ring centre follow from plain numbers. Nothing is remembered between
 * calls: the caller holds the current layer and frame number and passes them in.
 */
#include "weather/RadarRules.h"

#include <algorithm>
#include <cmath>

namespace brisquel {

namespace {

const QString kBackgroundTail = QStringLiteral(
    "&basemap=1&gtt=255&num=1&borders=1&theme=WUBLAST_WORLD&extension=png&proj=ll&rand=1343723062"
    "&timelabel=0");
const QString kFrameTail = QStringLiteral(
    "&basemap=1&gtt=107&num=1&borders=1&theme=WUBLAST_WORLD&extension=png&proj=ll&rand=1343723062"
    "&timelabel=1&timelabel.y=15&timelabel.x=5&noclutter=1&frame=");

} // namespace

QStringList radarDownloadNames()
{
    QStringList names{QStringLiteral("baseImage")};
    for (int frame = 0; frame < kRadarFrames; ++frame)
        names << QStringLiteral("img%1").arg(frame);
    return names;
}

QString radarImageAddress(const QString &base, const QString &lat, const QString &lon, int imageHeight,
                          const QString &layer, int frame)
{
    // arg() applies only to the literal it follows, so a percent sign in base, lat or lon is not
    // taken for a place marker.
    const QString head = base + QStringLiteral("cgi-bin/WUBLAST?lat=") + lat + QStringLiteral("&lon=") + lon
        + QStringLiteral("&radius=45&width=%1&height=%2&key=").arg(kRadarImageWidthPx).arg(imageHeight) + layer;
    return frame < 0 ? head + kBackgroundTail : head + kFrameTail + QString::number(frame);
}

QString switchedRadarLayer(const QString &currentLayer)
{
    // Any value other than kRadarInfrared, kRadarFirstLayer included, leads to kRadarInfrared.
    return currentLayer == kRadarInfrared ? kRadarVisible : kRadarInfrared;
}

RadarTick radarTick(int frameNumber)
{
    // 0 gives {0, -1}, and the -1 then restarts the loop with {4, 3}.
    const int shown = frameNumber < 0 ? kRadarFrames - 1 : frameNumber;
    return {shown, shown - 1};
}

int radarLoadbarLamps(double progress)
{
    // Rounds down, so 0.37 lights 3 lamps and the tenth waits for 1.0.
    return std::clamp(int(std::floor(progress * 10)), 0, 10);
}

QPointF radarRingCentre(int imageHeight)
{
    return {kRadarImageWidthPx / 2.0, 38 + imageHeight / 2.0};
}

} // namespace brisquel
