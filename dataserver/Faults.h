#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

namespace dataserver {

// A fault put in the way of every request whose raw path starts with prefix.
struct Fault {
    enum class Mode { Status, Empty, Garbage, Truncate, Delay, Flood };
    QByteArray prefix;
    Mode mode = Mode::Status;
    int value = 0; // the status for Status, milliseconds for Delay, megabytes for Flood
};

constexpr int maxFaultDelayMs = 600000;
constexpr int maxFloodMegabytes = 4096;
constexpr qsizetype garbageBytes = 2048;

// Reads "PREFIX=MODE" with MODE one of status:NNN, empty, garbage, truncate, delay:MS, flood:MB
// (a body of MB megabytes of blanks without a length).
std::optional<Fault> parseFault(const QString &option, QString *error);

// The fault of the longest matching prefix, or nothing.
const Fault *faultFor(const QList<Fault> &faults, const QByteArray &rawPath);

// Whether the fault replaces the answer, so that the real answer is not even made.
bool replacesAnswer(const Fault &fault);

} // namespace dataserver
