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

/// The socket name of the user's push client.
QString defaultSocketName();

/// Longest line either side accepts; a peer that sends more is cut off.
constexpr qsizetype kMaxLineBytes = 64 * 1024;

/// Takes every complete line the device holds; false when a line grows beyond kMaxLineBytes.
bool readLines(QIODevice &device, QList<QByteArray> *lines);

} // namespace brisquel::pushd
