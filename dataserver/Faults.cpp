/*
 * Reads fault options from text and finds the one that applies to a request. parseFault() turns an
 * option into a Fault or an error message, faultFor() picks among the parsed faults by path, and
 * replacesAnswer() tells the caller whether to make the real answer at all.
 */
#include "Faults.h"

namespace dataserver {

// Empty when the name does not match, when no number follows it, or when the number is outside low
// to high, both included.
static std::optional<int> numberAfter(const QString &mode, const QString &name, int low, int high)
{
    if (!mode.startsWith(name))
        return std::nullopt;
    bool ok = false;
    const int value = mode.mid(name.size()).toInt(&ok);
    if (!ok || value < low || value > high)
        return std::nullopt;
    return value;
}

std::optional<Fault> parseFault(const QString &option, QString *error)
{
    const qsizetype equals = option.indexOf(QLatin1Char('='));
    // The first '=' ends the prefix, so a prefix cannot contain one itself.
    if (equals <= 0 || !option.startsWith(QLatin1Char('/'))) {
        *error = QStringLiteral("--fault wants PREFIX=MODE with PREFIX starting with '/': %1").arg(option);
        return std::nullopt;
    }
    Fault fault;
    fault.prefix = option.left(equals).toUtf8();
    const QString mode = option.mid(equals + 1);
    if (mode == QLatin1String("empty")) {
        fault.mode = Fault::Mode::Empty;
    } else if (mode == QLatin1String("garbage")) {
        fault.mode = Fault::Mode::Garbage;
    } else if (mode == QLatin1String("truncate")) {
        fault.mode = Fault::Mode::Truncate;
    } else if (const auto status = numberAfter(mode, QStringLiteral("status:"), 100, 599)) {
        fault.mode = Fault::Mode::Status;
        fault.value = *status;
    } else if (const auto delay = numberAfter(mode, QStringLiteral("delay:"), 0, maxFaultDelayMs)) {
        fault.mode = Fault::Mode::Delay;
        fault.value = *delay;
    } else if (const auto megabytes = numberAfter(mode, QStringLiteral("flood:"), 1, maxFloodMegabytes)) {
        fault.mode = Fault::Mode::Flood;
        fault.value = *megabytes;
    } else {
        *error = QStringLiteral("unknown fault mode '%1' (status:NNN, empty, garbage, truncate, delay:MS up to %2, "
                                "flood:MB up to %3)")
                     .arg(mode)
                     .arg(maxFaultDelayMs)
                     .arg(maxFloodMegabytes);
        return std::nullopt;
    }
    return fault;
}

const Fault *faultFor(const QList<Fault> &faults, const QByteArray &rawPath)
{
    const Fault *best = nullptr;
    for (const Fault &fault : faults) {
        // Prefixes are compared byte by byte, not by folder: "/yr" also covers "/yrx". Of two
        // equally long matches the earlier one stays. The result points into the caller's list and
        // lives no longer than it.
        if (rawPath.startsWith(fault.prefix) && (!best || fault.prefix.size() > best->prefix.size()))
            best = &fault;
    }
    return best;
}

bool replacesAnswer(const Fault &fault)
{
    return fault.mode == Fault::Mode::Status || fault.mode == Fault::Mode::Empty
           || fault.mode == Fault::Mode::Garbage || fault.mode == Fault::Mode::Flood;
}

} // namespace dataserver
