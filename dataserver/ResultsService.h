#pragma once

#include "HttpMessage.h"
#include "ResultsData.h"

#include <QDateTime>
#include <QHash>
#include <QSqlQuery>
#include <QString>

#include <functional>

namespace dataserver {

// Most rows one answer carries, whatever limit the condition asks for.
constexpr int maxAnswerRows = 2000;
// Longest a request's statements may run before it is answered 503 with {"error": "..."}.
constexpr int statementBudgetMs = 1000;

// The results data service, "/scrapers/scraper.php?id=&t=scrapers&r=&tb=&c=", over an SQLite
// database in memory. The condition `c` is read by our own grammar and run as a parameterised
// statement; `tb` and `r` must name known tables and columns. A request it cannot answer gets
// 400 with a JSON object {"error": "..."}, one whose statement runs past the budget 503; an
// answer is a JSON array of row objects.
class ResultsService
{
public:
    ResultsService();
    ~ResultsService();
    ResultsService(const ResultsService &) = delete;
    ResultsService &operator=(const ResultsService &) = delete;

    // Opens the database and creates the empty tables.
    bool open(QString *error);
    // Where the rows come from: `weekends` runs at the first request (or count), and the tables
    // are filled from what it gives; then the database takes no writes.
    void load(std::function<QList<ResultWeekend>()> weekends, const QList<SeasonWeekend> &fileSeason,
              const ServedSeasons &served);
    // Stores rows as they stand.
    bool storeRows(const TableRows &rows, QString *error);
    // Fills the tables if they are not yet; every answer and count waits for it.
    void finishBuild();

    // `now` decides which rows of the current season are out yet.
    Response answer(const QByteArray &rawQuery, const QDateTime &now);
    // The championship table of a class ("MGP", "Moto2", "Moto3") in a season from its races
    // run by `now`: a JSON array of {pos, driver, points}.
    Response standings(const QString &classCode, int season, const QDateTime &now);
    // Rows stored per table, hidden ones included.
    QHash<QString, qint64> rowCounts();

private:
    QString m_connection;
    std::function<QList<ResultWeekend>()> m_source;
    QList<SeasonWeekend> m_fileSeason;
    ServedSeasons m_served;
    QHash<QString, QSqlQuery> m_inserts; // prepared, per table, while filling
    bool m_readOnly = false;
};

} // namespace dataserver
