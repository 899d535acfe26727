#pragma once

#include <QDateTime>
#include <QDomDocument>
#include <QDomElement>
#include <QList>
#include <QString>

namespace brisquel {

/// The sessions of a race weekend whose times the schedule gives.
enum class Session { FP1, FP2, FP3, FP4, Q1, Q2, WUP, RAC };

/// One `grandprix` element of the season file, every attribute as the file writes it.
/// A missing attribute or element reads as the empty text.
struct RaceWeekend {
    QDomElement element; ///< the element itself; null for a weekend that does not exist

    QString city, circuit, gpname;
    QString shortname;      ///< circuit key, may contain blanks
    QString image;          ///< track drawing file name, may contain blanks
    QString ccode;          ///< country code, may be empty
    QString lat, lon;       ///< decimal degrees

    QString dateStart;      ///< gpDate start, "YYYY-MM-DD"
    QString dateEnd;        ///< gpDate end, "YYYY-MM-DD HH:MM" track wall clock
    QString dateOffset;     ///< gpDate offset, "GMT-0500"
    QString dateOffsetMinutes; ///< gpDate offsetminutes, minutes east of UTC

    QString session1Start, session2Start, session3Start;    ///< "YYYY-MM-DD"
    QString session1Length, session2Length, session3Length; ///< hours, decimal

    QString fp1, fp2, fp3, fp4, q1, q2, q, wup, rac; ///< schedule times of day, "HH:MM"
    QString altdateFp1;     ///< altdate fp1: a date, or empty when first practice is on day one

    QString gpno, lapdistance, laps, distance; ///< lapdistance and distance in km
    QString laprecord, recorddriver, recorddate, recordteam;
    QString woeid;          ///< yahooid woeid
    QString yrnourl;        ///< weather yrnourl, a path ending in "/"

    static RaceWeekend fromElement(const QDomElement &grandprix);
    bool isNull() const { return element.isNull(); }

    /// The day a session is on: altdate fp1 for first practice when set, else its day's start.
    QString sessionDayText(Session s) const;
    /// The session's `schedule` time of day.
    QString sessionTimeText(Session s) const;
    /// Day, blank, time read in the device's zone: the track's wall clock of the session.
    QDateTime sessionWallClock(Session s) const;
    /// Day, blank, time, blank, offset: the absolute moment of the session.
    QDateTime sessionMoment(Session s) const;

    /// gpDate offsetminutes, minutes east of UTC; 0 when empty.
    int offsetMinutes() const;
    bool hasAltFirstPractice() const;
    /// `image` with every blank replaced by "-".
    QString trackImageName() const;
    /// `shortname` without its blanks.
    QString hashtag() const;
    /// Flag image path below the data server's base, "img/flags/<ccode>.png".
    QString flagPath() const;
};

/// Most weekends read from a season file; a season has about 20.
constexpr int kMaxRaceWeekends = 100;

/// The parsed season file: application settings and the race weekends in document order.
class RaceData {
public:
    RaceData() = default;

    /// Parses a season file. Invalid, with a message, when the text is not XML, has no
    /// `raceinfo` element or no weekend whose end date reads. Weekends past kMaxRaceWeekends are
    /// cut, with a log line.
    static RaceData parse(const QString &text);

    bool isValid() const { return m_valid; }
    QString errorMessage() const { return m_error; }
    const QDomDocument &document() const { return m_document; }

    /// Text of the `appinfo` child `name`; empty when absent.
    QString appinfo(const QString &name) const;
    /// The share text, `appinfo` twittermessages@rain.
    QString twitterRainText() const;

    int weekendCount() const { return m_weekends.size(); }
    /// The weekend at race index `index`; a null weekend when out of range.
    RaceWeekend weekend(int index) const;

private:
    bool m_valid = false;
    QString m_error;
    QDomDocument m_document;
    QDomElement m_appinfo;
    QList<QDomElement> m_weekends;
};

} // namespace brisquel
