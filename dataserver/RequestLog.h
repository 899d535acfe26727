#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QString>

namespace dataserver {

// One JSON object per request and line, flushed at once so that a reader who got
// the answer also finds its line.
class RequestLog
{
public:
    // An empty path keeps no log.
    bool open(const QString &path, QString *error);
    void write(const QDateTime &time, const QByteArray &method, const QByteArray &target, int status);

private:
    QFile m_file;
};

QByteArray logLine(const QDateTime &time, const QByteArray &method, const QByteArray &target, int status);

} // namespace dataserver
