#pragma once

#include "platform/PushMessage.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QUrl>

namespace brisquel {

/// What the app gives its push client once per set-up.
struct PushClientSettings {
    QString sender;                  ///< the push service's 12-digit sender (project) number
    QStringList notificationIcons;   ///< six, "gcm/umbrella.png" ...
    QStringList countIcons;          ///< eleven, "gcm/0.png" ... "gcm/!.png"
    bool vibrate = true;
    bool showWhileRunning = true;
};

/// A notification as the client showed it (or, without a notification service, would have).
struct ShownNotification {
    PushMessage message;
    QString icon;       ///< one of the notification icons
    QString countIcon;  ///< one of the count icons
    bool displayed = false; ///< false: only recorded (no desktop notification service)
};

/// The phone's push-messaging client as the app sees it: registration is asynchronous and ends
/// with `registered`, after which `registrationId` reads the id; every other report comes as a
/// signal of its own; incoming messages are shown as notifications, also while the app runs.
class PushClient : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual void configure(const PushClientSettings &settings) { m_settings = settings; }
    const PushClientSettings &settings() const { return m_settings; }
    /// The address of the push service (the maker's data server).
    virtual void setServiceBase(const QUrl &base) { m_serviceBase = base; }
    QUrl serviceBase() const { return m_serviceBase; }

    /// A line telling whether the client can work here (logged by the caller).
    virtual QString checkSetup() const = 0;
    /// Puts the icon files where the notification service reads them, unless they are there.
    virtual void installIcons() = 0;
    virtual void registerDevice() = 0;
    virtual QString registrationId() const = 0;

    /// The data of the notification that started the app, from its launch argument.
    QHash<QString, QString> launchData(const QString &argument) const { return launchDataFromArgument(argument); }

    /// Every notification shown in this run, in order.
    const QList<ShownNotification> &shownNotifications() const { return m_shown; }

signals:
    void registered();
    void unregistered();
    void message(const PushMessage &message);
    void error(const QString &text);
    void recoverableError(const QString &text);
    void registrationError(const QString &text);
    void resourceError(const QString &text);

protected:
    /// Chooses the icons for a message by its type and count and records it.
    ShownNotification recordShown(const PushMessage &message, bool displayed);

private:
    PushClientSettings m_settings;
    QUrl m_serviceBase;
    QList<ShownNotification> m_shown;
};

} // namespace brisquel
