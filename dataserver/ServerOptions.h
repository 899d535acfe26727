#pragma once

#include "Faults.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace dataserver {

struct ServerOptions {
    quint16 port = 0;
    QString dataDir;
    QString resultsDir;          // race classification CSVs; empty: the generated set
    enum class Shift { Auto, None, Days } shift = Shift::Auto;
    int shiftDays = 0;           // for Shift::Days: a whole number of weeks, in days
    QDateTime now;               // invalid: the real clock
    int forecastRevision = 0;    // another number generates another, still fixed, weather
    QString logFile;             // empty: no log
    QString stateFile;           // database of the notification and push services; empty: memory
    QList<Fault> faults;
    bool helpOnly = false;
    QString helpText;
};

// Reads the command line (arguments[0] is the program); on a mistake returns nothing
// and a message for the user in error.
std::optional<ServerOptions> parseServerOptions(const QStringList &arguments, const QString &defaultDataDir,
                                                QString *error);

// Reads a --season-shift value (auto, none or a whole number of weeks in days) into options; on a
// mistake returns false with a message in error.
bool readSeasonShift(const QString &text, ServerOptions *options, QString *error);

// An ISO 8601 moment; without a zone it is read as UTC.
QDateTime parseMoment(const QString &text);

} // namespace dataserver
