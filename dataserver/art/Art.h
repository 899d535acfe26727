#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// The pictures of the image folders, drawn on demand: country flags, circuit
// outlines and weather icons. Every function returns PNG bytes, or empty bytes
// for a name it does not know; none keeps state.
namespace dataserver {

// Flag of a country of the season, about 60 x 40 px. isoCode: ISO 3166 alpha-2
// in upper case, e.g. "US".
QByteArray flagPng(const QString &isoCode);

// Outline of a circuit, white on transparent; fits 300 x 220 px, or twice that
// when large. servedFileName: the name asked for, e.g. "circuit-of-the-americas.png";
// the point list is read from dataDir/tracks/<name without ".png">.txt.
QByteArray trackPng(const QString &dataDir, const QString &servedFileName, bool large);

// Weather icon of about 100 x 100 px for a forecast symbol name with its blanks
// removed, e.g. "Partlycloudy" or "Lightrainshowersandthunder".
QByteArray weatherIconPng(const QString &symbolNameWithoutBlanks);

// Profile picture of a team-stream account: 48 x 48 px, or 73 x 73 px for its "bigger"
// twin; empty for an empty handle.
QByteArray streamProfilePng(const QString &handle, bool bigger);

// The picture a team-stream message carries, 600 x 338 px, different for every seed.
QByteArray streamMediaPng(qint64 seed);

// A news story's thumbnail, a JPEG of 80 x 80 px, or 120 x 90 px when large; different for every
// story key.
QByteArray newsThumbnailJpeg(const QString &storyKey, bool large);

QStringList knownFlagCodes();
QStringList knownWeatherIcons();

} // namespace dataserver
