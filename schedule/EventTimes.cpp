#include "schedule/EventTimes.h"

#include <QRegularExpression>

#include <optional>

namespace brisquel {

namespace {

/// Reads `count` characters from `pos` as a decimal integer; nullopt when they are not one.
std::optional<int> field(const QString &digits, int pos, int count)
{
    if (digits.size() < pos + count)
        return std::nullopt;
    bool ok = false;
    const int value = digits.mid(pos, count).toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

/// "GMT+HHMM" / "GMT-HHMM" as seconds east of UTC; nullopt for any other text.
std::optional<int> offsetSeconds(const QString &designator)
{
    static const QRegularExpression form(QStringLiteral("^GMT([+-])(\\d{2})(\\d{2})$"));
    const QRegularExpressionMatch m = form.match(designator);
    if (!m.hasMatch())
        return std::nullopt;
    const int seconds = (m.captured(2).toInt() * 60 + m.captured(3).toInt()) * 60;
    return m.captured(1) == QLatin1String("-") ? -seconds : seconds;
}

/// The device-zone moment whose wall clock shows `date` and `time`. Fields that fall into the
/// hour skipped when clocks go forward name no instant; they are moved on by the skipped time, as
/// the clocks themselves do, instead of being lost.
QDateTime deviceWallClock(const QDate &date, const QTime &time)
{
    const QDateTime moment(date, time, Qt::LocalTime);
    if (moment.isValid())
        return moment;
    const int offsetBeforeGap = QDateTime(date.addDays(-1), time, Qt::LocalTime).offsetFromUtc();
    return QDateTime(date, time, Qt::UTC).addSecs(-offsetBeforeGap).toLocalTime();
}

} // namespace

DisplayZone displayZoneFromSetting(const QString &storedTimeZone)
{
    // Only an explicit "m" moves times into the device's zone; anything else is track time.
    return storedTimeZone == QLatin1String("m") ? DisplayZone::Device : DisplayZone::Track;
}

QDateTime parseWallClock(const QString &text)
{
    QString digits;
    digits.reserve(14);
    for (const QChar c : text) {
        if (c != u'-' && c != u':' && c != u'T' && c != u'Z')
            digits += c;
    }
    const auto year = field(digits, 0, 4), month = field(digits, 4, 2), day = field(digits, 6, 2);
    const auto hours = field(digits, 8, 2), minutes = field(digits, 10, 2), seconds = field(digits, 12, 2);
    if (!year || !month || !day || !hours || !minutes || !seconds)
        return {};
    const QDate date(*year, *month, *day);
    const QTime time(*hours, *minutes, *seconds);
    if (!date.isValid() || !time.isValid())
        return {};
    return deviceWallClock(date, time);
}

QDateTime parseSeasonMoment(const QString &text)
{
    const QStringList parts = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (parts.isEmpty() || parts.size() > 3)
        return {};
    const QDate date = QDate::fromString(parts[0], QStringLiteral("yyyy-MM-dd"));
    if (!date.isValid())
        return {};
    if (parts.size() == 1)
        return deviceWallClock(date, QTime(0, 0));
    const QTime time = QTime::fromString(parts[1], QStringLiteral("HH:mm"));
    if (!time.isValid())
        return {};
    if (parts.size() == 2)
        return deviceWallClock(date, time);
    const std::optional<int> offset = offsetSeconds(parts[2]);
    if (!offset)
        return {};
    return QDateTime(date, time, Qt::OffsetFromUTC, *offset).toLocalTime();
}

QDateTime toDisplayTime(const QDateTime &trackWallClock, int trackOffsetMinutes, DisplayZone zone)
{
    if (!trackWallClock.isValid())
        return {};
    const QDateTime local = trackWallClock.toLocalTime();
    if (zone == DisplayZone::Track)
        return local;
    // The device offset is the one in force at this very moment, so a weekend across a
    // daylight-saving change converts each session with its own offset.
    const int deviceOffsetMinutes = local.offsetFromUtc() / 60;
    return local.addSecs(-qint64(trackOffsetMinutes - deviceOffsetMinutes) * 60);
}

QString normalTime(const QDateTime &moment)
{
    return moment.toLocalTime().toString(QStringLiteral("HH:mm"));
}

QString dayLabel(const QDateTime &moment, const QStringList &dayNames,
                 const QStringList &monthNamesFull)
{
    const QDate date = moment.toLocalTime().date();
    if (!date.isValid())
        return {};
    const int weekday = date.dayOfWeek() % 7; // Qt counts Monday 1 .. Sunday 7
    return dayNames.value(weekday) + QLatin1Char(' ') + QString::number(date.day())
            + QLatin1Char(' ') + monthNamesFull.value(date.month() - 1);
}

} // namespace brisquel
