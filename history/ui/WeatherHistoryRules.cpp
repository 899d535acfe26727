/*
 * Holds the parts of the weather history that need no widgets: the session kinds, the dataset
 * requests, and the reading and wording of the answers. One table ties each session label to the
 * list a request sends, and both lookups go through it. Result rows become season values through
 * seasonValues(), and historyLineSpeech() puts such values into words; historyPieSpeech() does the
 * same for a plain list of conditions. The functions keep no state between calls apart from
 * constant tables built on first use.
 */
#include "history/ui/WeatherHistoryRules.h"

#include "app/base/Numbers.h"

#include <QHash>

#include <algorithm>
#include <cmath>

namespace brisquel {

namespace {

// The order matters twice: it is the order of the offered labels, and the first entry is the
// answer to an unknown label or list.
const QList<QPair<QString, QString>> &sessionTable()
{
    static const QList<QPair<QString, QString>> table{
        {QStringLiteral("Race"), QStringLiteral("('RAC')")}, {QStringLiteral("FP1"), QStringLiteral("('FP1')")},
        {QStringLiteral("FP2"), QStringLiteral("('FP2')")},  {QStringLiteral("FP3"), QStringLiteral("('FP3')")},
        {QStringLiteral("FP4"), QStringLiteral("('FP4')")},  {QStringLiteral("QP"), QStringLiteral("('Q','Q1', 'QP')")}};
    return table;
}

} // namespace

const QStringList &weatherSessionLabels()
{
    static const QStringList labels = [] {
        QStringList out;
        for (const auto &entry : sessionTable())
            out.append(entry.first);
        return out;
    }();
    return labels;
}

QString weatherSessionList(const QString &label)
{
    for (const auto &entry : sessionTable()) {
        if (entry.first == label)
            return entry.second;
    }
    return sessionTable().first().second;
}

QString weatherSessionLabel(const QString &sessionList)
{
    // The whole string is compared, blanks included: "('Q','Q1', 'QP')" is found, the same list
    // spaced differently falls through to Race.
    for (const auto &entry : sessionTable()) {
        if (entry.second == sessionList)
            return entry.first;
    }
    return sessionTable().first().first;
}

DatasetRequest weatherCircuits()
{
    return {QStringLiteral("MGP_Tracklist"), QStringLiteral("distinct circuit"), QStringLiteral("`MGP_weatherHistory`"),
            std::nullopt};
}

DatasetRequest weatherHistory(const QString &track, const QString &sessionList)
{
    // The list brings its own parentheses and quotes, so FP1 ends the condition with "session in
    // ('FP1')". The percent signs let the track match anywhere within the circuit name.
    return {QStringLiteral("MGP_weatherHistory_") + track, QStringLiteral("*"), QStringLiteral("`MGP_weatherHistory`"),
            QStringLiteral("circuit like '%") + conditionLiteral(track) + QStringLiteral("%' and session in ")
                + sessionList};
}

QList<SeasonValue> seasonValues(const QList<ResultRow> &rows, const QString &column,
                                const std::function<double(double)> &convert)
{
    QList<SeasonValue> values;
    for (const ResultRow &row : rows) {
        bool number = false;
        const double value = row.value(column).toDouble(&number);
        if (number && std::isfinite(value))
            values.append({row.value(QStringLiteral("season")), convert(value)});
    }
    return values;
}

QString historyLineSpeech(const std::function<QString(const QString &)> &tr, const QList<SeasonValue> &values,
                          const QString &unit)
{
    // Without values there is no lowest or highest element to dereference below.
    if (values.isEmpty())
        return {};
    const auto spoken = [&unit](double v) { return shortestDecimal(roundDecimal(v, 1)) + QLatin1Char(' ') + unit; };
    QStringList seasons;
    for (const SeasonValue &v : values)
        seasons << v.season + QStringLiteral(": ") + spoken(v.value);
    const auto byValue = [](const SeasonValue &a, const SeasonValue &b) { return a.value < b.value; };
    // Compares the values before rounding. On a tie minmax_element gives the first lowest and the
    // last highest: for 24, 26, 26 the third season is named as the highest.
    const auto [lowest, highest] = std::minmax_element(values.cbegin(), values.cend(), byValue);
    return seasons.join(QStringLiteral(", ")) + QStringLiteral(". ")
           + tr(QStringLiteral("Highest %1 in %2, lowest %3 in %4."))
                     .arg(spoken(highest->value), highest->season, spoken(lowest->value), lowest->season);
}

QString historyPieSpeech(const std::function<QString(const QString &)> &tr, const QStringList &conditions)
{
    QStringList order;
    QHash<QString, int> counts;
    for (const QString &c : conditions) {
        if (c.isEmpty())
            continue;
        // Has to be asked before the increment, which inserts the key.
        if (!counts.contains(c))
            order << c;
        ++counts[c];
    }
    // A stable sort keeps equally frequent conditions in order of first appearance.
    std::stable_sort(order.begin(), order.end(), [&counts](const QString &a, const QString &b) {
        return counts[a] > counts[b];
    });
    QStringList parts;
    // The total is the full list, empty entries included: with Sunny, Sunny and one empty entry,
    // the result is "Sunny: 2 of 3 seasons."
    for (const QString &c : order)
        parts << tr(QStringLiteral("%1: %2 of %3 seasons")).arg(c).arg(counts[c]).arg(conditions.size());
    return parts.isEmpty() ? QString() : parts.join(QStringLiteral(", ")) + QLatin1Char('.');
}

} // namespace brisquel
