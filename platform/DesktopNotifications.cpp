/*
 * Sends messages as desktop notifications over D-Bus and turns the service's signals back into Qt
 * signals. The constructor settles whether a session bus is there; show then sends without
 * blocking, and the reply brings the id under which the message is kept in m_shown. Later signals
 * find the message by that id, until the close signal drops it.
 */
#include "platform/DesktopNotifications.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDebug>
#include <QUrl>

namespace brisquel {

namespace {
const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");
} // namespace

DesktopNotifications::DesktopNotifications(QObject *parent) : QObject(parent)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    m_available = bus.isConnected();
    if (!m_available) {
        qWarning().noquote() << "no D-Bus session: notifications are only recorded:" << bus.lastError().message();
        return;
    }
    bus.connect(kService, kPath, kInterface, QStringLiteral("ActionInvoked"), this,
                SLOT(onActionInvoked(uint, QString)));
    bus.connect(kService, kPath, kInterface, QStringLiteral("NotificationClosed"), this, SLOT(onClosed(uint, uint)));
}

// True means the call was sent, not that it succeeded: a refusal arrives later through failed.
bool DesktopNotifications::show(const PushMessage &message, const QString &iconPath, const QString &countIconPath)
{
    if (!m_available) {
        qInfo().noquote() << "notification recorded, not shown:" << message.text();
        return false;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Notify"));
    // The urgency hint has to travel as a byte, hence the uchar.
    const QVariantMap hints{{QStringLiteral("image-path"), QUrl::fromLocalFile(iconPath).toString()},
                            {QStringLiteral("desktop-entry"), QStringLiteral(BRISQUEL_APP_ID)},
                            {QStringLiteral("urgency"), QVariant::fromValue(uchar(1))}};
    // Id 0 asks for a new notification instead of replacing one, and -1 leaves the expiry to the
    // service. The action list pairs the key "default", which onActionInvoked checks for, with its
    // label.
    call << QStringLiteral("Brisquel") << uint(0) << QUrl::fromLocalFile(countIconPath).toString() << message.title
         << message.message << QStringList{QStringLiteral("default"), QStringLiteral("Open")} << hints << int(-1);
    auto *watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, message] {
        watcher->deleteLater();
        const QDBusPendingReply<uint> reply = *watcher;
        if (reply.isError()) {
            qWarning().noquote() << "notification not shown:" << reply.error().message();
            emit failed(reply.error().message());
            return;
        }
        m_shown.insert(reply.value(), message);
    });
    return true;
}

void DesktopNotifications::onActionInvoked(uint id, const QString &actionKey)
{
    // Ids that are not in m_shown are ignored.
    const auto found = m_shown.constFind(id);
    if (found == m_shown.constEnd() || actionKey != QLatin1String("default"))
        return;
    emit clicked(*found);
}

void DesktopNotifications::onClosed(uint id, uint)
{
    m_shown.remove(id);
}

} // namespace brisquel
