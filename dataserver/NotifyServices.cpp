/*
 * Ties the preference store, the push service and the scheduler together, starting them in the
 * order they depend on each other and handing each request path to the one that answers it.
 */
#include "NotifyServices.h"

#include "NotifyService.h"

namespace dataserver {

// Members are built in the order the header declares them, so the store and the push service exist
// before the scheduler that takes them and outlive it.
NotifyServices::NotifyServices(const ServerClock &clock, QObject *parent)
    : QObject(parent), m_push(m_store), m_scheduler(m_store, m_push, clock)
{
}

bool NotifyServices::start(const QString &databasePath, const QByteArray &seasonXml, const QByteArray &serverBase,
                           QString *error)
{
    // The first failure ends the start, so the scheduler runs only once the store and the push
    // channels are open.
    if (!m_store.open(databasePath, error) || !m_push.listen(error))
        return false;
    m_scheduler.start(seasonPushPlan(seasonXml), serverBase);
    return true;
}

std::optional<Response> NotifyServices::answer(const QString &path, const QByteArray &rawQuery)
{
    if (path == QLatin1String("notify/a.php"))
        return notifyUpload(m_store, rawQuery);
    if (path == QLatin1String("notify/checkMsgSetting.php"))
        return notifyFetch(m_store, rawQuery);
    if (path == QLatin1String("push/register"))
        return m_push.registerDevice(rawQuery);
    if (path == QLatin1String("push/send"))
        return m_push.sendNow(rawQuery);
    return std::nullopt;
}

} // namespace dataserver
