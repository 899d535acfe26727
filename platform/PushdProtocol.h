#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QList>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace brisquel::pushd {

/// Between the app and the desktop push client `brisquel-pushd`: one compact JSON object per
/// line over a local socket. The app sends commands ("cmd"), the client reports ("report").
QByteArray line(const QJsonObject &object);
/// The object of one received line; nothing for a line that is not a JSON object.
std::optional<QJsonObject> parseLine(const QByteArray &line);

/// The socket of the user's push client: "brisquel-pushd" in the runtime folder
/// (XDG_RUNTIME_DIR), or "brisquel-pushd-<uid>" in the temporary folder without one.
QString defaultSocketName();

/// Longest line either side accepts, its line feed included; a peer that sends more is cut off.
constexpr qsizetype kMaxLineBytes = 64 * 1024;

/// Cuts what one peer sends into lines. A line that grows beyond the limit ends the reading:
/// the lines before it are handed on, nothing of it or after it ever is.
class LineReader {
public:
    explicit LineReader(qsizetype limit = kMaxLineBytes) : m_limit(limit) {}

    /// Takes the bytes that arrived and appends each line they complete, line feed included;
    /// false, then and ever after, once a line is too long.
    bool feed(const QByteArray &bytes, QList<QByteArray> *lines);
    /// Feeds what the device holds, a limit's worth at a time.
    bool read(QIODevice &device, QList<QByteArray> *lines);

private:
    QByteArray m_partial; ///< the start of a line whose line feed has not come yet
    qsizetype m_limit;
    bool m_tooLong = false;
};

} // namespace brisquel::pushd
