// The results service's condition grammar: any text is either refused with a reason, or
// becomes SQL built only of the grammar's own words, the table's column names and one "?" per
// bound value, which SQLite then runs: nothing of the client's text is spliced in, and nothing
// accepted fails in the database.
#include "FuzzSupport.h"

#include "ResultsCondition.h"
#include "ResultsData.h"
#include "ResultsService.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QSet>
#include <QUrl>

using namespace dataserver;

namespace {

const TableSchema &table()
{
    return *findSchema(QStringLiteral("MGP_sessionResults"));
}

// A service over a few rows, opened once and never closed: Qt's SQL registry goes before
// function statics at exit. The SQLite driver is a plugin, which needs an application object.
ResultsService &service()
{
    static int argc = 1;
    static char name[] = "fuzz_results_condition";
    static char *argv[] = {name, nullptr};
    static QCoreApplication *application = new QCoreApplication(argc, argv);
    static ResultsService *results = [] {
        auto *opened = new ResultsService;
        QString error;
        TableRows rows;
        rows[table().name] = {{"2015", "Le Mans", "RAC", "1", "GP", "One FIRST", "Bike", "", "false", "25", "false", ""},
                              {"2015", "Le Mans", "RAC", "crash", "GP", "Out FALLEN", "Bike", "", "true", "0", "false", ""}};
        brisquel::fuzz::require(opened->open(&error) && opened->storeRows(rows, &error), "results database opened",
                                error.toUtf8());
        return opened;
    }();
    (void)application;
    return *results;
}

bool isWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

// Reads SQL the translator wrote; false at the first token that is not its own. Counts the
// placeholders.
bool onlyOwnTokens(const QString &sql, qsizetype *placeholders, QByteArray *stray)
{
    static const QSet<QString> words{"AND", "OR", "NOT", "LIKE", "ESCAPE", "IN", "CAST", "AS", "REAL", "INTEGER",
                                     "COLLATE", "NOCASE", "CASE", "WHEN", "THEN", "ELSE", "END", "length",
                                     "substr", "ASC", "DESC"};
    static const QSet<QString> operators{"=", "<>", "<", ">", "<=", ">=", "||", "-"};
    QStringList seen;
    qsizetype at = 0;
    const auto fail = [&](qsizetype from) {
        *stray = sql.mid(from, 40).toUtf8();
        return false;
    };
    while (at < sql.size()) {
        const QChar c = sql.at(at);
        const qsizetype start = at;
        if (c == QLatin1Char(' ')) {
            ++at;
            continue;
        }
        if (c == QLatin1Char('"')) {
            const qsizetype close = sql.indexOf(QLatin1Char('"'), at + 1);
            if (close < 0 || !table().columns.contains(sql.mid(at + 1, close - at - 1)))
                return fail(start);
            at = close + 1;
        } else if (c == QLatin1Char('\'')) {
            if (QStringView(sql).mid(at, 3) != QLatin1String("'\\'") || seen.value(seen.size() - 1) != QLatin1String("ESCAPE"))
                return fail(start); // the only text the translator writes is like's escape
            at += 3;
        } else if (isWordChar(c)) {
            while (at < sql.size() && isWordChar(sql.at(at)))
                ++at;
            const QString word = sql.mid(start, at - start);
            // A number only as substr's fixed start: substr(x, 1, ...)
            const bool substrStart = word == QLatin1String("1") && seen.size() >= 4
                                     && seen.at(seen.size() - 4) == QLatin1String("substr") && seen.last() == QLatin1String(",");
            if (!words.contains(word) && !substrStart)
                return fail(start);
        } else if (QStringLiteral("()?,").contains(c)) {
            ++at;
            if (c == QLatin1Char('?'))
                ++*placeholders;
        } else {
            while (at < sql.size() && QStringLiteral("<>=|-").contains(sql.at(at)))
                ++at;
            if (!operators.contains(sql.mid(start, at - start)))
                return fail(start);
        }
        seen.append(sql.mid(start, at - start));
    }
    return true;
}

void checkSql(const QString &sql, const QVariantList &binds, const char *part)
{
    qsizetype placeholders = 0;
    QByteArray stray;
    brisquel::fuzz::require(onlyOwnTokens(sql, &placeholders, &stray), part, stray);
    brisquel::fuzz::require(placeholders == binds.size(), "one bound value per placeholder", sql.toUtf8());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    brisquel::fuzz::silenceLog();
    const QString text = QString::fromUtf8(brisquel::fuzz::bytes(data, size));
    QString error;
    const std::optional<SqlCondition> condition = translateCondition(text, table().columns, &error);
    if (!condition) {
        brisquel::fuzz::require(!error.isEmpty(), "a refusal says why");
    } else {
        checkSql(condition->where, condition->whereBinds, "the row filter has only its own tokens");
        checkSql(condition->orderBy, condition->orderBinds, "the order has only its own tokens");
        brisquel::fuzz::require(!condition->limit || *condition->limit >= 0, "limit not negative");
    }

    // The same condition through the service, under each of the statement's three forms: a
    // refusal is a 400, an accepted one runs.
    static const QByteArray selections[] = {"rider", "distinct%20rider", "*"};
    const QByteArray query = "t=scrapers&tb=MGP_sessionResults&r=" + selections[size % 3]
                             + "&c=" + QUrl::toPercentEncoding(text);
    const Response response = service().answer(query, QDateTime(QDate(2030, 1, 1), QTime(0, 0), Qt::UTC));
    brisquel::fuzz::require(response.status == (condition ? 200 : 400), "accepted conditions run, others are a 400",
                            response.body);
    brisquel::fuzz::require(QJsonDocument::fromJson(response.body).isArray() == bool(condition),
                            "an answer is an array, a refusal an object", response.body);
    return 0;
}
