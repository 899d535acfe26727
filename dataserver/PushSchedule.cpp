/*
 * Turns the season's XML into a list of messages ordered by time and sends each to the devices
 * that want it once the clock passes its moment. seasonPushPlan works out the session starts in
 * UTC and derives from them the weekend reminder, the session reminders and the result messages.
 * PushScheduler looks at the plan once a second and sends what lies after m_sentUpTo and no later
 * than now. For each device wantedBy decides and pushFields words the message in its language. The
 * plan given to start must be sorted by time, because sendDue finds its place by binary search.
 */
#include "PushSchedule.h"

#include "PushService.h"
#include "ServerClock.h"

#include <QHash>
#include <QTimer>
#include <QXmlStreamReader>
#include <algorithm>

namespace dataserver {

namespace {

// The two leads are also written out in the texts of textsFor ("3 days", "15 minutes"), so
// changing one means changing the texts in all six languages.
constexpr int weekendLeadDays = 3;
constexpr int sessionLeadMinutes = 15;
constexpr int resultsLagMinutes = 10;
constexpr int lookIntervalMs = 1000;

// Where a session's day and length come from: day element (fp1 may move to altdate), and which
// day's length it shares.
struct SessionSource {
    const char *name;
    const char *dayElement;
    const char *lengthElement;
    // Also true for the warm-up, so ignoreFP silences it along with the free practices.
    bool practice;
};
// Day and length can come from different elements: fp3 is held on the day of session2 but lasts as
// long as session1 says, and the warm-up takes its day from session3 and its length from session1.
constexpr SessionSource sessionSources[] = {
    {"fp1", "session1", "session1", true}, {"fp2", "session1", "session1", true},
    {"fp3", "session2", "session1", true}, {"fp4", "session2", "session1", true},
    {"q1", "session2", "session2", false}, {"q2", "session2", "session2", false},
    {"wup", "session3", "session1", true}, {"rac", "session3", "session3", false},
};

// The attributes of one grandprix element's children, by element name.
using WeekendAttributes = QHash<QString, QXmlStreamAttributes>;

// Reads the file flat: a grandprix tag opens a new weekend, and each start tag from there to the
// next grandprix is filed under its name, whatever its depth. The grandprix tag is filed too,
// which is where gpname and ccode come from. Tags before the first grandprix are dropped, and a
// repeated name keeps its last attributes. Malformed XML ends the loop with what was read so far.
QList<WeekendAttributes> readWeekends(const QByteArray &seasonXml)
{
    QList<WeekendAttributes> weekends;
    QXmlStreamReader xml(seasonXml);
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == QLatin1String("grandprix"))
            weekends.append(WeekendAttributes());
        if (!weekends.isEmpty())
            weekends.last().insert(xml.name().toString(), xml.attributes());
    }
    return weekends;
}

// A missing element and a missing attribute both give an empty string.
QString attribute(const WeekendAttributes &weekend, const char *element, const char *name)
{
    return weekend.value(QLatin1String(element)).value(QLatin1String(name)).toString();
}

// The session's start as an absolute moment: the track's wall clock less its offset.
QDateTime sessionStart(const WeekendAttributes &weekend, const SessionSource &source)
{
    QString day = attribute(weekend, source.dayElement, "start");
    const QString altDay = attribute(weekend, "altdate", "fp1");
    if (qstrcmp(source.name, "fp1") == 0 && !altDay.isEmpty())
        day = altDay;
    const QDate date = QDate::fromString(day, Qt::ISODate);
    const QTime time = QTime::fromString(attribute(weekend, "schedule", source.name), QStringLiteral("HH:mm"));
    // The invalid result makes seasonPushPlan leave this session out, for example when the weekend
    // has no time for it or the time is not in the form HH:mm.
    if (!date.isValid() || !time.isValid())
        return {};
    const int offsetMinutes = attribute(weekend, "gpDate", "offsetminutes").toInt();
    // The track's time is first taken as if it were UTC and then shifted: 14:00 at offset 120
    // becomes 12:00 UTC, and at offset -300 it becomes 19:00 UTC. A missing offset counts as 0.
    return QDateTime(date, time, Qt::UTC).addSecs(-60 * offsetMinutes);
}

// The table in textsFor fills these by position, so members and rows must change together. The
// texts are UTF-8, and "%1" in session and results takes the session's name.
struct LanguageTexts {
    const char *weekend, *session, *results;
    const char *practice, *qualifying, *warmUp, *race;
};

const LanguageTexts &textsFor(const QString &language)
{
    static const QHash<QString, LanguageTexts> texts = {
        {QStringLiteral("en"), {"The race weekend starts in 3 days. Check the forecast!", "%1 starts in 15 minutes",
                                "Results of %1 are in", "Free practice", "Qualifying", "Warm-up", "Race"}},
        {QStringLiteral("de"), {"Das Rennwochenende beginnt in 3 Tagen. Schau dir die Vorhersage an!",
                                "%1 beginnt in 15 Minuten", "Die Ergebnisse von %1 sind da", "Freies Training",
                                "Qualifying", "Warm-up", "Rennen"}},
        {QStringLiteral("es"), {"El fin de semana de carreras empieza en 3 días. ¡Consulta la previsión!",
                                "%1 empieza en 15 minutos", "Ya están los resultados de %1", "Entrenamientos libres",
                                "Clasificación", "Warm-up", "Carrera"}},
        {QStringLiteral("fr"), {"Le week-end de course commence dans 3 jours. Consultez la météo !",
                                "%1 commence dans 15 minutes", "Les résultats de %1 sont disponibles",
                                "Essais libres", "Qualifications", "Warm-up", "Course"}},
        {QStringLiteral("it"), {"Il weekend di gara inizia tra 3 giorni. Guarda le previsioni!",
                                "%1 inizia tra 15 minuti", "I risultati di %1 sono disponibili", "Prove libere",
                                "Qualifiche", "Warm-up", "Gara"}},
        {QStringLiteral("nl"), {"Het raceweekend begint over 3 dagen. Bekijk de voorspelling!",
                                "%1 begint over 15 minuten", "De uitslag van %1 is binnen", "Vrije training",
                                "Kwalificatie", "Warm-up", "Race"}},
    };
    const auto found = texts.constFind(language);
    // An unknown language falls back to English. The table is static, so the returned reference
    // stays valid.
    return found != texts.constEnd() ? *found : *texts.constFind(QStringLiteral("en"));
}

// The number is the last character: "fp3" gives "Free practice 3" and "q1" gives "Qualifying 1".
// What is neither of these nor "wup" is named as the race; that includes a weekend reminder, whose
// message does not use the name.
QString sessionName(const QString &session, const LanguageTexts &texts)
{
    const QString number = session.right(1);
    if (session.startsWith(QLatin1String("fp")))
        return QString::fromUtf8(texts.practice) + QLatin1Char(' ') + number;
    if (session.startsWith(QLatin1Char('q')))
        return QString::fromUtf8(texts.qualifying) + QLatin1Char(' ') + number;
    return QString::fromUtf8(session == QLatin1String("wup") ? texts.warmUp : texts.race);
}

} // namespace

QList<PlannedPush> seasonPushPlan(const QByteArray &seasonXml)
{
    QList<PlannedPush> plan;
    const QList<WeekendAttributes> weekends = readWeekends(seasonXml);
    for (int index = 0; index < weekends.size(); ++index) {
        const WeekendAttributes &weekend = weekends[index];
        PlannedPush base;
        base.weekend = index;
        base.gpname = attribute(weekend, "grandprix", "gpname");
        base.ccode = attribute(weekend, "grandprix", "ccode");
        QDateTime firstSession;
        for (const SessionSource &source : sessionSources) {
            const QDateTime start = sessionStart(weekend, source);
            if (!start.isValid())
                continue;
            // The earliest start is found by comparing, not taken from the table's first row,
            // since altdate can move fp1 and any session may be left out.
            if (!firstSession.isValid() || start < firstSession)
                firstSession = start;
            PlannedPush push = base;
            push.session = QLatin1String(source.name);
            push.practice = source.practice;
            push.kind = PlannedPush::Kind::Session;
            push.at = start.addSecs(-60 * sessionLeadMinutes);
            plan.append(push);
            // The length is in hours and may be a fraction. A session at 12:00 with length 0.75
            // ends after 2700 seconds, and 600 more put its results at 12:55. A missing length
            // counts as 0. push can be reused because append stored a copy.
            const double lengthHours = attribute(weekend, source.lengthElement, "length").toDouble();
            push.kind = PlannedPush::Kind::Results;
            push.at = start.addSecs(qint64(lengthHours * 3600) + 60 * resultsLagMinutes);
            plan.append(push);
        }
        if (firstSession.isValid()) {
            PlannedPush reminder = base;
            // Counts back from the first session, not from midnight: a start at 08:00 UTC on the
            // 20th gives a reminder at 08:00 UTC on the 17th.
            reminder.at = firstSession.addDays(-weekendLeadDays);
            plan.append(reminder);
        }
    }
    // sendDue's binary search needs this order. The stable sort keeps messages due at the same
    // moment in the order they were planned.
    std::stable_sort(plan.begin(), plan.end(), [](const PlannedPush &a, const PlannedPush &b) { return a.at < b.at; });
    return plan;
}

// ignoreFP only narrows the other choices: it silences practice sessions for a device that has
// sessionRemind or resultAlert on, and changes nothing for qualifying, the race or the weekend
// reminder.
bool wantedBy(const PlannedPush &push, const NotifyPreferences &preferences)
{
    switch (push.kind) {
    case PlannedPush::Kind::Weekend:
        return preferences.gpRemind;
    case PlannedPush::Kind::Session:
        return preferences.sessionRemind && !(push.practice && preferences.ignoreFP);
    case PlannedPush::Kind::Results:
        return preferences.resultAlert && !(push.practice && preferences.ignoreFP);
    }
    return false;
}

QStringList pushFields(const PlannedPush &push, const QString &language, const QString &id,
                       const QByteArray &serverBase)
{
    // Type numbers choose the client's icon: 1 calendar, 3 finish flag, 4 start lights.
    const LanguageTexts &texts = textsFor(language);
    const QString session = sessionName(push.session, texts);
    QString message, type, count, info = QStringLiteral("reminder");
    switch (push.kind) {
    case PlannedPush::Kind::Weekend:
        message = QString::fromUtf8(texts.weekend);
        type = QStringLiteral("1");
        count = QString::number(weekendLeadDays);
        break;
    case PlannedPush::Kind::Session:
        message = QString::fromUtf8(texts.session).arg(session);
        type = QStringLiteral("4");
        count = QStringLiteral("0");
        break;
    case PlannedPush::Kind::Results:
        message = QString::fromUtf8(texts.results).arg(session);
        type = QStringLiteral("3");
        count = QStringLiteral("0");
        info = QStringLiteral("results");
        break;
    }
    // Without a country code the field stays empty instead of naming a picture that has no name.
    // serverBase must end in '/', since the path is simply appended.
    const QString picture = push.ccode.isEmpty()
        ? QString()
        : QString::fromUtf8(serverBase) + QStringLiteral("img/flags/%1.png").arg(push.ccode);
    // The fields are told apart by position alone, so their order must stay fixed; the eighth is
    // left empty.
    return {id, count, push.gpname, message, type, info, picture, QString()};
}

PushScheduler::PushScheduler(const NotifyStore &store, PushService &push, const ServerClock &clock, QObject *parent)
    : QObject(parent), m_store(store), m_push(push), m_clock(clock), m_timer(new QTimer(this))
{
    // The timer is only set up here; nothing is sent until start is called.
    m_timer->setInterval(lookIntervalMs);
    connect(m_timer, &QTimer::timeout, this, &PushScheduler::sendDue);
}

void PushScheduler::start(const QList<PlannedPush> &plan, const QByteArray &serverBase)
{
    m_plan = plan;
    m_base = serverBase;
    // Messages due before this moment count as sent, so a server started in mid-season does not
    // send out everything that is past.
    m_sentUpTo = m_clock.now();
    m_timer->start();
}

void PushScheduler::sendDue()
{
    const QDateTime now = m_clock.now();
    // Finds the first message strictly later than m_sentUpTo. If the last look was at 12:00:00 and
    // now is 12:00:01, a message due at 12:00:00 has already gone and is passed over, while one
    // due at 12:00:01 is sent.
    const auto first = std::upper_bound(m_plan.cbegin(), m_plan.cend(), m_sentUpTo,
                                        [](const QDateTime &t, const PlannedPush &p) { return t < p.at; });
    if (first == m_plan.cend() || first->at > now) {
        // m_sentUpTo follows the clock even when it is set back, so messages in the span that is
        // run through again are sent again.
        m_sentUpTo = now;
        return;
    }
    // Read only when something is due, so an idle look leaves the database alone. All messages of
    // this look use this one reading.
    const auto devices = m_store.allPreferences();
    for (auto push = first; push != m_plan.cend() && push->at <= now; ++push) {
        for (const auto &[registration, preferences] : devices) {
            // The counter goes up only for a message that is wanted, so two devices get different
            // ids for the same planned message.
            if (wantedBy(*push, preferences))
                m_push.deliver(registration, pushMessageText(pushFields(*push, preferences.language,
                                                                        QString::number(++m_sent), m_base)));
        }
    }
    // Takes the time read at the top, not a fresh one; otherwise a message falling due while the
    // loop runs would be skipped.
    m_sentUpTo = now;
}

} // namespace dataserver
