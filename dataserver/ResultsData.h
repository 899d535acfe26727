#pragma once

#include "Season.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace dataserver {

// A table of the results service and the columns a request may name, in stored order.
struct TableSchema {
    QString name;
    QStringList columns;
};

const QList<TableSchema> &resultsSchemas();
const TableSchema *findSchema(const QString &name);

// One rider's line of a race classification, in classified order.
struct RaceEntry {
    QString rider;
    QString bike;
    QString timegap;
    QString points;
    bool dnf = false;
};

struct RaceWeather {
    QString conditions;
    QString airTemp;     // whole or decimal degrees Celsius as text, or empty
    QString groundTemp;
    QString humidity;    // percent without the sign, or empty
};

// The races of one weekend as imported or generated; every other session and the lap tables
// are derived from it.
struct ResultWeekend {
    int season = 0;
    QString circuit;
    QString gpname;
    QDate raceDay;
    QMap<QString, QMap<QString, QList<RaceEntry>>> races; // class code -> "RAC"/"RAC2" -> entries
    RaceWeather weather;                                   // of the MotoGP race; generated: empty, rows take the served day's
    bool generated = false;                                // made up, not imported
};

// The results tables' name of the circuit that an event code stood for in a season.
struct CircuitName {
    QString eventCode;
    int firstSeason = 0;
    int lastSeason = 9999;
    QString name;
};

// Reads lines "CODE FIRST-[LAST] Name of the circuit"; '#' starts a comment.
QList<CircuitName> readCircuitNames(const QByteArray &text);

// Whether `like '%key%'` finds `circuit`: case ignored, '_' any one character, '%' any run.
bool circuitKeyMatches(const QString &circuit, const QString &key);

// The country's classes as the tables name them, in order: MGP, Moto2, Moto3.
const QStringList &classCodes();

// The first season of the generated set.
constexpr int firstGeneratedSeason = 2005;

// The weather of a race at a place, from the forecast generator's model of that place (revision
// 0) at the hour of the start: the air of that hour, the track above it by what sun and cloud
// give, wet where the model has rain at the start, "Wet-Dry" where it has rain just before or
// in the hour after.
RaceWeather raceDayWeather(const SeasonPlace &place, QDate raceDay, QTime raceStart);

// The day moved by whole weeks to the same time of year `years` later, so that a Sunday stays a
// Sunday.
QDate sameWeekdayYearsLater(QDate day, int years);

// A deterministic season-by-season set over the season file's circuits with fictional riders.
QList<ResultWeekend> generatedWeekends(const QList<SeasonWeekend> &season, const QList<CircuitName> &names,
                                       int firstSeason, int lastSeason);

// Race classifications from the CSV files of a folder (see data-formats.md); seasons after
// lastSeason, other categories and unknown event codes are skipped. False and a message when
// the folder has no readable CSV file with the expected header.
bool importWeekends(const QString &folder, const QList<CircuitName> &names, int lastSeason,
                    QList<ResultWeekend> *weekends, QString *error);

// How the served seasons relate to the data: seasons move by yearOffset; rows of the current
// (served) season show only once their weekend's race is over, by the shifted season file.
struct ServedSeasons {
    int yearOffset = 0;
    int currentSeason = 0;
    QList<SeasonWeekend> weekends; // of the shifted season file
};

// Rows per table name, each in stored column order (the last, `generated`, "true" for a row
// made up rather than imported) and then the moment from which the row is shown (ISO 8601 UTC
// text, empty for always).
using TableRows = QHash<QString, QList<QStringList>>;

// Derives the rows weekend by weekend; weekends come in season order, as the lap record of a
// season builds on the seasons before.
class RowDeriver
{
public:
    RowDeriver(const QList<SeasonWeekend> &fileSeason, const ServedSeasons &served);
    ~RowDeriver();
    TableRows rowsOf(const ResultWeekend &weekend);

private:
    struct State;
    std::unique_ptr<State> d;
};

// The rows of every table, derived from all the weekends at once.
TableRows deriveRows(const QList<ResultWeekend> &weekends, const QList<SeasonWeekend> &fileSeason,
                     const ServedSeasons &served);

// One rider's race line as the championship counts it.
struct ChampionshipLine {
    QString rider;
    int place = 0;        // in the classification, from 1
    bool dnf = false;
    QString points;       // as the data carries them; empty or not a number: the points scale
    bool raced = false;   // the race is run by now
};

struct StandingsLine {
    int pos = 0;
    QString driver;
    QString points;
};

// The championship table: points of the races run (the 25-20-16-13-11-10-9-8-7-6-5-4-3-2-1
// scale where a line carries none), ties broken by the better finishes (more wins, then more
// second places, ...), then by first appearance. Every rider with a line is entered. Before any
// race is run the order tells nothing of the races to come: everyone at 0 points and tied in
// first place, in the order of `previousTable` (the riders of the season before, in their final
// order) and then by name.
QList<StandingsLine> championship(const QList<ChampionshipLine> &lines, const QStringList &previousTable = {});

// "1:55.153" or "42'35.717" in seconds; nothing for other texts.
std::optional<double> lapSeconds(const QString &text);

} // namespace dataserver
