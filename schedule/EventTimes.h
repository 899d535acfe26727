#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace brisquel {

/// Which zone displayed times are in: the stored "timeZone" setting ("m" device, "t" track).
enum class DisplayZone { Device, Track };
DisplayZone displayZoneFromSetting(const QString &storedTimeZone); ///< "m" -> Device, else Track

/// Date-time parsing of the shared utilities: every "-", ":", "T" and "Z" removed, characters
/// 1-8 read as year, month, day and 9-14 as hours, minutes, seconds, in the device's zone.
/// A zone written in the text is not honoured. Invalid when the fields do not form a date.
QDateTime parseWallClock(const QString &text);

/// Reads a season-file text: "YYYY-MM-DD" or "YYYY-MM-DD HH:MM" as a device-zone wall clock, or
/// with a trailing " GMT+HHMM" designator as the absolute moment.
QDateTime parseSeasonMoment(const QString &text);

/// Track-time conversion of a track wall-clock moment L (its device-zone fields show the track's
/// local time). Device zone: L minus (track offset - device offset at L) minutes; track zone: L.
QDateTime toDisplayTime(const QDateTime &trackWallClock, int trackOffsetMinutes, DisplayZone zone);

/// "HH:MM" of a moment in the device's zone.
QString normalTime(const QDateTime &moment);
/// Weekday name (from `dayNames`, Sunday = 0), blank, day of month, blank, full month name.
QString dayLabel(const QDateTime &moment, const QStringList &dayNames,
                 const QStringList &monthNamesFull);

} // namespace brisquel
