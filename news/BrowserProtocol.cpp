/*
 * Turns JSON objects into newline-ended lines for sending and received bytes back into objects,
 * keeping an unfinished line in m_pending until the rest arrives.
 */
#include "news/BrowserProtocol.h"

#include <QJsonDocument>
#include <QJsonParseError>

namespace brisquel::BrowserProtocol {

QByteArray line(const QJsonObject &message)
{
    // Compact JSON escapes newlines inside strings, so the one added here is the only one in the
    // line.
    return QJsonDocument(message).toJson(QJsonDocument::Compact) + '\n';
}

QByteArray line(const char *type)
{
    return line(QJsonObject{{QStringLiteral("type"), QLatin1String(type)}});
}

bool LineReader::read(const QByteArray &data, QList<QJsonObject> &messages)
{
    if (m_broken)
        return false;
    m_pending += data;
    qsizetype start = 0;
    for (qsizetype end; (end = m_pending.indexOf('\n', start)) >= 0; start = end + 1) {
        const QByteArrayView text = QByteArrayView(m_pending).sliced(start, end - start);
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(text.toByteArray(), &error);
        m_broken = text.size() > kMaxLineBytes || error.error != QJsonParseError::NoError || !document.isObject();
        if (m_broken)
            return false;
        messages.append(document.object());
    }
    m_pending.remove(0, start);
    // An unfinished line past the limit breaks the stream at once, so m_pending cannot keep
    // growing while no newline comes.
    m_broken = m_pending.size() > kMaxLineBytes;
    return !m_broken;
}

} // namespace brisquel::BrowserProtocol
