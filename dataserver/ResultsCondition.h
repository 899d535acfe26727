#pragma once

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <optional>

namespace dataserver {

// Conditions longer than this (in UTF-8 bytes) are refused unread.
constexpr qsizetype maxConditionBytes = 4096;

// A condition of the results service, read with our own grammar and written out as SQLite
// text in which every literal is a bound value ("?", in order) and every column a quoted name
// from the table's own list. Nothing of the client's text reaches the SQL but through binds.
struct SqlCondition {
    QString where;       // empty: no row filter
    QVariantList whereBinds;
    QString orderBy;     // empty: none; otherwise the terms without "ORDER BY"
    QVariantList orderBinds;
    std::optional<qint64> limit;
};

// Reads the condition forms the app sends, in MySQL's dialect: column names of `columns`
// (matched without regard to case, plain or between backticks), string literals in single
// quotes (a quote doubled or after a backslash, a backslash doubled), numbers, the comparisons
// = <> != < > <= >=, and, or, not, parentheses, [not] like with % and _, [not] in (literals),
// LPAD(column, n, 'text'), cast(column as unsigned), then one order by of such terms with
// asc/desc and one limit n. MySQL's meaning is kept: like and text comparisons ignore case,
// a text compared with a number is read as a number (cast('crash' as unsigned) is 0), LPAD
// pads and cuts as MySQL does. Anything else gives nothing and a short reason in error.
std::optional<SqlCondition> translateCondition(const QString &condition, const QStringList &columns,
                                               QString *error);

// The column of `columns` that `name` names (case ignored), or nothing.
std::optional<QString> knownColumn(const QString &name, const QStringList &columns);

} // namespace dataserver
