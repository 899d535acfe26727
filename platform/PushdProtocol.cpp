#include "platform/PushdProtocol.h"

#include <QJsonDocument>

#include <QDir>
#include <QFileInfo>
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

bool LineReader::feed(const QByteArray &bytes, QList<QByteArray> *lines)
{
    if (m_tooLong)
        return false;
    m_partial += bytes;
    qsizetype start = 0;
    for (qsizetype end = m_partial.indexOf('\n'); end >= 0; end = m_partial.indexOf('\n', start)) {
        if (end + 1 - start > m_limit)
            break;
        lines->append(m_partial.mid(start, end + 1 - start));
        start = end + 1;
    }
    m_partial.remove(0, start);
    // What is left holds no line feed within the limit: a line too long already, or still
    // short enough to be ended by one.
    m_tooLong = m_partial.size() >= m_limit;
    if (m_tooLong)
        m_partial.clear();
    return !m_tooLong;
}

bool LineReader::read(QIODevice &device, QList<QByteArray> *lines)
{
    while (device.bytesAvailable() > 0) {
        if (!feed(device.read(m_limit), lines))
            return false;
    }
    return !m_tooLong;
}

QString defaultSocketName()
{
    // The session's runtime folder is the user's own and ends with the session; without one, a
    // name in the temporary folder that carries the user's id.
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QFileInfo(runtime).isDir())
        return QDir(runtime).filePath(QStringLiteral("brisquel-pushd"));
    return QStringLiteral("brisquel-pushd-%1").arg(getuid());
}

} // namespace brisquel::pushd
