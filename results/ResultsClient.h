#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

namespace brisquel {

/// One dataset of the results data service: the values of the query keys `id`, `r`, `tb` and,
/// when the dataset has one, `c` (`t` is always "scrapers").
struct DatasetRequest {
    QString id;
    QString r;
    QString tb;                 ///< the table name between backticks
    std::optional<QString> c;   ///< none: the address has no "&c=" at all

    friend bool operator==(const DatasetRequest &, const DatasetRequest &) = default;
};

/// One answer row: column name (as the request wrote it) to value.
using ResultRow = QMap<QString, QString>;

/// A value made one literal of a condition: every single quote and every backslash doubled.
/// Underscores and percent signs keep their meaning in a like pattern.
QString conditionLiteral(const QString &value);

/// The address of a dataset below the data server's base: "scrapers/scraper.php?id=..&t=scrapers
/// &r=..&tb=..[&c=..]", each value percent-encoded (everything but letters, digits and -._~).
QUrl datasetUrl(const QUrl &base, const DatasetRequest &request);

/// Most rows kept of one answer, and most values of a "distinct" answer. The longest answers the
/// panels use (a circuit's weather of one session kind over every season, a practice
/// classification, the circuits of a class) hold well under a hundred rows; 300 leaves room, and
/// 300 standings rows still fit one picture at full width. What a peer sends past the bound is
/// cut, with a log line.
constexpr int kMaxResultRows = 300;

/// The rows of an answer, at most kMaxResultRows; a body that is not a JSON array of objects
/// gives none, elements that are no objects are passed over, and members that are not texts or
/// numbers are left out. A number reads as its shortest decimal text.
QList<ResultRow> readRows(const QByteArray &body);
/// The values of a "distinct" answer: every member value of every row, rows in answer order,
/// whatever the members are named; at most kMaxResultRows of them.
QStringList readValues(const QByteArray &body);

/// The championship classes: display names and the codes that prefix tables and dataset ids.
const QStringList &classNames();
const QStringList &classCodes();

/// Datasets of the race history panel.
namespace RaceHistoryData {
DatasetRequest circuits(const QString &classCode);
DatasetRequest seasons(const QString &classCode, const QString &track);
DatasetRequest sessions(const QString &classCode, const QString &track, const QString &season);
DatasetRequest classification(const QString &classCode, const QString &season, const QString &track,
                              const QString &session);
/// The classification when the panel opens on a given season: the race ("RAC") or, for any other
/// session, qualifying (QP and Q2 together). The table is that of `classCode`; the id has no class.
DatasetRequest openingClassification(const QString &classCode, const QString &season, const QString &track,
                                     const QString &session);
} // namespace RaceHistoryData

/// Datasets of the track info panel, all of the MotoGP class; `season` is four digits.
namespace TrackInfoData {
/// `thisYear` picks the id form of this season or of the previous one.
DatasetRequest qualifying(int season, const QString &track, bool thisYear);
DatasetRequest race(int season, const QString &track, bool thisYear);
/// Fastest race lap, best lap of the weekend and race lap record: one id for all six.
DatasetRequest fastestLap(int season, const QString &track);
DatasetRequest bestLap(int season, const QString &track);
DatasetRequest circuitRecord(int season, const QString &track);
DatasetRequest conditions(int season, const QString &track, bool thisYear);
} // namespace TrackInfoData

} // namespace brisquel
