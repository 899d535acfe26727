#pragma once

#include "results/ResultsClient.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace brisquel {

/// The session kinds of the weather history, in the order the session list offers them, and the
/// session lists a request sends for them.
const QStringList &weatherSessionLabels();
/// "Race" -> "('RAC')", "QP" -> "('Q','Q1', 'QP')", ...; an unknown label gives the race's list.
QString weatherSessionList(const QString &label);
/// The label of a session list; "Race" for an unknown one.
QString weatherSessionLabel(const QString &sessionList);

/// The datasets of the weather history panel.
DatasetRequest weatherCircuits();
DatasetRequest weatherHistory(const QString &track, const QString &sessionList);

/// One season's value of a history chart.
struct SeasonValue {
    QString season;
    double value;
};
/// The seasons whose `column` reads as a finite number, with that number passed through
/// `convert` (to the user's unit), in the answer's order; the other rows are left out.
QList<SeasonValue> seasonValues(const QList<ResultRow> &rows, const QString &column,
                                const std::function<double(double)> &convert);

/// A history line chart in words: each season's value, then the highest and the lowest
/// ("2013: 24 °C, 2014: 26 °C. Highest 26 °C in 2014, lowest 24 °C in 2013."); `unit` follows
/// each number after a blank.
QString historyLineSpeech(const std::function<QString(const QString &)> &tr, const QList<SeasonValue> &values,
                          const QString &unit);
/// The conditions pie in words: each condition with how many of the seasons had it, the most
/// frequent first ("Sunny: 5 of 9 seasons, Cloudy: 3 of 9 seasons."); empty conditions count
/// for no category.
QString historyPieSpeech(const std::function<QString(const QString &)> &tr, const QStringList &conditions);

} // namespace brisquel
