#include "platform/PushdProtocol.h"

#include <QJsonDocument>

#include <algorithm>
#include <QStandardPaths>
#include <unistd.h>

namespace brisquel::pushd {

QByteArray line(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
}

std::optional<QJsonObject> parseLine(const QByteArray &line)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(line.trimmed(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}

bool readLines(QIODevice &device, QList<QByteArray> *lines)
{
    while (device.canReadLine())
        lines->append(device.readLine(kMaxLineBytes + 1));
    return device.bytesAvailable() <= kMaxLineBytes
           && std::none_of(lines->cbegin(), lines->cend(), [](const QByteArray &l) { return l.size() > kMaxLineBytes; });
}

QString defaultSocketName()
{
    return QStringLiteral("brisquel-pushd-%1").arg(getuid());
}

} // namespace brisquel::pushd
