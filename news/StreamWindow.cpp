/*
 * Slides a window of at most 20 ids over a cache from which nothing is removed; the caller stores
 * a message first, then adds its id at one end and applies the returned change to its own rows.
 */
#include "news/StreamWindow.h"

namespace brisquel {

void StreamWindow::store(const StreamMessage &message)
{
    m_cache.insert(message.id, message);
}

const StreamMessage *StreamWindow::cached(qint64 id) const
{
    const auto it = m_cache.constFind(id);
    return it == m_cache.cend() ? nullptr : &*it;
}

std::optional<qint64> StreamWindow::newestRow() const
{
    return m_rows.isEmpty() ? std::nullopt : std::optional<qint64>(m_rows.first());
}

std::optional<qint64> StreamWindow::oldestRow() const
{
    return m_rows.isEmpty() ? std::nullopt : std::optional<qint64>(m_rows.last());
}

StreamWindow::Change StreamWindow::add(qint64 id, End end)
{
    Change change;
    if (!isCached(id))
        return change;
    m_lastTweet = std::max(m_lastTweet, id);
    // The strict comparison also refuses duplicates: with rows 9, 8, 7, a 9 at the top or a 7 at
    // the bottom makes no row.
    const bool fits = m_rows.isEmpty() || (end == End::Top ? id > m_rows.first() : id < m_rows.last());
    if (!fits)
        return change;
    change.added = true;
    if (end == End::Top)
        m_rows.prepend(id);
    else
        m_rows.append(id);
    if (m_rows.size() > kMaxRows)
        change.removed = end == End::Top ? m_rows.takeLast() : m_rows.takeFirst();
    return change;
}

} // namespace brisquel
