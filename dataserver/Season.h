#pragma once

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>
#include <optional>

namespace dataserver {

// What the forecast generator needs to know of a weekend's place.
struct SeasonPlace {
    QString yrnourl;          // "place/Country/Region/Place/"
    double latitudeDeg = 0;
    double longitudeDeg = 0;
    int offsetMinutes = 0;    // east of UTC
};

QList<SeasonPlace> seasonPlaces(const QByteArray &seasonXml);

// What the results tables and the season shift need to know of a weekend.
struct SeasonWeekend {
    QString shortname;
    QString gpname;
    SeasonPlace place;
    QDate firstDay;           // the earliest and the latest date of gpDate, session1-3, altdate
    QDate lastDay;
    QDate raceDay;            // session3 start
    QTime raceTime;           // schedule rac, track wall clock (14:00 without one)
    QDateTime raceStartUtc;   // raceDay at schedule rac, track wall clock moved to UTC
    int laps = 0;
    double lapKm = 0;
    QString recordTime;       // gpinfo laprecord, recorddriver, recorddate; may be empty
    QString recordRider;
    QString recordYear;
};

QList<SeasonWeekend> seasonWeekends(const QByteArray &seasonXml);

// The race day (session3 start) of every weekend, in document order.
QList<QDate> raceDays(const QByteArray &seasonXml);

// Moves every date attribute of the weekends (gpDate start/end, session1-3 start,
// altdate fp1) by days; every other byte stays as it is.
QByteArray shiftSeasonDates(const QByteArray &seasonXml, int days);

// The season shift of "auto", a whole number of weeks in days. A season never spans two
// calendar years: among the shifts that keep every weekend's days in one year, the smallest in
// size that puts some race day 2 to 8 days after today; where none does (around the turn of
// the year), the smallest that makes the first weekend begin after today. Nothing when there
// are no weekends.
std::optional<int> autoShiftDays(const QList<SeasonWeekend> &weekends, QDate today);

// Replaces every "{base}" by the server's own address, e.g. "http://127.0.0.1:8080/".
QByteArray fillBase(const QByteArray &seasonXml, const QByteArray &base);

} // namespace dataserver
