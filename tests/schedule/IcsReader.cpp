/*
 * Runs read_ics.py under one python3 after another until one can use the icalendar package, and
 * turns its JSON output or its error text into an IcsReading.
 */
#include "IcsReader.h"

#include <QJsonDocument>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

IcsReading readIcs(const QString &file)
{
    const QString script = qEnvironmentVariable("BRISQUEL_SOURCE_DIR") + QStringLiteral("/tests/schedule/read_ics.py");
    QStringList interpreters{QStringLiteral("/usr/bin/python3")};
    const QString onPath = QStandardPaths::findExecutable(QStringLiteral("python3"));
    if (!onPath.isEmpty() && !interpreters.contains(onPath))
        interpreters << onPath;
    IcsReading reading;
    for (const QString &python : interpreters) {
        QProcess process;
        process.start(python, {script, file});
        // An interpreter that doesn't start, crashes or takes over 30 seconds is passed over like
        // one without the package.
        if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit)
            continue;
        if (process.exitCode() == 77) // no icalendar package in this interpreter
            continue;
        // From here a failure is reported as the file's, and no other python3 is tried.
        reading.parserFound = true;
        if (process.exitCode() != 0) {
            reading.error = QString::fromUtf8(process.readAllStandardError()).trimmed();
            return reading;
        }
        QJsonParseError parseError;
        reading.calendar = QJsonDocument::fromJson(process.readAllStandardOutput(), &parseError).object();
        if (parseError.error != QJsonParseError::NoError)
            reading.error = parseError.errorString();
        return reading;
    }
    // No interpreter was usable: `error` is empty here too, so callers have to look at
    // `parserFound` first.
    return reading;
}
