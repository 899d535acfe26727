#pragma once

// The resident memory of this process, for the benchmarks that print what a piece of work holds.

#include <QByteArray>
#include <QFile>

namespace brisquel::bench {

/// This process's resident memory in KiB (VmRSS), 0 when it cannot be read.
inline long residentKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    }
    return 0;
}

} // namespace brisquel::bench
