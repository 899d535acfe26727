#pragma once

#include "schedule/RaceData.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>

namespace brisquel {

/// One session of a weekend as a calendar event.
struct CalendarEvent {
    Session session;
    QString uid;
    QString summary;
    QDateTime startUtc;
    QDateTime endUtc; ///< invalid when the session's length does not read as a positive number
};

/// A weekend's sessions as an iCalendar file (RFC 5545): one event per session that the season
/// file gives a day and a time, in UTC, with the track's offset (and its zone, when known) named.
struct WeekendCalendar {
    QList<CalendarEvent> events; ///< in session order, FP1 to race
    QByteArray content;          ///< the whole file in UTF-8, CRLF lines folded at 75 octets; empty without events
    QString fileName;            ///< "<Grand Prix>_<year>.ics" in letters, digits and "_"
    QString title;               ///< the calendar's name, "Grand Prix of The Americas 2015"
    bool isEmpty() const { return events.isEmpty(); }
};

using TranslateText = std::function<QString(const QString &english)>;

/// The calendar of `weekend`. `stamp` is the moment of the export (DTSTAMP). `zoneId` is an
/// IANA zone named for the circuit (the forecast's location); it is named only when it is a
/// zone this system knows and its offset at the race matches the weekend's own. Session names
/// and descriptions pass through `tr`. Empty (no events, no content) when no session has a day and
/// a time, or when the weekend's offset (gpDate offsetminutes) does not read.
WeekendCalendar weekendCalendar(const RaceWeekend &weekend, const QDateTime &stamp, const QString &zoneId,
                                const TranslateText &tr);

/// The session's event id: season year, round, circuit key and the session's schedule name,
/// at the app's domain, so that a second export of the same weekend updates its events.
QString calendarEventUid(const RaceWeekend &weekend, Session session);

/// A TEXT value with backslash, semicolon, comma and line breaks escaped; other control
/// characters are dropped.
QString escapeCalendarText(const QString &text);
/// One content line folded into lines of at most 75 octets (UTF-8, a character never split),
/// each continuation starting with a blank, every line ended by CRLF.
QByteArray foldCalendarLine(const QString &line);

} // namespace brisquel
