#pragma once

// The memory of this process, for the benchmarks that print what a piece of work holds.

#include <QByteArray>
#include <QFile>
#include <QString>

namespace brisquel::bench {

/// A line of a process's /proc status in KiB ("VmRSS:", "VmHWM:"), 0 when it cannot be read;
/// `process` is a pid, or "self".
inline long statusKb(const QByteArray &field, const QString &process = QStringLiteral("self"))
{
    QFile status(QStringLiteral("/proc/%1/status").arg(process));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(field.size()).trimmed().split(' ').value(0).toLong();
    }
    return 0;
}

/// This process's resident memory in KiB.
inline long residentKb()
{
    return statusKb("VmRSS:");
}

/// This process's peak resident memory in KiB.
inline long peakResidentKb()
{
    return statusKb("VmHWM:");
}

} // namespace brisquel::bench
