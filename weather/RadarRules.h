#pragma once

#include "app/base/Taps.h"

#include <QList>
#include <QPointF>
#include <QString>
#include <QStringList>

namespace brisquel {

/// The layers of the satellite loop: the first load's, and the two the switch alternates.
inline const QString kRadarFirstLayer = QStringLiteral("sat_ir4");
inline const QString kRadarInfrared = QStringLiteral("sat_ir4_bottom");
inline const QString kRadarVisible = QStringLiteral("sat_vis_bottom");

/// Frames of the loop (frame 0 the newest), their download names after "img", and the pause
/// between two frames.
inline constexpr int kRadarFrames = 5;
inline constexpr int kRadarFrameMs = 1000;
/// The height of the images the main screen asks for.
inline constexpr int kRadarImageHeightPx = 693;
/// The width the images are asked for, the y where they are shown, and parallel downloads.
inline constexpr int kRadarImageWidthPx = 474;
inline constexpr int kRadarImageY = 42;
inline constexpr int kRadarConnections = 5;
/// Where the loading bar stands while the images load.
inline constexpr int kRadarLoadbarY = 200;
/// The range rings: radii, line width and colour.
inline const QList<int> kRadarRingRadii{15, 30, 45, 60, 75, 90, 105};
inline constexpr qreal kRadarRingWidthPx = 2;
inline constexpr unsigned kRadarRingColour = 0xF6CF06;
/// A tap on the layer switch: released within 300 ms, moved at most 30 px vertically.
inline constexpr TapLimits kRadarSwitchTap{300, std::numeric_limits<qreal>::infinity(), 30};

/// The download names in queueing order: "baseImage", then "img0" … "img4".
QStringList radarDownloadNames();
/// The address of the background (`frame` < 0) or of frame 0 … 4 of a layer, the latitude and
/// longitude inserted as the race record writes them. `base` ends in "/".
QString radarImageAddress(const QString &base, const QString &lat, const QString &lon, int imageHeight,
                          const QString &layer, int frame);
/// The layer after a tap on the switch.
QString switchedRadarLayer(const QString &currentLayer);

/// One tick of the loop: the frame it shows and the countdown after it.
struct RadarTick {
    int shownFrame;
    int nextFrameNumber;
};
/// Frames run 4, 3, 2, 1, 0 and then from 4 again.
RadarTick radarTick(int frameNumber);

/// Lights of the loading bar at a download progress of 0..1.
int radarLoadbarLamps(double progress);
/// The rings' centre: the middle of the image's width, 38 + half the image height down.
QPointF radarRingCentre(int imageHeight);

} // namespace brisquel
