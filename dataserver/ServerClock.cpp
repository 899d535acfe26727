/*
 * Runs a clock from a chosen UTC moment by adding the time elapsed since construction.
 */
#include "ServerClock.h"

namespace dataserver {

ServerClock::ServerClock(const QDateTime &start)
    : m_start(start.isValid() ? start.toUTC() : QDateTime::currentDateTimeUtc())
{
    m_elapsed.start();
}

QDateTime ServerClock::now() const
{
    return m_start.addMSecs(m_elapsed.elapsed());
}

} // namespace dataserver
