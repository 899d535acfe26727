#pragma once

#include "HttpMessage.h"
#include "NotifyStore.h"
#include "PushSchedule.h"
#include "PushService.h"

#include <QObject>
#include <optional>

namespace dataserver {

class ServerClock;

// The notification service, the push service it sends through and its scheduler, behind the
// paths "/notify/..." and "/push/...".
class NotifyServices : public QObject
{
    Q_OBJECT
public:
    NotifyServices(const ServerClock &clock, QObject *parent = nullptr);

    // Opens the database (empty path: memory only), opens the push channels and starts sending
    // the season's messages.
    bool start(const QString &databasePath, const QByteArray &seasonXml, const QByteArray &serverBase,
               QString *error);
    // The answer for a path of these services; nothing for any other path.
    std::optional<Response> answer(const QString &path, const QByteArray &rawQuery);

    PushService &push() { return m_push; }
    PushScheduler &scheduler() { return m_scheduler; }
    NotifyStore &store() { return m_store; }

private:
    NotifyStore m_store;
    PushService m_push;
    PushScheduler m_scheduler;
};

} // namespace dataserver
