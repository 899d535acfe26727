#pragma once

#include <QJsonObject>
#include <QString>

/// What Python's icalendar package reads from a file (tests/schedule/read_ics.py).
struct IcsReading {
    bool parserFound = false; ///< false: no python3 with the icalendar package (skip)
    QString error;            ///< why the file was refused; empty when it was read
    QJsonObject calendar;     ///< `version`, `prodid`, `method`, `timezone`, `events`
};

/// Reads `file` with the first python3 that has the icalendar package: the system's (Debian's
/// python3-icalendar), then the one on the PATH.
IcsReading readIcs(const QString &file);
