/*
 * Reads the season XML into weekends and moves its dates by whole days. One parser fills the
 * weekends, and the list of places is filtered from its result. A suitable shift is chosen from
 * the parsed weekends, while the shift itself is applied to the XML text, so everything but the
 * dates stays as written. Parser and text shift share the same lists of dated elements and
 * attributes and thus agree on which dates belong to a weekend.
 */
#include "Season.h"

#include <QRegularExpression>
#include <QXmlStreamReader>
#include <algorithm>
#include <cstdlib>
#include <iterator>

namespace dataserver {

// The elements whose dates belong to the weekend, and the attributes that hold them: they move
// with the season shift.
static const QStringList &datedElements()
{
    // These names are also joined into a regular expression, so they must hold no special
    // characters.
    static const QStringList names{QStringLiteral("gpDate"), QStringLiteral("session1"), QStringLiteral("session2"),
                                   QStringLiteral("session3"), QStringLiteral("altdate")};
    return names;
}

static const QStringList &dateAttributes()
{
    static const QStringList names{QStringLiteral("start"), QStringLiteral("end"), QStringLiteral("fp1")};
    return names;
}

QList<SeasonPlace> seasonPlaces(const QByteArray &seasonXml)
{
    QList<SeasonPlace> places;
    for (const SeasonWeekend &weekend : seasonWeekends(seasonXml)) {
        // A weekend without a yrnourl gives no place, so the result can be shorter than the list
        // of weekends and its indexes need not match.
        if (!weekend.place.yrnourl.isEmpty())
            places.append(weekend.place);
    }
    return places;
}

// Fills one weekend object from the elements between the start and end of a grandprix and appends
// it at the end tag. Broken XML ends the loop, and the weekends completed until then are returned.
QList<SeasonWeekend> seasonWeekends(const QByteArray &seasonXml)
{
    QList<SeasonWeekend> weekends;
    QXmlStreamReader xml(seasonXml);
    SeasonWeekend weekend;
    const auto attribute = [&xml](const char *name) {
        return xml.attributes().value(QLatin1String(name)).toString();
    };
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::EndElement && xml.name() == QLatin1String("grandprix")) {
            // The race time is local to the circuit. It is labelled UTC only for the arithmetic,
            // then the offset is taken off: 14:00 at 120 minutes gives 12:00 UTC.
            const QDateTime wallClock(weekend.raceDay, weekend.raceTime, Qt::UTC);
            weekend.raceStartUtc = wallClock.addSecs(-60 * qint64(weekend.place.offsetMinutes));
            weekends.append(weekend);
            continue;
        }
        if (token != QXmlStreamReader::StartElement)
            continue;
        if (datedElements().contains(xml.name())) {
            for (const QString &name : dateAttributes()) {
                // The first ten characters are the date, whether or not a time follows.
                const QDate day = QDate::fromString(xml.attributes().value(name).left(10).toString(), Qt::ISODate);
                if (!day.isValid())
                    continue;
                // An invalid date sorts before any valid one, so the minimum needs this test,
                // while the maximum below works without it.
                weekend.firstDay = weekend.firstDay.isValid() ? std::min(weekend.firstDay, day) : day;
                weekend.lastDay = std::max(weekend.lastDay, day);
            }
        }
        if (xml.name() == QLatin1String("grandprix")) {
            // Starts afresh, so values absent from this weekend are not inherited from the one
            // before.
            weekend = SeasonWeekend();
            weekend.shortname = attribute("shortname");
            weekend.gpname = attribute("gpname");
            weekend.place.latitudeDeg = attribute("lat").toDouble();
            weekend.place.longitudeDeg = attribute("lon").toDouble();
            // Stands unless the schedule gives a valid time.
            weekend.raceTime = QTime(14, 0);
        } else if (xml.name() == QLatin1String("gpDate")) {
            weekend.place.offsetMinutes = attribute("offsetminutes").toInt();
        } else if (xml.name() == QLatin1String("weather")) {
            weekend.place.yrnourl = attribute("yrnourl");
        } else if (xml.name() == QLatin1String("session3")) {
            weekend.raceDay = QDate::fromString(attribute("start"), Qt::ISODate);
        } else if (xml.name() == QLatin1String("schedule")) {
            const QTime rac = QTime::fromString(attribute("rac"), QStringLiteral("HH:mm"));
            if (rac.isValid())
                weekend.raceTime = rac;
        } else if (xml.name() == QLatin1String("gpinfo")) {
            weekend.laps = attribute("laps").toInt();
            weekend.lapKm = attribute("lapdistance").toDouble();
            weekend.recordTime = attribute("laprecord");
            weekend.recordRider = attribute("recorddriver");
            weekend.recordYear = attribute("recorddate");
        }
    }
    return weekends;
}

// Gives the days in file order and leaves out unreadable ones, so positions need not match those
// of the weekends.
QList<QDate> raceDays(const QByteArray &seasonXml)
{
    QList<QDate> days;
    QXmlStreamReader xml(seasonXml);
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("session3")) {
            const QDate day = QDate::fromString(xml.attributes().value(QLatin1String("start")).toString(),
                                                Qt::ISODate);
            if (day.isValid())
                days.append(day);
        }
    }
    return days;
}

static QString shiftDatesInTag(const QString &tag, int days)
{
    // The second group covers just the date. With 7 days, start="2024-05-10T09:00" becomes
    // start="2024-05-17T09:00", the time untouched.
    static const QRegularExpression dateAttribute(
        QStringLiteral(R"(\b(%1)="(\d{4}-\d{2}-\d{2}))").arg(dateAttributes().join(QLatin1Char('|'))));
    QString shifted;
    qsizetype copied = 0;
    auto it = dateAttribute.globalMatch(tag);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        const QDate date = QDate::fromString(match.captured(2), Qt::ISODate);
        // A date that does not exist, such as 2024-02-30, is skipped here and copied unchanged
        // with the text that follows.
        if (!date.isValid())
            continue;
        shifted += QStringView(tag).mid(copied, match.capturedStart(2) - copied);
        shifted += date.addDays(days).toString(Qt::ISODate);
        copied = match.capturedEnd(2);
    }
    shifted += QStringView(tag).mid(copied);
    return shifted;
}

QByteArray shiftSeasonDates(const QByteArray &seasonXml, int days)
{
    if (days == 0)
        return seasonXml;
    // The word boundary keeps "session1" from matching "session10". Other elements are copied as
    // they are, even if they have attributes of the same name.
    static const QRegularExpression datedTag(
        QStringLiteral(R"(<(%1)\b[^>]*>)").arg(datedElements().join(QLatin1Char('|'))));
    const QString text = QString::fromUtf8(seasonXml);
    QString out;
    qsizetype copied = 0;
    auto it = datedTag.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        out += QStringView(text).mid(copied, match.capturedStart() - copied);
        out += shiftDatesInTag(match.captured(), days);
        copied = match.capturedEnd();
    }
    out += QStringView(text).mid(copied);
    return out.toUtf8();
}

namespace {

// Needs a non-empty list, as the first weekend sets the year. Both ends are tested, so a weekend
// running over New Year fails.
bool inOneYear(const QList<SeasonWeekend> &weekends, int shift)
{
    const int year = weekends.first().firstDay.addDays(shift).year();
    return std::all_of(weekends.cbegin(), weekends.cend(), [&](const SeasonWeekend &weekend) {
        return weekend.firstDay.addDays(shift).year() == year && weekend.lastDay.addDays(shift).year() == year;
    });
}

// The one shift in whole weeks that lands a day 2..8 days after today.
int shiftLandingAhead(QDate day, QDate today)
{
    constexpr int earliestDaysAhead = 2;
    const qint64 ahead = today.daysTo(day) - earliestDaysAhead;
    // Rounds down for negative values too. A day 20 days ahead gives 18, 2 weeks and a shift of
    // -14, landing 6 days ahead; one 10 days past gives -12, -2 weeks and a shift of 14, landing 4
    // days ahead.
    const qint64 weeks = ahead >= 0 ? ahead / 7 : -((-ahead + 6) / 7);
    return int(-weeks * 7);
}

} // namespace

std::optional<int> autoShiftDays(const QList<SeasonWeekend> &weekends, QDate today)
{
    // Weekends without a race day or first day would spoil the year test and are left out.
    QList<SeasonWeekend> dated;
    std::copy_if(weekends.cbegin(), weekends.cend(), std::back_inserter(dated),
                 [](const SeasonWeekend &weekend) { return weekend.raceDay.isValid() && weekend.firstDay.isValid(); });
    if (dated.isEmpty())
        return std::nullopt;
    std::optional<int> best;
    for (const SeasonWeekend &weekend : dated) {
        const int shift = shiftLandingAhead(weekend.raceDay, today);
        // Each weekend is tried as the next race. Among the shifts that keep the season within one
        // calendar year the smallest move wins, and on a tie the earlier in the list.
        if (inOneYear(dated, shift) && (!best || std::abs(shift) < std::abs(*best)))
            best = shift;
    }
    if (best)
        return best;
    // The first weekend of the season becomes the next one: its first day after today.
    const SeasonWeekend &first = *std::min_element(dated.cbegin(), dated.cend(), [](const auto &a, const auto &b) {
        return a.firstDay < b.firstDay;
    });
    // Counted from yesterday the landing is 1 to 7 days after today; a week less makes it the last
    // candidate not after today, so the search starts just below the first usable one.
    const int start = shiftLandingAhead(first.firstDay, today.addDays(-1)) - 7;
    // Sixty weekly steps span more than a year, so the season is tried at each time of year until
    // it fits.
    for (int shift = start; shift < start + 7 * 60; shift += 7) {
        if (first.firstDay.addDays(shift) > today && inOneYear(dated, shift))
            return shift;
    }
    // A season longer than a year cannot fit one: a race ahead at least.
    return shiftLandingAhead(first.raceDay, today);
}

QByteArray fillBase(const QByteArray &seasonXml, const QByteArray &base)
{
    // Works on a copy, since replace changes the array it is called on. Each occurrence of the
    // mark is filled in.
    QByteArray out = seasonXml;
    return out.replace("{base}", base);
}

} // namespace dataserver
