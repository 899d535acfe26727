/*
 * Builds requests to the results service and reads its JSON answers. The functions in
 * RaceHistoryData and TrackInfoData fill a DatasetRequest with an id, columns, a table and an
 * optional condition; datasetUrl() makes a URL of it, and readRows() or readValues() turns the
 * downloaded body into text. Conditions are put together as SQL text, so track, season and session
 * strings pass through conditionLiteral() before they go between quotes. The class code selects
 * the table: MGP gives `MGP_sessionResults`.
 */
#include "results/ResultsClient.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>

#include <algorithm>

namespace brisquel {

namespace {

QString table(const QString &name)
{
    return QLatin1Char('`') + name + QLatin1Char('`');
}

QString sessionTable(const QString &classCode)
{
    return table(classCode + QStringLiteral("_sessionResults"));
}

/// `circuit like '%key%'` with the key made a literal.
QString circuitLike(const QString &track)
{
    // Matches the key anywhere in the circuit's name, so a short key can find a longer full name.
    return QStringLiteral("circuit like '%") + conditionLiteral(track) + QStringLiteral("%'");
}

QString text(const QJsonValue &value)
{
    if (value.isString())
        return value.toString();
    // Uses the fewest digits that read back as the same number: 7.0 becomes "7" and 0.1 stays
    // "0.1".
    if (value.isDouble())
        return QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
    return {};
}

const QString kClassificationColumns = QStringLiteral("gpname,rider,pos,bike,timegap,dnf");
const QString kTopThreeColumns = QStringLiteral("`timeGap`, `rider`");

} // namespace

// Doubles backslashes and single quotes, so a'b\c becomes a''b\\c. The caller adds the surrounding
// quotes.
QString conditionLiteral(const QString &value)
{
    QString out = value;
    out.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    out.replace(QLatin1Char('\''), QStringLiteral("''"));
    return out;
}

QUrl datasetUrl(const QUrl &base, const DatasetRequest &request)
{
    // Percent-encodes every reserved character, so an & or = inside a condition cannot split the
    // query, and the % of a like pattern travels as %25.
    const auto encoded = [](const QString &value) { return QString::fromLatin1(QUrl::toPercentEncoding(value)); };
    QString query = QStringLiteral("id=") + encoded(request.id) + QStringLiteral("&t=scrapers&r=") + encoded(request.r)
        + QStringLiteral("&tb=") + encoded(request.tb);
    // Without a condition the parameter is left out altogether; a condition that is an empty
    // string would still be sent as "&c=".
    if (request.c)
        query += QStringLiteral("&c=") + encoded(*request.c);
    // Resolving replaces whatever follows the last slash of the base path: /a/b leads to
    // /a/scrapers/scraper.php, while /a/b/ keeps the b.
    QUrl url = base.resolved(QUrl(QStringLiteral("scrapers/scraper.php")));
    url.setQuery(query, QUrl::StrictMode);
    return url;
}

// A body that is not JSON, or whose top level is not an array, yields an empty list. Callers
// therefore treat bad and empty answers alike.
QList<ResultRow> readRows(const QByteArray &body)
{
    QList<ResultRow> rows;
    int cut = 0;
    const QJsonDocument document = QJsonDocument::fromJson(body);
    for (const QJsonValue &element : document.array()) {
        if (!element.isObject())
            continue;
        // Rows past the limit are counted for the log line but not converted; elements that are
        // not objects count neither way.
        if (rows.size() == kMaxResultRows) {
            ++cut;
            continue;
        }
        ResultRow row;
        const QJsonObject object = element.toObject();
        for (auto it = object.begin(); it != object.end(); ++it) {
            // Null, boolean and nested values are left out of the row instead of being stored as
            // empty text.
            if (it->isString() || it->isDouble())
                row.insert(it.key(), text(*it));
        }
        rows.append(row);
    }
    if (cut > 0)
        qInfo().noquote() << "results:" << cut << "rows past the first" << kMaxResultRows << "cut";
    return rows;
}

// Flattens the rows into one list, which suits the one-column "distinct" answers:
// [{"season":"2019"},{"season":"2021"}] gives 2019, 2021.
QStringList readValues(const QByteArray &body)
{
    QStringList values;
    qsizetype cut = 0;
    for (const ResultRow &row : readRows(body)) {
        // Rows may hold several fields, so the values are capped as well as the rows. The room
        // never falls below zero, which matters because mid() takes a negative length as "all the
        // rest".
        const qsizetype room = kMaxResultRows - values.size();
        values += row.values().mid(0, room);
        cut += std::max<qsizetype>(0, row.size() - room);
    }
    if (cut > 0)
        qInfo().noquote() << "results:" << cut << "values past the first" << kMaxResultRows << "cut";
    return values;
}

const QStringList &classNames()
{
    static const QStringList names{QStringLiteral("MotoGP"), QStringLiteral("Moto2"), QStringLiteral("Moto3")};
    return names;
}

// Entry for entry in the order of classNames(), because a picked name's index is used to look up
// the code.
const QStringList &classCodes()
{
    static const QStringList codes{QStringLiteral("MGP"), QStringLiteral("Moto2"), QStringLiteral("Moto3")};
    return codes;
}

namespace RaceHistoryData {

DatasetRequest circuits(const QString &classCode)
{
    // No condition is set, so the answer covers every circuit in the class's table.
    return {classCode + QStringLiteral("_HistoryTracklist"), QStringLiteral("distinct circuit"), sessionTable(classCode),
            std::nullopt};
}

DatasetRequest seasons(const QString &classCode, const QString &track)
{
    return {classCode + QStringLiteral("_Seasons") + track, QStringLiteral("distinct season"), sessionTable(classCode),
            circuitLike(track)};
}

DatasetRequest sessions(const QString &classCode, const QString &track, const QString &season)
{
    return {classCode + QStringLiteral("_Sessions") + track + season, QStringLiteral("distinct session"),
            sessionTable(classCode),
            circuitLike(track) + QStringLiteral(" and season = '") + conditionLiteral(season) + QLatin1Char('\'')};
}

static QString classificationCondition(const QString &season, const QString &track, const QString &sessionTest)
{
    // The cast sorts positions as numbers; as text, "10" would come before "2". RaceHistory_m
    // numbers its rows in the order received and so depends on this.
    return QStringLiteral("season = '") + conditionLiteral(season) + QStringLiteral("' and ") + circuitLike(track)
        + QStringLiteral(" and ") + sessionTest + QStringLiteral(" order by cast(pos as unsigned)");
}

DatasetRequest classification(const QString &classCode, const QString &season, const QString &track,
                              const QString &session)
{
    return {classCode + QStringLiteral("_RaceHistory_") + season + track + session, kClassificationColumns,
            sessionTable(classCode),
            classificationCondition(season, track,
                                    QStringLiteral("session = '") + conditionLiteral(session) + QLatin1Char('\''))};
}

DatasetRequest openingClassification(const QString &classCode, const QString &season, const QString &track,
                                     const QString &session)
{
    // Any session other than RAC is taken as qualifying and matches rows stored under either QP or
    // Q2.
    const QString test = session == QLatin1String("RAC") ? QStringLiteral("session = 'RAC'")
                                                         : QStringLiteral("session in ('QP', 'Q2')");
    return {QStringLiteral("RaceHistory_") + season + track + session, kClassificationColumns, sessionTable(classCode),
            classificationCondition(season, track, test)};
}

} // namespace RaceHistoryData

namespace TrackInfoData {

static QString trackInfoId(const char *kind, int season, const QString &track)
{
    // For example "prevRace", 2019 and "Assen" give MGP_TrackInfoPanelprevRace2019Assen.
    return QStringLiteral("MGP_TrackInfoPanel") + QLatin1String(kind) + QString::number(season) + track;
}

DatasetRequest qualifying(int season, const QString &track, bool thisYear)
{
    // thisYear changes just the id; which year is read depends on the season alone.
    return {trackInfoId(thisYear ? "thisYearQuali" : "prevQuali", season, track), kTopThreeColumns,
            table(QStringLiteral("MGP_sessionResults")),
            QStringLiteral("season = %1 and ").arg(season) + circuitLike(track)
                + QStringLiteral(" and pos in (1,2,3) and session in ('QP', 'Q2') order by pos asc")};
}

DatasetRequest race(int season, const QString &track, bool thisYear)
{
    // Padding to ten digits makes text order follow number order: "2" becomes 0000000002 and sorts
    // before 0000000010. The limit then keeps the first three.
    return {trackInfoId(thisYear ? "thisYearRace" : "prevRace", season, track), kTopThreeColumns,
            table(QStringLiteral("MGP_sessionResults")),
            QStringLiteral("season = %1 and ").arg(season) + circuitLike(track)
                + QStringLiteral(" and session = 'RAC' order by LPAD(pos,10,'0') limit 3")};
}

// Shared by the three lap requests below, which differ in table and columns but filter by circuit
// and season in the same way.
static DatasetRequest lapTable(const char *tableName, const char *columns, int season, const QString &track)
{
    return {QStringLiteral("MGP_TrackInfoPanelfastestLap") + track, QLatin1String(columns),
            table(QLatin1String(tableName)),
            circuitLike(track) + QStringLiteral(" and season = '%1'").arg(season)};
}

DatasetRequest fastestLap(int season, const QString &track)
{
    return lapTable("MGP_fastestLap", "`time`, `rider`, `lap`", season, track);
}

DatasetRequest bestLap(int season, const QString &track)
{
    return lapTable("MGP_bestLaps", "`time`, `rider`, `date`", season, track);
}

DatasetRequest circuitRecord(int season, const QString &track)
{
    return lapTable("MGP_circuitRecord", "`time`, `rider`, `date`", season, track);
}

DatasetRequest conditions(int season, const QString &track, bool thisYear)
{
    // Asks for all columns, with no order or limit, of the rows stored for the race session.
    return {trackInfoId(thisYear ? "thisYearconditions" : "prevYearconditions", season, track), QStringLiteral("*"),
            table(QStringLiteral("MGP_weatherHistory")),
            QStringLiteral("season = %1 and ").arg(season) + circuitLike(track) + QStringLiteral(" and session = 'RAC'")};
}

} // namespace TrackInfoData

} // namespace brisquel
