#pragma once

#include "NotifyStore.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

class QTimer;

namespace dataserver {

class PushService;
class ServerClock;

// One message the notification service sends to every registration that wants its kind.
struct PlannedPush {
    enum class Kind { Weekend, Session, Results };
    Kind kind = Kind::Weekend;
    QDateTime at;          // UTC
    QString session;       // "fp1" ... "rac"; empty for the weekend reminder
    bool practice = false; // free practice or warm-up
    int weekend = 0;       // race index
    QString gpname;
    QString ccode;
};

// The weekend reminder 3 days before a weekend's first session, a reminder 15 minutes before
// each session and the results alert once a session's results are in (its length after the
// start and 10 minutes more), for every weekend of a season file, in time order.
QList<PlannedPush> seasonPushPlan(const QByteArray &seasonXml);

// Whether a device with these preferences is sent the message.
bool wantedBy(const PlannedPush &push, const NotifyPreferences &preferences);

// The eight fields of the message in the device's language: id, count, title, message, type,
// info ("reminder" or "results"), picture address (the weekend's flag) and link address.
QStringList pushFields(const PlannedPush &push, const QString &language, const QString &id,
                       const QByteArray &serverBase);

// Sends each planned message when the server's clock passes its moment, from the server's
// start on, to the registrations whose preferences want it.
class PushScheduler : public QObject
{
    Q_OBJECT
public:
    PushScheduler(const NotifyStore &store, PushService &push, const ServerClock &clock, QObject *parent = nullptr);

    void start(const QList<PlannedPush> &plan, const QByteArray &serverBase);
    // Sends what became due since the last look.
    void sendDue();

private:
    const NotifyStore &m_store;
    PushService &m_push;
    const ServerClock &m_clock;
    QTimer *m_timer;
    QList<PlannedPush> m_plan;
    QByteArray m_base;
    QDateTime m_sentUpTo;
    int m_sent = 0;
};

} // namespace dataserver
