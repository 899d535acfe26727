#include "history/ui/WeatherHistoryRules.h"

#include <cmath>

namespace brisquel {

namespace {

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
    return {QStringLiteral("MGP_weatherHistory_") + track, QStringLiteral("*"), QStringLiteral("`MGP_weatherHistory`"),
            QStringLiteral("circuit like '%") + conditionLiteral(track) + QStringLiteral("%' and session in ")
                + sessionList};
}

QList<double> numbersOf(const QList<ResultRow> &rows, const QString &column)
{
    QList<double> values;
    for (const ResultRow &row : rows) {
        bool number = false;
        const double value = row.value(column).toDouble(&number);
        if (number && std::isfinite(value))
            values.append(value);
    }
    return values;
}

} // namespace brisquel
