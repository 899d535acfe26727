#pragma once

#include "news/StreamRules.h"

#include <QHash>
#include <QList>

#include <optional>

namespace brisquel {

/// The team stream's messages without their drawing: `tweetCache` (every message received in
/// the panel's life, by id) and the window of at most 20 rows over it, newest first.
///
/// The rows always stay in strictly falling id order: a message is put at the top only when it
/// is newer than the newest row and at the bottom only when it is older than the oldest, so
/// answers that repeat or jump back never make a second row for one message.
class StreamWindow {
public:
    static constexpr int kMaxRows = 20;
    enum class End { Top, Bottom };

    /// What adding did: whether a row was made, and the id of a row that left the window.
    struct Change {
        bool added = false;
        std::optional<qint64> removed;
    };

    /// Keeps the message in the cache (a later copy of an id replaces the earlier one).
    void store(const StreamMessage &message);
    const StreamMessage *cached(qint64 id) const;
    bool isCached(qint64 id) const { return m_cache.contains(id); }
    int cacheSize() const { return int(m_cache.size()); }

    /// Adds the cached message `id` as a row at one end; at most 20 rows stay, the one at the
    /// other end leaving. `lastTweet` follows every id added.
    Change add(qint64 id, End end);

    const QList<qint64> &rows() const { return m_rows; }
    std::optional<qint64> newestRow() const;
    std::optional<qint64> oldestRow() const;
    qint64 lastTweet() const { return m_lastTweet; }

private:
    QHash<qint64, StreamMessage> m_cache;
    QList<qint64> m_rows;
    qint64 m_lastTweet = 0;
};

} // namespace brisquel
