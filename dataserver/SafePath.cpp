/*
 * Turns the raw path of a request into a file inside a given folder. The path is first judged as
 * text alone; the file is then looked up with its links resolved and tested again for lying
 * inside, and only that resolved file is read.
 */
#include "SafePath.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

namespace dataserver {

// Looks at the raw bytes, because a decoded "%2f" could no longer be told from a real slash. Lower
// case covers both spellings.
static bool hasEncodedSeparator(const QByteArray &rawPath)
{
    const QByteArray lower = rawPath.toLower();
    return lower.contains("%2f") || lower.contains("%5c") || lower.contains("%00");
}

std::optional<QString> safeRelativePath(const QByteArray &rawPath)
{
    if (!rawPath.startsWith('/') || rawPath.contains('\\') || hasEncodedSeparator(rawPath))
        return std::nullopt;
    // Decoded once only: "%252e" becomes the literal text "%2e", not a dot.
    const QByteArray decoded = QByteArray::fromPercentEncoding(rawPath.mid(1));
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString path = utf8(decoded);
    if (utf8.hasError() || path.contains(QChar(0)) || path.contains(QLatin1Char('\\')))
        return std::nullopt;
    // The path "/" gives an empty string, which differs from a refusal.
    if (path.isEmpty())
        return path;
    const QStringList segments = path.split(QLatin1Char('/'));
    for (qsizetype i = 0; i < segments.size(); ++i) {
        const QString &segment = segments[i];
        // "a/" splits into "a" and an empty last segment and is allowed; "a//b" is not.
        const bool trailingSlash = segment.isEmpty() && i == segments.size() - 1;
        if ((segment.isEmpty() && !trailingSlash) || segment == QLatin1String(".")
            || segment == QLatin1String(".."))
            return std::nullopt;
    }
    return path;
}

FileRead findFileUnder(const QString &dataDir, const QString &relativePath, QString *canonical, qint64 *size)
{
    const QString root = QFileInfo(dataDir).canonicalFilePath();
    const QFileInfo info(QDir(dataDir).filePath(relativePath));
    *canonical = info.canonicalFilePath();
    // The slash after the root matters: without it "/data2/x" would count as inside "/data".
    if (root.isEmpty() || canonical->isEmpty() || !info.isFile()
        || !canonical->startsWith(root + QLatin1Char('/')))
        return FileRead::Missing;
    *size = info.size();
    if (*size > maxServedFileBytes)
        return FileRead::TooLarge;
    return QFileInfo(*canonical).isReadable() ? FileRead::Ok : FileRead::Unreadable;
}

FileRead readFileUnder(const QString &dataDir, const QString &relativePath, QByteArray *contents)
{
    QString canonical;
    qint64 size = 0;
    const FileRead found = findFileUnder(dataDir, relativePath, &canonical, &size);
    if (found != FileRead::Ok)
        return found;
    QFile file(canonical);
    if (!file.open(QIODevice::ReadOnly))
        return FileRead::Unreadable;
    *contents = file.read(maxServedFileBytes + 1);
    // One byte more than the limit was requested, so a file that has grown since its size was
    // taken is noticed.
    if (contents->size() > maxServedFileBytes)
        return FileRead::TooLarge;
    return FileRead::Ok;
}

} // namespace dataserver
