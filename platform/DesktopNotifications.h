#pragma once

#include "platform/PushMessage.h"

#include <QHash>
#include <QObject>
#include <QString>

namespace brisquel {

/// Notifications on a desktop through the freedesktop notification service on the session
/// D-Bus. Without a session bus or service nothing is shown: each notification is then only
/// recorded and logged. Calls never wait for the service.
class DesktopNotifications : public QObject {
    Q_OBJECT
public:
    explicit DesktopNotifications(QObject *parent = nullptr);

    /// Whether a session bus is there to take notifications.
    bool available() const { return m_available; }
    /// Shows a message with its icons (files on disk); false when it could only be recorded.
    bool show(const PushMessage &message, const QString &iconPath, const QString &countIconPath);

signals:
    /// The user clicked a notification shown by this object.
    void clicked(const PushMessage &message);
    /// The notification service refused or failed a notification.
    void failed(const QString &reason);

private slots:
    void onActionInvoked(uint id, const QString &actionKey);
    void onClosed(uint id, uint reason);

private:
    bool m_available = false;
    QHash<uint, PushMessage> m_shown;
};

} // namespace brisquel
