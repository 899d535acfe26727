/*
 * Serves race results and championship tables as JSON from an SQLite database held in memory. The
 * service is opened first, which creates the tables and prepares their inserts, and is then told
 * where its weekends come from. The first request or count triggers the build, which derives and
 * stores the rows and then bars writes on the connection. After that a query string is checked
 * piece by piece and turned into one SELECT with bound values. Stored rows carry the moment from
 * which they may be seen, and that moment is compared with the caller's `now`. Request statements
 * run under a time budget.
 */
#include "ResultsService.h"

#include "ResultsCondition.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlDriver>
#include <QSqlQuery>

#include <algorithm>
#include <atomic>
#include <sqlite3.h>

namespace dataserver {

namespace {

// Added after the schema's own columns in each table. It holds ISO 8601 UTC text, so comparing it
// as text compares times, and an empty value sorts before any time and is thus shown at once.
const QString shownColumn = QStringLiteral("_shown");

// The two lists run in parallel: entry i of `columns` is read from the table and sent under the
// key in entry i of `members`, so clients get their own spelling back.
struct Selection {
    QStringList columns; // stored names, in answer order
    QStringList members; // names as the request wrote them
    bool distinct = false;
};

Response jsonError(int status, const QString &reason)
{
    qWarning().noquote() << "results: refused:" << reason;
    Response response;
    response.status = status;
    response.contentType = "application/json; charset=utf-8";
    response.body = QJsonDocument(QJsonObject{{QStringLiteral("error"), reason}}).toJson(QJsonDocument::Compact);
    return response;
}

// Stops the statements of one connection once they have run for the budget: a condition
// within the grammar can still ask for seconds of work (an order by many padded texts), and the
// server answers every client from its one thread.
class StatementBudget
{
public:
    StatementBudget(const QSqlDatabase &db, int budgetMs) : m_budgetMs(budgetMs)
    {
        // The SQL driver hands out its native connection as a variant. The type name is checked
        // before the cast; with any other handle m_db stays null and no limit applies.
        const QVariant handle = db.driver()->handle();
        if (handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0)
            m_db = *static_cast<sqlite3 *const *>(handle.constData());
        // The clock starts here, so preparing, binding and fetching count against the budget too,
        // not just the execution.
        m_clock.start();
        // SQLite keeps one progress handler per connection and is given `this`, so two budgets
        // must not overlap on a connection and the object must stay where it is. Hence no copies.
        if (m_db)
            sqlite3_progress_handler(m_db, checkEverySteps, &StatementBudget::check, this);
    }
    // The connection outlives this object; a handler left in place would be called with a dangling
    // pointer by the next statement.
    ~StatementBudget()
    {
        if (m_db)
            sqlite3_progress_handler(m_db, 0, nullptr, nullptr);
    }
    StatementBudget(const StatementBudget &) = delete;
    StatementBudget &operator=(const StatementBudget &) = delete;

    bool spent() const { return m_spent; }

private:
    static constexpr int checkEverySteps = 1000;
    static int check(void *self)
    {
        auto *budget = static_cast<StatementBudget *>(self);
        // Elapsed time only grows, so once the budget is exceeded the flag stays set and can be
        // read after the statement has ended.
        budget->m_spent = budget->m_clock.elapsed() > budget->m_budgetMs;
        return budget->m_spent; // non-zero interrupts the statement
    }

    sqlite3 *m_db = nullptr;
    const int m_budgetMs;
    QElapsedTimer m_clock;
    bool m_spent = false;
};

Response budgetSpent()
{
    return jsonError(503, QStringLiteral("the request takes longer than %1 ms").arg(statementBudgetMs));
}

// The values of the query keys; a key given twice is refused.
std::optional<QHash<QString, QString>> queryValues(const QByteArray &rawQuery, QString *error)
{
    QHash<QString, QString> values;
    for (const QByteArray &pair : rawQuery.split('&')) {
        // An empty query or a doubled '&' yields empty pairs, which are not keys.
        if (pair.isEmpty())
            continue;
        // Only the first '=' separates, so a condition such as c=a='b' keeps its later signs. A
        // key without '=' gets an empty value.
        const qsizetype equals = pair.indexOf('=');
        QByteArray key = equals < 0 ? pair : pair.left(equals);
        QByteArray value = equals < 0 ? QByteArray() : pair.mid(equals + 1);
        // The plus signs become spaces before decoding, so that an encoded plus survives:
        // "a+b%2Bc" gives "a b+c".
        key = QByteArray::fromPercentEncoding(key.replace('+', ' '));
        value = QByteArray::fromPercentEncoding(value.replace('+', ' '));
        const QString name = QString::fromUtf8(key);
        // Compared after decoding, so "t" and "%74" count as the same key.
        if (values.contains(name)) {
            *error = QStringLiteral("query key %1 given twice").arg(name);
            return std::nullopt;
        }
        values.insert(name, QString::fromUtf8(value));
    }
    return values;
}

// A column name as written in r: plain or between backticks.
std::optional<QString> writtenName(const QString &text)
{
    static const QRegularExpression plain(QStringLiteral(R"(^[A-Za-z_][A-Za-z0-9_]*$)"));
    QString name = text.trimmed();
    // The size test leaves a bare pair of backticks as it is, and the pattern below then refuses
    // it.
    if (name.size() > 2 && name.startsWith(QLatin1Char('`')) && name.endsWith(QLatin1Char('`')))
        name = name.mid(1, name.size() - 2);
    if (!plain.match(name).hasMatch())
        return std::nullopt;
    return name;
}

// Reads r as "*", as "distinct" with one column, or as a comma-separated list. An empty r splits
// into one empty part and is refused as an unknown column.
std::optional<Selection> selection(const QString &r, const TableSchema &schema, QString *error)
{
    Selection out;
    const QString text = r.trimmed();
    if (text == QLatin1String("*")) {
        out.columns = out.members = schema.columns;
        return out;
    }
    // The name may hold no space, so "distinct a, b" does not match, is split at the comma and
    // fails on "distinct a". With "distinct a,b" the captured "a,b" is no plain name and fails as
    // well.
    static const QRegularExpression distinct(QStringLiteral(R"(^distinct\s+(\S+)$)"),
                                             QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = distinct.match(text);
    const QStringList parts = match.hasMatch() ? QStringList{match.captured(1)} : text.split(QLatin1Char(','));
    out.distinct = match.hasMatch();
    for (const QString &part : parts) {
        const auto name = writtenName(part);
        const auto column = name ? knownColumn(*name, schema.columns) : std::nullopt;
        if (!column) {
            *error = QStringLiteral("unknown column in r: %1").arg(part.trimmed().left(60));
            return std::nullopt;
        }
        out.columns.append(*column);
        out.members.append(*name);
    }
    return out;
}

// Escapes nothing: the name must contain no double quote. Callers pass names from the schemas or
// built from fixed parts and a class code, not raw request text.
QString quoted(const QString &name)
{
    return QLatin1Char('"') + name + QLatin1Char('"');
}

// Binds by position, so a row must follow the stored column order with the shown moment last. It
// stops at the first failure and leaves the error in `insert` for the caller.
bool insertRows(QSqlQuery &insert, const QList<QStringList> &rows)
{
    for (const QStringList &row : rows) {
        // A null QString would be bound as NULL, which the NOT NULL columns reject.
        for (qsizetype i = 0; i < row.size(); ++i)
            insert.bindValue(int(i), row.at(i).isNull() ? QStringLiteral("") : row.at(i)); // never NULL
        if (!insert.exec())
            return false;
    }
    return true;
}

} // namespace

ResultsService::ResultsService()
{
    // Qt registers connections by name for the whole process, so each service needs a name of its
    // own; otherwise a second one would replace the first.
    static std::atomic<int> next{0};
    m_connection = QStringLiteral("results-%1").arg(next++);
}

ResultsService::~ResultsService()
{
    // Prepared statements hold on to the connection and have to go before it is closed.
    m_inserts.clear();
    {
        // The inner block ends the life of this handle before removeDatabase, which expects no
        // handle or query to be using the connection. The `false` keeps the lookup from opening
        // it.
        QSqlDatabase db = QSqlDatabase::database(m_connection, false);
        if (db.isOpen())
            db.close();
    }
    QSqlDatabase::removeDatabase(m_connection);
}

bool ResultsService::open(QString *error)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
    // Such a database exists only within its connection. Closing it loses the rows, so the other
    // methods look this connection up by name instead of opening another.
    db.setDatabaseName(QStringLiteral(":memory:"));
    if (!db.open()) {
        *error = QStringLiteral("results database: %1").arg(db.lastError().text());
        return false;
    }
    QSqlQuery query(db);
    for (const TableSchema &schema : resultsSchemas()) {
        QStringList definitions;
        for (const QString &column : schema.columns + QStringList{shownColumn})
            definitions.append(quoted(column) + QStringLiteral(" TEXT NOT NULL"));
        QSqlQuery insert(db);
        // One mark more than the schema has columns, for the shown moment.
        const QStringList marks(schema.columns.size() + 1, QStringLiteral("?"));
        if (!query.exec(QStringLiteral("CREATE TABLE %1 (%2)").arg(quoted(schema.name), definitions.join(QStringLiteral(", "))))
            || !insert.prepare(QStringLiteral("INSERT INTO %1 VALUES (%2)").arg(quoted(schema.name), marks.join(QLatin1Char(','))))) {
            *error = QStringLiteral("results database: %1").arg(query.lastError().text() + insert.lastError().text());
            return false;
        }
        // Most requests name a season as text: the index spares a scan of the whole table.
        if (!query.exec(QStringLiteral("CREATE INDEX %1 ON %2 (\"season\" COLLATE NOCASE)")
                            .arg(quoted(schema.name + QStringLiteral("_season")), quoted(schema.name)))) {
            *error = QStringLiteral("results database: %1").arg(query.lastError().text());
            return false;
        }
        // Kept prepared because the same statement runs for each row until the build is finished.
        m_inserts.insert(schema.name, insert);
    }
    return true;
}

// Only stores its arguments; the possibly costly source runs in finishBuild. It has to be called
// before the first request or count, since the build happens once.
void ResultsService::load(std::function<QList<ResultWeekend>()> weekends, const QList<SeasonWeekend> &fileSeason,
                          const ServedSeasons &served)
{
    m_source = std::move(weekends);
    m_fileSeason = fileSeason;
    m_served = served;
}

// Writes the rows of one call in a single transaction over all tables, so a failure in one table
// leaves none of them in the others. It needs the prepared inserts and so belongs before
// finishBuild.
bool ResultsService::storeRows(const TableRows &rows, QString *error)
{
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    db.transaction();
    // Goes by the prepared tables, not by `rows`: a table without rows gets none, and rows under
    // an unknown table name are ignored.
    for (auto it = m_inserts.begin(); it != m_inserts.end(); ++it) {
        if (!insertRows(*it, rows.value(it.key()))) {
            *error = it->lastError().text();
            db.rollback();
            return false;
        }
    }
    return db.commit();
}

void ResultsService::finishBuild()
{
    // The flag marks the build as done, which makes the call at the start of each request cheap.
    if (m_readOnly)
        return;
    if (m_source) {
        // One deriver serves all weekends, because the lap record carries over from earlier ones.
        RowDeriver deriver(m_fileSeason, m_served);
        QString error;
        // Each weekend is stored by itself, so one that fails is logged and missing while the
        // others stay.
        for (const ResultWeekend &weekend : m_source()) {
            if (!storeRows(deriver.rowsOf(weekend), &error))
                qWarning().noquote() << "results: rows not stored:" << error;
        }
        // Frees whatever the function has captured.
        m_source = nullptr;
    }
    // Requests only ever read.
    m_inserts.clear();
    // SQLite refuses changes on this connection from here on, so this must follow the last insert.
    QSqlQuery(QSqlDatabase::database(m_connection, false)).exec(QStringLiteral("PRAGMA query_only = ON"));
    m_readOnly = true;
}

// The season's race lines of a class in stored order, each marked run or not by `now`.
// `budgetSpent` is set when the statement ran out of its time budget.
static QList<ChampionshipLine> raceLines(const QString &connection, const QString &classCode, int season,
                                         const QDateTime &now, bool *budgetSpent)
{
    const QSqlDatabase db = QSqlDatabase::database(connection, false);
    // Declared before the query and so destroyed after it: the handler stays in place as long as
    // the statement may run.
    const StatementBudget budget(db, statementBudgetMs);
    QSqlQuery query(db);
    query.setForwardOnly(true);
    // The comparison is a selected column here, not a filter: races still to come are returned
    // too, with `raced` false, so that their riders are entered. The class code becomes part of
    // the table name and cannot be bound, so it must be a known one.
    query.prepare(QStringLiteral("SELECT \"rider\", \"pos\", \"dnf\", \"points\", %1 <= ? FROM %2 "
                                 "WHERE \"season\" = ? AND \"session\" = 'RAC' ORDER BY rowid")
                      .arg(quoted(shownColumn), quoted(classCode + QStringLiteral("_sessionResults"))));
    query.addBindValue(now.toUTC().toString(Qt::ISODate));
    query.addBindValue(QString::number(season));
    QList<ChampionshipLine> lines;
    if (query.exec()) {
        while (query.next()) {
            lines.append({query.value(0).toString(), query.value(1).toInt(),
                          query.value(2).toString() == QLatin1String("true"), query.value(3).toString(),
                          query.value(4).toBool()});
        }
    }
    // Asked after the loop, as SQLite works while rows are fetched. An interrupted fetch merely
    // looks like the end of the rows.
    if (budget.spent())
        *budgetSpent = true;
    return lines;
}

Response ResultsService::standings(const QString &classCode, int season, const QDateTime &now)
{
    finishBuild();
    bool spent = false;
    const QList<ChampionshipLine> lines = raceLines(m_connection, classCode, season, now, &spent);
    QStringList previousTable;
    // Also true when the season has no lines at all. Only then is the season before read, for the
    // order of riders who are still level.
    if (std::none_of(lines.cbegin(), lines.cend(), [](const ChampionshipLine &line) { return line.raced; })) {
        for (const StandingsLine &line : championship(raceLines(m_connection, classCode, season - 1, now, &spent)))
            previousTable.append(line.driver);
    }
    // One flag covers both reads, since a list cut short in either would give a wrong table. Each
    // read has its own budget, so together they may take about twice the limit.
    if (spent)
        return budgetSpent();
    QJsonArray table;
    for (const StandingsLine &line : championship(lines, previousTable)) {
        table.append(QJsonObject{{QStringLiteral("pos"), QString::number(line.pos)},
                                 {QStringLiteral("driver"), line.driver},
                                 {QStringLiteral("points"), line.points}});
    }
    Response response;
    response.contentType = "application/json; charset=utf-8";
    response.body = QJsonDocument(table).toJson(QJsonDocument::Compact);
    return response;
}

QHash<QString, qint64> ResultsService::rowCounts()
{
    finishBuild();
    QHash<QString, qint64> counts;
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    for (const TableSchema &schema : resultsSchemas()) {
        // Ignores the shown moment. A table whose count fails is left out of the result instead of
        // being given as 0.
        if (query.exec(QStringLiteral("SELECT COUNT(*) FROM %1").arg(quoted(schema.name))) && query.next())
            counts.insert(schema.name, query.value(0).toLongLong());
    }
    return counts;
}

// Checks the keys in turn and answers 400 at the first that fails. Only stored names, the
// translated condition and placeholders reach the SQL text; the values are bound.
Response ResultsService::answer(const QByteArray &rawQuery, const QDateTime &now)
{
    finishBuild();
    QString error;
    const auto values = queryValues(rawQuery, &error);
    if (!values)
        return jsonError(400, error);
    if (values->value(QStringLiteral("t")) != QLatin1String("scrapers"))
        return jsonError(400, QStringLiteral("t must be scrapers"));
    QString tableName = values->value(QStringLiteral("tb")).trimmed();
    if (tableName.size() > 2 && tableName.startsWith(QLatin1Char('`')) && tableName.endsWith(QLatin1Char('`')))
        tableName = tableName.mid(1, tableName.size() - 2);
    const TableSchema *schema = findSchema(tableName);
    if (!schema)
        return jsonError(400, QStringLiteral("unknown table: %1").arg(tableName.left(60)));
    const auto chosen = selection(values->value(QStringLiteral("r")), *schema, &error);
    if (!chosen)
        return jsonError(400, error);
    // Stays empty without a c key, which means no filter, no order of its own and no limit below
    // the general one.
    SqlCondition condition;
    if (values->contains(QStringLiteral("c"))) {
        const auto translated = translateCondition(values->value(QStringLiteral("c")), schema->columns, &error);
        if (!translated)
            return jsonError(400, QStringLiteral("condition refused: ") + error);
        condition = *translated;
    }

    QStringList columns;
    for (const QString &column : chosen->columns)
        columns.append(quoted(column));
    // The first placeholder takes `now` and hides rows that are not out yet. DISTINCT is used only
    // with a requested order; without one the grouping below removes duplicates.
    QString sql = QStringLiteral("SELECT %1%2 FROM %3 WHERE %4 <= ?")
                      .arg(chosen->distinct && !condition.orderBy.isEmpty() ? QStringLiteral("DISTINCT ") : QString(),
                           columns.join(QStringLiteral(", ")), quoted(schema->name), quoted(shownColumn));
    if (!condition.where.isEmpty())
        sql += QStringLiteral(" AND ") + condition.where;
    // Grouping by the one column and sorting by the lowest rowid turns stored values B, A, B into
    // B, A. A plain request ends its order with rowid, so equal rows keep their stored order from
    // one call to the next.
    if (chosen->distinct && condition.orderBy.isEmpty())
        sql += QStringLiteral(" GROUP BY %1 ORDER BY MIN(rowid)").arg(columns.first()); // first appearance
    else if (chosen->distinct)
        sql += QStringLiteral(" ORDER BY ") + condition.orderBy;
    else
        sql += QStringLiteral(" ORDER BY ") + (condition.orderBy.isEmpty() ? QString() : condition.orderBy + QStringLiteral(", "))
               + QStringLiteral("rowid");
    sql += QStringLiteral(" LIMIT ?");

    const QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    const StatementBudget budget(db, statementBudgetMs);
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.prepare(sql))
        return jsonError(500, QStringLiteral("statement not prepared: ") + query.lastError().text());
    // The order must match the placeholders in the text: `now`, the condition's values, the
    // ordering's values, the limit.
    QVariantList binds{now.toUTC().toString(Qt::ISODate)};
    binds += condition.whereBinds;
    binds += condition.orderBinds;
    // The smaller of the two counts: a limit of 10 stays 10, while 5000 or none gives 2000.
    binds.append(QVariant::fromValue(std::min<qint64>(condition.limit.value_or(maxAnswerRows), maxAnswerRows)));
    for (qsizetype i = 0; i < binds.size(); ++i)
        query.bindValue(int(i), binds.at(i));
    const bool ran = query.exec();
    QJsonArray rows;
    while (ran && query.next()) {
        QJsonObject row;
        // Values are sent as text. A name requested twice fills the same key, so the object holds
        // it once.
        for (qsizetype i = 0; i < chosen->members.size(); ++i)
            row.insert(chosen->members.at(i), query.value(int(i)).toString());
        rows.append(row);
    }
    // Tested before `ran`: an interrupted execution would otherwise be reported as 500, and an
    // interrupted fetch would pass for a complete, shorter answer.
    if (budget.spent())
        return budgetSpent();
    if (!ran)
        return jsonError(500, QStringLiteral("statement failed: ") + query.lastError().text());
    Response response;
    response.contentType = "application/json; charset=utf-8";
    response.body = QJsonDocument(rows).toJson(QJsonDocument::Compact);
    return response;
}

} // namespace dataserver
