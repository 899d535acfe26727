#pragma once

#include <QDateTime>
#include <QElapsedTimer>

namespace dataserver {

// The server's now: starts at a given moment (or the real clock) and runs on.
class ServerClock
{
public:
    explicit ServerClock(const QDateTime &start);
    QDateTime now() const; // UTC

private:
    QDateTime m_start;
    QElapsedTimer m_elapsed;
};

} // namespace dataserver
