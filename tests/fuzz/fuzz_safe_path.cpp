// The stand-in server's path check: a request path either maps below the data folder or is
// refused, whatever its encoding.
#include "FuzzSupport.h"

#include "SafePath.h"

#include <QStringList>

using namespace dataserver;

// Passes the raw bytes to the path check and ends early when it refuses them. An accepted path
// must be relative, hold no backslash or NUL, and split into segments that cannot step out of
// their folder. The accepted path is printed with any failure.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray raw = brisquel::fuzz::bytes(data, size);
    const std::optional<QString> path = safeRelativePath(raw);
    if (!path)
        return 0;
    const QByteArray shown = path->toUtf8();
    brisquel::fuzz::require(!path->startsWith(QLatin1Char('/')), "relative", shown);
    brisquel::fuzz::require(!path->contains(QLatin1Char('\\')) && !path->contains(QChar(0)),
                            "no backslash or NUL", shown);
    const QStringList segments = path->split(QLatin1Char('/'));
    for (qsizetype i = 0; i < segments.size(); ++i) {
        const QString &segment = segments[i];
        brisquel::fuzz::require(segment != QLatin1String("..") && segment != QLatin1String("."),
                                "no dot segment", shown);
        // Only the last segment may be empty: "a/b/" passes, "a//b" fails at index 1.
        brisquel::fuzz::require(!segment.isEmpty() || i == segments.size() - 1, "no empty segment", shown);
    }
    return 0;
}
