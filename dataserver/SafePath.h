#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace dataserver {

// Client-named files are read up to this size; larger ones are not served.
constexpr qint64 maxServedFileBytes = 16 * 1024 * 1024;

// Percent-decodes a raw request path once and returns it without its leading '/',
// or nothing when it could leave its folder: "." or ".." segments, empty segments,
// encoded slashes or backslashes, backslashes, NUL, or text that is not UTF-8.
std::optional<QString> safeRelativePath(const QByteArray &rawPath);

enum class FileRead { Ok, Missing, TooLarge, Unreadable };

// Finds dataDir/relativePath if it is a regular file that really lies inside dataDir (links
// are resolved first) and is at most maxServedFileBytes long: its resolved path and size.
FileRead findFileUnder(const QString &dataDir, const QString &relativePath, QString *canonical, qint64 *size);

// Reads the file findFileUnder finds.
FileRead readFileUnder(const QString &dataDir, const QString &relativePath, QByteArray *contents);

} // namespace dataserver
