/*
 * Writes one race weekend as an iCalendar text. weekendCalendar() needs a readable offset first,
 * then collects the sessions with a day and a time as UTC events, and only when there is at least
 * one does it fill in file name, title and content. Free text is escaped before it is folded into
 * lines, and the helpers answer unreadable input with an empty or invalid value that the caller
 * leaves out. No state is kept between calls.
 */
#include "schedule/WeekendCalendar.h"

#include "app/base/Numbers.h"

#include <QLocale>
#include <QRegularExpression>
#include <QStringList>
#include <QTimeZone>

#include <algorithm>
#include <cmath>
#include <optional>

namespace brisquel {

namespace {

/// The sessions in the order of the weekend, with their schedule name (the UID part) and the
/// day whose `length` they last.
struct SessionKind {
    Session session;
    // Ends up in the event UID. Changing a code makes calendars take a later export for new events
    // instead of updates.
    const char *code;
    // English text that goes through the translator before it is shown.
    const char *name;
    // Counts from 1 and picks the length, not the day the session is on: FP3 is on the second day
    // and the warm-up on the third, yet both last session1's length.
    int lengthDay;
};
// The row order is the order of the events, and the zone check takes the last event, so the race
// has to stay at the end.
constexpr SessionKind kSessions[] = {
    {Session::FP1, "fp1", "Free Practice 1", 1}, {Session::FP2, "fp2", "Free Practice 2", 1},
    {Session::FP3, "fp3", "Free Practice 3", 1}, {Session::FP4, "fp4", "Free Practice 4", 1},
    {Session::Q1, "q1", "Qualifying 1", 2},      {Session::Q2, "q2", "Qualifying 2", 2},
    {Session::WUP, "wup", "Warm-up", 1},         {Session::RAC, "rac", "Race", 3},
};

// A session without a row falls back to the first one, so the returned reference is always valid.
const SessionKind &kindOf(Session session)
{
    for (const SessionKind &kind : kSessions) {
        if (kind.session == session)
            return kind;
    }
    return kSessions[0];
}

// Counts UTF-8 octets without the CRLF, but with the blank that starts a continuation line.
constexpr int kMaxLineOctets = 75;

/// The app's identifier read backwards ("com.brisquel.app" -> "app.brisquel.com").
QString appDomain()
{
    QStringList parts = QStringLiteral(BRISQUEL_APP_ID).split(QLatin1Char('.'));
    std::reverse(parts.begin(), parts.end());
    return parts.join(QLatin1Char('.'));
}

/// `text` in ASCII letters and digits with every other run of characters as one `separator`;
/// accented letters lose their accents first.
QString safeWord(const QString &text, QChar separator)
{
    // Compatibility decomposition splits an accented letter into base letter and mark. The marks
    // are dropped below before the separator test, so "São Paulo" gives "Sao_Paulo" and not
    // "Sa_o_Paulo".
    const QString decomposed = text.normalized(QString::NormalizationForm_KD);
    QString word;
    for (const QChar c : decomposed) {
        if (c.isMark())
            continue;
        // isLetterOrNumber() alone would let letters of other scripts through. A text without any
        // ASCII letter or digit comes out empty, which the callers have to handle.
        if (c.unicode() < 128 && c.isLetterOrNumber())
            word += c;
        else if (!word.isEmpty() && !word.endsWith(separator))
            word += separator;
    }
    while (word.endsWith(separator))
        word.chop(1);
    return word;
}

// Keeps an unreadable offset apart from a real 0. Taking it for UTC would put every event at a
// wrong time.
std::optional<int> offsetMinutes(const RaceWeekend &weekend)
{
    bool ok = false;
    const int minutes = weekend.dateOffsetMinutes.trimmed().toInt(&ok);
    return ok ? std::optional<int>(minutes) : std::nullopt;
}

/// The session's start in UTC: the track's wall clock less the weekend's offset. Invalid when
/// the day or the time does not read.
QDateTime sessionStartUtc(const RaceWeekend &weekend, Session session, int offset)
{
    const QDate day = QDate::fromString(weekend.sessionDayText(session).trimmed(), Qt::ISODate);
    const QTime time = QTime::fromString(weekend.sessionTimeText(session).trimmed(), QStringLiteral("H:mm"));
    if (!day.isValid() || !time.isValid())
        return {};
    // The wall clock is set down as if it were UTC and then shifted, so the device's zone and its
    // clock changes play no part. With offset -300, 14:00 moves 18000 seconds on to 19:00 UTC. The
    // 64-bit factor keeps the product from overflowing.
    return QDateTime(day, time, Qt::UTC).addSecs(-60 * qint64(offset));
}

QDateTime sessionEndUtc(const RaceWeekend &weekend, const SessionKind &kind, const QDateTime &start)
{
    const QString lengths[] = {weekend.session1Length, weekend.session2Length, weekend.session3Length};
    const double hours = parseDecimal(lengths[kind.lengthDay - 1], 0);
    // The negated test also turns away NaN. An invalid end leaves the event without DTEND, but the
    // event itself stays.
    if (!(hours > 0) || hours > 24)
        return {};
    // Rounded to whole seconds: 1.5 hours are 5400 seconds.
    return start.addSecs(qRound64(hours * 3600));
}

int seasonYear(const RaceWeekend &weekend)
{
    // Only the first ten characters are read, so a time after the date does no harm.
    const QDate start = QDate::fromString(weekend.dateStart.trimmed().left(10), Qt::ISODate);
    if (start.isValid())
        return start.year();
    // When this date does not read either, the year of an invalid QDate is 0; the callers leave it
    // out of file name and title.
    return QDate::fromString(weekend.session1Start.trimmed(), Qt::ISODate).year();
}

/// "+03:00", "-05:00", "+05:30".
QString offsetText(int minutes)
{
    // Sign and size are written apart because division and remainder keep the minus: -210 has to
    // read "-03:30", and -30 would lose its sign in the hours.
    const int magnitude = std::abs(minutes);
    return QStringLiteral("%1%2:%3")
        .arg(minutes < 0 ? QLatin1Char('-') : QLatin1Char('+'))
        .arg(magnitude / 60, 2, 10, QLatin1Char('0'))
        .arg(magnitude % 60, 2, 10, QLatin1Char('0'));
}

/// `zoneId` when it names a known zone whose offset at `moment` is the weekend's. The id comes
/// from a download: only the form of a zone name ("Area/Place", "Etc/GMT+5", no dots) is looked
/// up in the system's zone files.
QString matchingZone(const QString &zoneId, const QDateTime &moment, int offset)
{
    static const QRegularExpression form(QStringLiteral("^[A-Za-z][A-Za-z0-9_+-]*(/[A-Za-z0-9_+-]+)*$"));
    const QString id = zoneId.trimmed();
    if (!form.match(id).hasMatch())
        return {};
    const QTimeZone zone(id.toLatin1());
    // A zone's offset changes with daylight saving time, so it is compared at the given moment and
    // in seconds: -300 minutes must equal -18000.
    return zone.isValid() && zone.offsetFromUtc(moment) == offset * 60 ? id : QString();
}

QString joinNonEmpty(const QStringList &parts, const QString &separator = QStringLiteral(", "))
{
    QStringList kept;
    for (const QString &part : parts) {
        if (!part.trimmed().isEmpty())
            kept << part.trimmed();
    }
    return kept.join(separator);
}

/// Circuit, city and the country named by `ccode` in English.
QString locationText(const RaceWeekend &weekend)
{
    // A code Qt does not know gives AnyTerritory; the country is then empty and joinNonEmpty()
    // drops it along with its comma.
    const QLocale::Territory territory = QLocale::codeToTerritory(weekend.ccode.trimmed());
    const QString country =
        territory == QLocale::AnyTerritory ? QString() : QLocale::territoryToString(territory);
    return joinNonEmpty({weekend.circuit, weekend.city, country});
}

/// "GEO:lat;lon" when both read as degrees on the globe.
QString geoLine(const RaceWeekend &weekend)
{
    const double lat = parseDecimal(weekend.lat, qQNaN()), lon = parseDecimal(weekend.lon, qQNaN());
    // Written as negated comparisons because any comparison with NaN is false, so a NaN coordinate
    // is turned away as well.
    if (!(std::abs(lat) <= 90) || !(std::abs(lon) <= 180))
        return {};
    return QStringLiteral("GEO:%1;%2").arg(lat, 0, 'f', 6).arg(lon, 0, 'f', 6);
}

QString utcStamp(const QDateTime &moment)
{
    // The quotes keep T and Z as plain letters in the pattern. The Z marks the time as UTC, so the
    // file needs no VTIMEZONE block.
    return moment.toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
}

QString fileNameOf(const RaceWeekend &weekend, int year)
{
    // Falls back from gpname to circuit to a fixed word, so the name is never just a year. "Gran
    // Premio de España" in 2015 gives "Gran_Premio_de_Espana_2015.ics".
    QString name = safeWord(weekend.gpname, QLatin1Char('_'));
    if (name.isEmpty())
        name = safeWord(weekend.circuit, QLatin1Char('_'));
    if (name.isEmpty())
        name = QStringLiteral("Brisquel");
    if (year > 0)
        name += QLatin1Char('_') + QString::number(year);
    return name + QStringLiteral(".ics");
}

} // namespace

// Works in a single pass, so the backslashes it adds are not escaped again: "Austin, TX" becomes
// "Austin\, TX".
QString escapeCalendarText(const QString &text)
{
    QString escaped;
    escaped.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'\\' || c == u';' || c == u',') {
            escaped += QLatin1Char('\\');
            escaped += c;
        } else if (c == u'\r' || c == u'\n') {
            if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n')
                ++i; // CRLF is one break
            escaped += QStringLiteral("\\n");
        } else if (c == u'\t' || c.category() != QChar::Other_Control) {
            // The tab is a control character by category, but iCalendar text allows it, hence its
            // own test.
            escaped += c;
        }
    }
    return escaped;
}

// Takes a whole line, property name included and already escaped, since the limit counts the
// octets as they are written.
QByteArray foldCalendarLine(const QString &line)
{
    const QByteArray octets = line.toUtf8();
    QByteArray folded;
    int lineOctets = 0;
    for (qsizetype i = 0; i < octets.size();) {
        // One whole character: a lead octet and its continuation octets (10xxxxxx).
        qsizetype end = i + 1;
        while (end < octets.size() && (uchar(octets.at(end)) & 0xC0) == 0x80)
            ++end;
        if (lineOctets + (end - i) > kMaxLineOctets) {
            // A reader removes the CRLF and the one blank after it, so the joined text is
            // unchanged. The blank counts as the first octet: 200 ASCII octets are split into 75,
            // 74 and 51.
            folded += "\r\n ";
            lineOctets = 1;
        }
        folded += octets.mid(i, end - i);
        lineOctets += int(end - i);
        i = end;
    }
    return folded + "\r\n";
}

// No time of day and no translated name goes in, so a session moved to another hour keeps its UID.
// Empty parts are left out; round 2 in 2015 starts with "2015-r2-".
QString calendarEventUid(const RaceWeekend &weekend, Session session)
{
    QStringList parts{QString::number(seasonYear(weekend))};
    const QString round = safeWord(weekend.gpno, QLatin1Char('-'));
    if (!round.isEmpty())
        parts << QLatin1Char('r') + round;
    const QString circuit = safeWord(weekend.shortname, QLatin1Char('-')).toLower();
    if (!circuit.isEmpty())
        parts << circuit;
    parts << QLatin1String(kindOf(session).code);
    return parts.join(QLatin1Char('-')) + QLatin1Char('@') + appDomain();
}

WeekendCalendar weekendCalendar(const RaceWeekend &weekend, const QDateTime &stamp, const QString &zoneId,
                                const TranslateText &tr)
{
    WeekendCalendar calendar;
    const std::optional<int> offset = offsetMinutes(weekend);
    if (!offset)
        return calendar;
    for (const SessionKind &kind : kSessions) {
        const QDateTime start = sessionStartUtc(weekend, kind.session, *offset);
        // A session without a readable day or time is skipped alone; the others still make a
        // calendar.
        if (!start.isValid())
            continue;
        const QString name = tr(QLatin1String(kind.name));
        calendar.events.append({kind.session, calendarEventUid(weekend, kind.session),
                                joinNonEmpty({name, weekend.gpname}, QStringLiteral(" - ")), start,
                                sessionEndUtc(weekend, kind, start)});
    }
    if (calendar.events.isEmpty())
        return calendar;

    // last() needs the emptiness check above. It is the race whenever the race has a day and a
    // time, otherwise the last session that does.
    const QString zone = matchingZone(zoneId, calendar.events.last().startUtc, *offset);
    const int year = seasonYear(weekend);
    calendar.fileName = fileNameOf(weekend, year);
    calendar.title = joinNonEmpty({weekend.gpname, year > 0 ? QString::number(year) : QString()}, QStringLiteral(" "));
    QByteArray &out = calendar.content;
    const auto line = [&out](const QString &text) { out += foldCalendarLine(text); };
    line(QStringLiteral("BEGIN:VCALENDAR"));
    line(QStringLiteral("VERSION:2.0"));
    line(QStringLiteral("PRODID:-//Brisquel//Race weekend %1//EN").arg(QStringLiteral(BRISQUEL_VERSION)));
    line(QStringLiteral("CALSCALE:GREGORIAN"));
    line(QStringLiteral("METHOD:PUBLISH"));
    line(QStringLiteral("X-WR-CALNAME:") + escapeCalendarText(calendar.title));
    if (!zone.isEmpty())
        line(QStringLiteral("X-WR-TIMEZONE:") + zone);
    const QString location = escapeCalendarText(locationText(weekend));
    const QString geo = geoLine(weekend);
    const QString zoneNote = offsetText(*offset) + (zone.isEmpty() ? QString() : QStringLiteral(", ") + zone);
    // as_const keeps the loop from detaching the shared list.
    for (const CalendarEvent &event : std::as_const(calendar.events)) {
        // Adds the offset back to get the track's clock again: 19:00 UTC with -300 is 14:00.
        const QTime trackTime = event.startUtc.addSecs(60 * qint64(*offset)).time();
        line(QStringLiteral("BEGIN:VEVENT"));
        line(QStringLiteral("UID:") + event.uid);
        line(QStringLiteral("DTSTAMP:") + utcStamp(stamp));
        line(QStringLiteral("DTSTART:") + utcStamp(event.startUtc));
        if (event.endUtc.isValid())
            line(QStringLiteral("DTEND:") + utcStamp(event.endUtc));
        line(QStringLiteral("SUMMARY:") + escapeCalendarText(event.summary));
        if (!location.isEmpty())
            line(QStringLiteral("LOCATION:") + location);
        if (!geo.isEmpty())
            line(geo);
        // The sentence is translated before the values go in, so a translation has to keep both
        // placeholders.
        line(QStringLiteral("DESCRIPTION:")
             + escapeCalendarText(tr(QStringLiteral("Track time %1 (UTC%2)"))
                                      .arg(trackTime.toString(QStringLiteral("HH:mm")), zoneNote)));
        // The event does not mark the user as busy.
        line(QStringLiteral("TRANSP:TRANSPARENT"));
        line(QStringLiteral("END:VEVENT"));
    }
    line(QStringLiteral("END:VCALENDAR"));
    return calendar;
}

} // namespace brisquel
