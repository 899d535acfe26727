#pragma once
// Shared by the fuzz harnesses: the input as Qt bytes, a quiet log, and checks whose failure
// is a finding.

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace brisquel::fuzz {

inline QByteArray bytes(const uint8_t *data, size_t size)
{
    return QByteArray(reinterpret_cast<const char *>(data), qsizetype(size));
}

/// The parsers warn about what they refuse; millions of such lines would only slow the run.
inline void silenceLog()
{
    static const bool once = [] {
        qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &message) {
            if (type == QtFatalMsg) {
                std::fprintf(stderr, "%s\n", qPrintable(message));
                std::abort();
            }
        });
        return true;
    }();
    (void)once;
}

/// A property that must hold for every input; its failure aborts, which the fuzzer keeps.
inline void require(bool holds, const char *what, const QByteArray &detail = {})
{
    if (holds)
        return;
    std::fprintf(stderr, "fuzz property broken: %s [%s]\n", what, detail.toPercentEncoding("/?=&:").constData());
    std::abort();
}

} // namespace brisquel::fuzz
