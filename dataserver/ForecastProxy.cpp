/*
 * Turns a proxy query into a local target and keeps answers under that target. proxiedTarget
 * admits an address only after its origin, characters and path have passed, while ProxyCache
 * bounds what it holds by age, count and body size. Callers hand in the time, so expiry follows
 * their clock.
 */
#include "ForecastProxy.h"

#include "SafePath.h"

#include <algorithm>

namespace dataserver {

// Later ampersands belong to the value: "a=1&u=x?b=2&c=3" gives "x?b=2&c=3".
static QByteArray queryValueU(const QByteArray &rawQuery)
{
    if (rawQuery.startsWith("u="))
        return rawQuery.mid(2);
    const qsizetype at = rawQuery.indexOf("&u=");
    return at < 0 ? QByteArray() : rawQuery.mid(at + 3);
}

std::optional<QByteArray> proxiedTarget(const QByteArray &rawQuery, quint16 ownPort)
{
    const QByteArray address = QByteArray::fromPercentEncoding(queryValueU(rawQuery));
    const QByteArray port = QByteArray::number(ownPort);
    for (const QByteArray &host : {QByteArray("127.0.0.1"), QByteArray("localhost")}) {
        const QByteArray origin = "http://" + host + ':' + port;
        // Matching the slash after the port keeps port 80 from accepting an address on port 8080.
        if (!address.startsWith(origin + "/yr/"))
            continue;
        const QByteArray target = address.mid(origin.size());
        const qsizetype question = target.indexOf('?');
        // This has to follow the decoding, which turns "%0A" into a real line break.
        const bool printable = std::all_of(target.begin(), target.end(), [](char c) { return c > 0x20 && c < 0x7f; });
        if (printable && safeRelativePath(question < 0 ? target : target.left(question)))
            return target;
    }
    return std::nullopt;
}

std::optional<Response> ProxyCache::find(const QByteArray &target, const QDateTime &now) const
{
    const auto it = m_entries.constFind(target);
    // An answer exactly 1800 seconds old has expired; it stays in the table until the next store
    // drops it.
    if (it == m_entries.cend() || it->storedAt.secsTo(now) >= keepSeconds)
        return std::nullopt;
    return it->response;
}

void ProxyCache::store(const QByteArray &target, const Response &response, const QDateTime &now)
{
    if (response.body.size() > maxBodyBytes || !response.file.isEmpty())
        return;
    dropExpired(now);
    // Replacing a known target does not grow the table, so only a new one pushes out the oldest.
    if (m_entries.size() >= maxEntries && !m_entries.contains(target)) {
        auto oldest = m_entries.begin();
        for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
            if (it->storedAt < oldest->storedAt)
                oldest = it;
        }
        m_entries.erase(oldest);
    }
    m_entries.insert(target, Entry{response, now});
}

void ProxyCache::dropExpired(const QDateTime &now)
{
    m_entries.removeIf([&now](const auto &entry) { return entry.value().storedAt.secsTo(now) >= keepSeconds; });
}

} // namespace dataserver
