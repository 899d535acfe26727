#pragma once

#include "dataserver/RadarScene.h"
#include "dataserver/art/Geography.h"

#include <QByteArray>
#include <QPoint>
#include <QString>

#include <optional>

// The pictures of the satellite image service: the map under the loop and its frames.
namespace dataserver {

// Land and sea, coastlines, national borders when asked, a faint graticule and the circuit at
// the centre. Without geography the map is one neutral colour with the graticule.
QByteArray radarBackgroundPng(const RadarArea &area, const art::Geography &geography, bool borders);

struct TimeLabel {
    QString text;     // digits, '-', ':', blanks and capitals of "UTC"
    QPoint baseLeft;  // where the text's baseline starts
};

// One frame: transparent where there is no cloud; infrared tops grey by height, visible clouds
// white by day and dark under a night veil; raining cells coloured by their rate.
QByteArray radarFramePng(const RadarScene &scene, RadarLayer layer, const std::optional<TimeLabel> &label);

} // namespace dataserver
