/*
 * Reads the season file's XML into weekends. RaceData::parse goes through the document once and
 * keeps handles to the grandprix elements in file order; weekend() turns one handle into a
 * RaceWeekend of plain texts on every call, with no cache in between. Days, times and offsets stay
 * text until a session method joins them and hands them to parseSeasonMoment, so an unreadable
 * value shows up there and not while loading.
 */
#include "schedule/RaceData.h"

#include "platform/XmlReading.h"
#include "schedule/EventTimes.h"

#include <QtDebug>

namespace brisquel {

namespace {

// A null QDomElement answers attribute() with the empty string, so a missing child needs no check
// here. The price is that callers cannot tell a missing attribute from an empty one.
QString childAttribute(const QDomElement &parent, const QString &child, const QString &attribute)
{
    return parent.firstChildElement(child).attribute(attribute);
}

} // namespace

RaceWeekend RaceWeekend::fromElement(const QDomElement &gp)
{
    RaceWeekend w;
    // A QDomElement is a handle to the shared document node, not a copy of it. isNull() of the
    // weekend rests on this handle alone, so a weekend with every text empty still counts as
    // existing.
    w.element = gp;
    w.city = gp.attribute(QStringLiteral("city"));
    w.circuit = gp.attribute(QStringLiteral("circuit"));
    w.gpname = gp.attribute(QStringLiteral("gpname"));
    w.shortname = gp.attribute(QStringLiteral("shortname"));
    w.image = gp.attribute(QStringLiteral("image"));
    w.ccode = gp.attribute(QStringLiteral("ccode"));
    w.lat = gp.attribute(QStringLiteral("lat"));
    w.lon = gp.attribute(QStringLiteral("lon"));

    const QDomElement date = gp.firstChildElement(QStringLiteral("gpDate"));
    w.dateStart = date.attribute(QStringLiteral("start"));
    w.dateEnd = date.attribute(QStringLiteral("end"));
    w.dateOffset = date.attribute(QStringLiteral("offset"));
    w.dateOffsetMinutes = date.attribute(QStringLiteral("offsetminutes"));

    w.session1Start = childAttribute(gp, QStringLiteral("session1"), QStringLiteral("start"));
    w.session2Start = childAttribute(gp, QStringLiteral("session2"), QStringLiteral("start"));
    w.session3Start = childAttribute(gp, QStringLiteral("session3"), QStringLiteral("start"));
    w.session1Length = childAttribute(gp, QStringLiteral("session1"), QStringLiteral("length"));
    w.session2Length = childAttribute(gp, QStringLiteral("session2"), QStringLiteral("length"));
    w.session3Length = childAttribute(gp, QStringLiteral("session3"), QStringLiteral("length"));

    const QDomElement schedule = gp.firstChildElement(QStringLiteral("schedule"));
    w.fp1 = schedule.attribute(QStringLiteral("fp1"));
    w.fp2 = schedule.attribute(QStringLiteral("fp2"));
    w.fp3 = schedule.attribute(QStringLiteral("fp3"));
    w.fp4 = schedule.attribute(QStringLiteral("fp4"));
    w.q1 = schedule.attribute(QStringLiteral("q1"));
    w.q2 = schedule.attribute(QStringLiteral("q2"));
    w.q = schedule.attribute(QStringLiteral("q"));
    w.wup = schedule.attribute(QStringLiteral("wup"));
    w.rac = schedule.attribute(QStringLiteral("rac"));
    // The same attribute name means two things: fp1 of schedule is a time of day, fp1 of altdate
    // is a date.
    w.altdateFp1 = childAttribute(gp, QStringLiteral("altdate"), QStringLiteral("fp1"));

    const QDomElement info = gp.firstChildElement(QStringLiteral("gpinfo"));
    w.gpno = info.attribute(QStringLiteral("gpno"));
    w.lapdistance = info.attribute(QStringLiteral("lapdistance"));
    w.laps = info.attribute(QStringLiteral("laps"));
    w.distance = info.attribute(QStringLiteral("distance"));
    w.laprecord = info.attribute(QStringLiteral("laprecord"));
    w.recorddriver = info.attribute(QStringLiteral("recorddriver"));
    w.recorddate = info.attribute(QStringLiteral("recorddate"));
    w.recordteam = info.attribute(QStringLiteral("recordteam"));

    w.woeid = childAttribute(gp, QStringLiteral("yahooid"), QStringLiteral("woeid"));
    w.yrnourl = childAttribute(gp, QStringLiteral("weather"), QStringLiteral("yrnourl"));
    return w;
}

// Maps a session to one of the three day dates: FP1 and FP2 to the first, FP3 to Q2 to the second,
// warm-up and race to the third.
QString RaceWeekend::sessionDayText(Session s) const
{
    switch (s) {
    case Session::FP1:
        // Only FP1 moves to the alternative date. With altdate 2015-03-26 and session1 2015-03-27,
        // FP1 is on the 26th and FP2 stays on the 27th.
        return hasAltFirstPractice() ? altdateFp1 : session1Start;
    case Session::FP2:
        return session1Start;
    case Session::FP3:
    case Session::FP4:
    case Session::Q1:
    case Session::Q2:
        return session2Start;
    case Session::WUP:
    case Session::RAC:
        return session3Start;
    }
    // Reached only by a value outside the enum. The switch has no default, so a compiler can warn
    // when a new Session lacks a case.
    return {};
}

QString RaceWeekend::sessionTimeText(Session s) const
{
    switch (s) {
    case Session::FP1: return fp1;
    case Session::FP2: return fp2;
    case Session::FP3: return fp3;
    case Session::FP4: return fp4;
    case Session::Q1: return q1;
    case Session::Q2: return q2;
    case Session::WUP: return wup;
    case Session::RAC: return rac;
    }
    return {};
}

QDateTime RaceWeekend::sessionWallClock(Session s) const
{
    return parseSeasonMoment(sessionDayText(s) + QLatin1Char(' ') + sessionTimeText(s));
}

// The offset makes the text absolute: "2015-04-12 14:00 GMT-0500" is 19:00 UTC, while
// sessionWallClock() passes on just the first two parts.
QDateTime RaceWeekend::sessionMoment(Session s) const
{
    return parseSeasonMoment(sessionDayText(s) + QLatin1Char(' ') + sessionTimeText(s)
                             + QLatin1Char(' ') + dateOffset);
}

// toInt() also gives 0 for text that is not a number, which looks the same as UTC. Code that must
// tell the two apart has to check the conversion, as the calendar export does.
int RaceWeekend::offsetMinutes() const
{
    return dateOffsetMinutes.trimmed().toInt();
}

bool RaceWeekend::hasAltFirstPractice() const
{
    return !altdateFp1.isEmpty();
}

QString RaceWeekend::trackImageName() const
{
    // replace() changes the string in place, so it works on a copy and leaves `image` as the file
    // has it.
    return QString(image).replace(QLatin1Char(' '), QLatin1Char('-'));
}

QString RaceWeekend::hashtag() const
{
    return QString(shortname).remove(QLatin1Char(' '));
}

QString RaceWeekend::flagPath() const
{
    return QStringLiteral("img/flags/") + ccode + QStringLiteral(".png");
}

RaceData RaceData::parse(const QString &text)
{
    RaceData data;
    XmlReadError error;
    if (!readXmlDocument(text, data.m_document, &error)) {
        // The message goes in last, so a percent sign with a digit in it is not taken for a
        // placeholder by a later arg().
        data.m_error = QStringLiteral("race data is not XML (line %1, column %2): %3")
                               .arg(error.line).arg(error.column).arg(error.message);
        return data;
    }
    const QDomElement root = data.m_document.documentElement();
    const QDomElement raceinfo = root.firstChildElement(QStringLiteral("raceinfo"));
    if (raceinfo.isNull()) {
        data.m_error = QStringLiteral("race data has no raceinfo element");
        return data;
    }
    // Unlike raceinfo, appinfo may be absent: the element is then null and the settings read as
    // empty texts.
    data.m_appinfo = root.firstChildElement(QStringLiteral("appinfo"));
    bool anyDatedWeekend = false;
    int cut = 0;
    for (QDomElement gp = raceinfo.firstChildElement(QStringLiteral("grandprix")); !gp.isNull();
         gp = gp.nextSiblingElement(QStringLiteral("grandprix"))) {
        // The loop runs on past the limit just to count what is cut: 103 elements leave 100
        // weekends and a count of 3.
        if (data.m_weekends.size() == kMaxRaceWeekends) {
            ++cut;
            continue;
        }
        // A weekend without a readable end date is kept too, so an index stays the position among
        // the file's grandprix elements.
        data.m_weekends.append(gp);
        anyDatedWeekend = anyDatedWeekend || parseSeasonMoment(RaceWeekend::fromElement(gp).dateEnd).isValid();
    }
    // Without one weekend whose end reads there is no next race to show.
    if (!anyDatedWeekend) {
        // An invalid result must not offer weekends, so weekendCount() goes back to 0.
        data.m_weekends.clear();
        data.m_error = QStringLiteral("race data has no weekend with a readable end date");
        return data;
    }
    if (cut > 0)
        qInfo().noquote() << "race data:" << cut << "weekends past the first" << kMaxRaceWeekends << "cut";
    // Set last, so that each early return above leaves the data invalid with its message.
    data.m_valid = true;
    return data;
}

QString RaceData::appinfo(const QString &name) const
{
    return m_appinfo.firstChildElement(name).text();
}

QString RaceData::twitterRainText() const
{
    return m_appinfo.firstChildElement(QStringLiteral("twittermessages")).attribute(QStringLiteral("rain"));
}

RaceWeekend RaceData::weekend(int index) const
{
    // The -1 that findNextRace gives for an empty file ends here too and yields a null weekend
    // with empty texts.
    if (index < 0 || index >= m_weekends.size())
        return {};
    return RaceWeekend::fromElement(m_weekends[index]);
}

} // namespace brisquel
