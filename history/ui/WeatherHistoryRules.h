#pragma once

#include "results/ResultsClient.h"

#include <QString>
#include <QStringList>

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

/// The numbers of a column, rows in answer order; values that are not numbers are left out.
QList<double> numbersOf(const QList<ResultRow> &rows, const QString &column);

} // namespace brisquel
