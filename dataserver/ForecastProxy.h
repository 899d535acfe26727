#pragma once

#include "HttpMessage.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <optional>

namespace dataserver {

// The target ("/yr/...") that a proxy query names when its u value is an address
// under this server's own forecast base; nothing for any other address. The u value
// is everything after "u=", percent-decoded once (the app sends it unencoded).
std::optional<QByteArray> proxiedTarget(const QByteArray &rawQuery, quint16 ownPort);

// Successful answers kept per target for 30 minutes; the number of targets and the
// size of each kept answer are bounded, and answers sent from disk are not kept.
class ProxyCache
{
public:
    static constexpr qint64 keepSeconds = 30 * 60;
    static constexpr int maxEntries = 256;
    static constexpr qsizetype maxBodyBytes = 1024 * 1024;

    std::optional<Response> find(const QByteArray &target, const QDateTime &now) const;
    void store(const QByteArray &target, const Response &response, const QDateTime &now);

private:
    struct Entry {
        Response response;
        QDateTime storedAt;
    };
    void dropExpired(const QDateTime &now);
    QHash<QByteArray, Entry> m_entries;
};

} // namespace dataserver
