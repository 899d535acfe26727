/*
 * Turns the command line into a ServerOptions, or into an error message when a value cannot be
 * used. parseServerOptions lets QCommandLineParser split the arguments, then checks the values in
 * a fixed order and returns at the first mistake, so error describes one problem at a time. Season
 * shifts, moments and faults have parsers of their own, which it calls along the way.
 */
#include "ServerOptions.h"

#include <QCommandLineParser>
#include <QFileInfo>

namespace dataserver {

// Text without a zone keeps its clock time, so 15:00 stays 15:00 UTC, while 15:00 with +02:00
// becomes 13:00 UTC. Unreadable text gives an invalid QDateTime, which the caller must test for.
QDateTime parseMoment(const QString &text)
{
    QDateTime moment = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!moment.isValid())
        return moment;
    // Qt marks text without a zone as local time. Rebuilding it from the same date and time fields
    // only relabels it; toUTC() alone would apply the machine's own offset.
    if (moment.timeSpec() == Qt::LocalTime)
        moment = QDateTime(moment.date(), moment.time(), Qt::UTC);
    return moment.toUTC();
}

// Writes to options only once the text is accepted, so a rejected value leaves the earlier shift
// in place. shiftDays is set only for a numeric value.
bool readSeasonShift(const QString &text, ServerOptions *options, QString *error)
{
    if (text == QLatin1String("auto")) {
        options->shift = ServerOptions::Shift::Auto;
        return true;
    }
    if (text == QLatin1String("none")) {
        options->shift = ServerOptions::Shift::None;
        return true;
    }
    bool ok = false;
    const int days = text.toInt(&ok);
    // Whole weeks keep each date on its weekday. Zero and negative numbers pass, as -14 % 7 is 0,
    // while 10 leaves 3 and is refused.
    if (!ok || days % 7 != 0) {
        *error = QStringLiteral("--season-shift wants auto, none or a number of days that is a whole number of weeks: %1")
                     .arg(text);
        return false;
    }
    options->shift = ServerOptions::Shift::Days;
    options->shiftDays = days;
    return true;
}

std::optional<ServerOptions> parseServerOptions(const QStringList &arguments, const QString &defaultDataDir,
                                                QString *error)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Stand-in for the outside services of Brisquel, on 127.0.0.1."));
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Show this help."));
    const QCommandLineOption port(QStringLiteral("port"), QStringLiteral("Port to listen on; 0 takes any free one."),
                                  QStringLiteral("N"), QStringLiteral("0"));
    const QCommandLineOption data(QStringLiteral("data"), QStringLiteral("Data folder (default: the bundled one)."),
                                  QStringLiteral("DIR"), defaultDataDir);
    const QCommandLineOption shift(QStringLiteral("season-shift"),
                                   QStringLiteral("auto, none or DAYS (whole weeks): moves the season's dates."),
                                   QStringLiteral("MODE"), QStringLiteral("auto"));
    const QCommandLineOption now(QStringLiteral("now"), QStringLiteral("The moment taken as now (ISO 8601)."),
                                 QStringLiteral("ISO8601"));
    const QCommandLineOption log(QStringLiteral("log"), QStringLiteral("Append one JSON line per request to FILE."),
                                 QStringLiteral("FILE"));
    const QCommandLineOption fault(QStringLiteral("fault"),
                                   QStringLiteral("PREFIX=MODE with MODE status:NNN, empty, garbage, truncate, "
                                                  "delay:MS or flood:MB; repeatable."),
                                   QStringLiteral("PREFIX=MODE"));
    const QCommandLineOption state(QStringLiteral("state"),
                                   QStringLiteral("Keep registrations and notification preferences in the "
                                                  "SQLite FILE (default: in memory)."),
                                   QStringLiteral("FILE"));
    const QCommandLineOption results(QStringLiteral("results"),
                                     QStringLiteral("Import race classifications from the CSV files of DIR "
                                                    "(default: a generated set)."),
                                     QStringLiteral("DIR"));
    const QCommandLineOption revision(QStringLiteral("forecast-revision"),
                                      QStringLiteral("Generate the forecasts of revision N (default 0): each "
                                                     "revision has a weather of its own, the same at every run."),
                                      QStringLiteral("N"), QStringLiteral("0"));
    parser.addOptions({help, port, data, shift, now, log, fault, state, results, revision});
    // parse() reports a mistake through errorText(), where process() would print it and end the
    // program.
    if (!parser.parse(arguments)) {
        *error = parser.errorText();
        return std::nullopt;
    }
    ServerOptions options;
    // Help returns before the values are checked, so it works even with an unusable data folder or
    // port. The other fields then hold their defaults and must not be acted on.
    if (parser.isSet(help)) {
        options.helpOnly = true;
        options.helpText = parser.helpText();
        return options;
    }
    if (!parser.positionalArguments().isEmpty()) {
        *error = QStringLiteral("unexpected argument: %1").arg(parser.positionalArguments().first());
        return std::nullopt;
    }
    bool portOk = false;
    const uint portNumber = parser.value(port).toUInt(&portOk);
    // The bound must be tested before the narrowing to quint16, which would turn 65536 into 0 and
    // so ask for any free port.
    if (!portOk || portNumber > 65535) {
        *error = QStringLiteral("--port wants a number from 0 to 65535: %1").arg(parser.value(port));
        return std::nullopt;
    }
    options.port = quint16(portNumber);
    options.dataDir = parser.value(data);
    const QFileInfo dataInfo(options.dataDir);
    if (!dataInfo.isDir() || !dataInfo.isReadable()) {
        *error = QStringLiteral("data folder is not a readable folder: %1").arg(options.dataDir);
        return std::nullopt;
    }
    options.resultsDir = parser.value(results);
    // Without the option the value is empty, which selects the generated set, so the folder is
    // only checked when one was given.
    if (parser.isSet(results) && !QFileInfo(options.resultsDir).isDir()) {
        *error = QStringLiteral("--results wants a folder: %1").arg(options.resultsDir);
        return std::nullopt;
    }
    if (!readSeasonShift(parser.value(shift), &options, error))
        return std::nullopt;
    // Without the option now stays invalid, which stands for the real clock. An unreadable value
    // must therefore be an error here, or it would pass for that default.
    if (parser.isSet(now)) {
        options.now = parseMoment(parser.value(now));
        if (!options.now.isValid()) {
            *error = QStringLiteral("--now wants an ISO 8601 moment: %1").arg(parser.value(now));
            return std::nullopt;
        }
    }
    bool revisionOk = false;
    // Negative revisions are accepted too; forecastSeed gives them seeds like any other nonzero
    // number.
    options.forecastRevision = parser.value(revision).toInt(&revisionOk);
    if (!revisionOk) {
        *error = QStringLiteral("--forecast-revision wants a whole number: %1").arg(parser.value(revision));
        return std::nullopt;
    }
    options.logFile = parser.value(log);
    options.stateFile = parser.value(state);
    // The option may be repeated; the faults are appended in the order values() returns them, and
    // one bad entry rejects the whole command line.
    for (const QString &option : parser.values(fault)) {
        const auto parsed = parseFault(option, error);
        if (!parsed)
            return std::nullopt;
        options.faults.append(*parsed);
    }
    return options;
}

} // namespace dataserver
