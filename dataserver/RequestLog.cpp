/*
 * Appends one JSON line per request to a log file.
 */
#include "RequestLog.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace dataserver {

bool RequestLog::open(const QString &path, QString *error)
{
    // The file stays closed here, which turns every later write into a no-op.
    if (path.isEmpty())
        return true;
    m_file.setFileName(path);
    // Append keeps the lines of earlier runs.
    if (m_file.open(QIODevice::WriteOnly | QIODevice::Append))
        return true;
    *error = QStringLiteral("cannot open log file %1: %2").arg(path, m_file.errorString());
    return false;
}

void RequestLog::write(const QDateTime &time, const QByteArray &method, const QByteArray &target, int status)
{
    if (!m_file.isOpen())
        return;
    m_file.write(logLine(time, method, target, status));
    m_file.flush();
}

QByteArray logLine(const QDateTime &time, const QByteArray &method, const QByteArray &target, int status)
{
    const QJsonObject entry{
        {QStringLiteral("t"), time.toUTC().toString(Qt::ISODateWithMs)},
        {QStringLiteral("method"), QString::fromLatin1(method)},
        {QStringLiteral("target"), QString::fromLatin1(target)},
        {QStringLiteral("status"), status},
    };
    // JSON escapes line breaks inside strings, so this '\n' is the only one and a reader can split
    // the log by lines.
    return QJsonDocument(entry).toJson(QJsonDocument::Compact) + '\n';
}

} // namespace dataserver
