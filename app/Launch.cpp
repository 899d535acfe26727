// The root's push side: the push component of every data set-up, and the start from a
// notification, whose screen opens once start-up has finished.
#include "app/MainRoot.h"

#include "app/NotificationLaunch.h"
#include "notify/notification.h"
#include "platform/Dialogs.h"
#include "platform/InProcessPushClient.h"
#include "platform/LocalStore.h"
#include "platform/PushdProtocol.h"
#include "platform/ResidentPushClient.h"
#include "platform/Stage.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFileInfo>

#include <utility>

namespace brisquel {

// The folder of the store in use wins over the configured one. The result can be empty when there
// is no store file and no folder was set.
QString main::storeDirectory() const
{
    const QString file = store() ? store()->filePath() : QString();
    return file.isEmpty() ? m_settings.storeDir : QFileInfo(file).absolutePath();
}

// Unlike storeDirectory(), this ignores the open store, falls back to the default folder and
// creates the folder.
QString main::deviceStateDirectory() const
{
    const QString directory = m_settings.storeDir.isEmpty() ? LocalStore::defaultDirectory() : m_settings.storeDir;
    QDir().mkpath(directory);
    return directory;
}

// Must run before createNotification() and onInvoke(), which both dereference m_pushClient.
void main::createPushClient()
{
    if (m_settings.residentPushClient) {
        m_pushClient = new ResidentPushClient(
                notification::getAppID(), pushd::defaultSocketName(),
                QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("brisquel-pushd")),
                m_settings.relaunchOptions, this);
        return;
    }
    m_pushClient = new InProcessPushClient(notification::getAppID(), deviceStateDirectory(), this);
}

// Can be called again: the old object is deleted, which also drops its connection, and the new one
// takes the current store folder and server address.
void main::createNotification()
{
    delete m_notification;
    m_notification = new notification(
            *m_pushClient,
            NotificationSetup{storeDirectory(), notification::getAppID(), dataServerBase(),
                              QStringLiteral(BRISQUEL_PUSH_SENDER)},
            this);
    connect(m_notification, &notification::uploadAnswered, this, &main::onNotificationUpload);
}

void main::onNotificationUpload(bool saved)
{
    if (saved) {
        m_uploadFailureTold = false;
        return;
    }
    // One toast per run of failures: for failed, failed, saved, failed, the first and the last
    // show it, because a saved upload clears the flag.
    if (std::exchange(m_uploadFailureTold, true))
        return;
    dialogs()->toast(_(QStringLiteral("Your notification choices will be sent when the app is online again.")));
}

void main::onInvoke(const QString &argument)
{
    if (m_invokeHandled)
        return;
    // Set before the data is looked at, so a first call without "info" also uses up the only
    // chance.
    m_invokeHandled = true;
    const QHash<QString, QString> data = m_pushClient->launchData(argument);
    if (!data.contains(QStringLiteral("info")))
        return;
    m_invokedInfo = data.value(QStringLiteral("info"));
    qInfo().noquote() << "started from a notification:" << m_invokedInfo;
    // The screen opens at the next finishedLoading event; one sent before this connection is
    // missed. m_launchHandled keeps a repeated event from opening the screen again.
    connect(stage(), &Stage::stageEvent, this, [this](const QString &name) {
        if (name == QLatin1String("finishedLoading") && !m_launchHandled) {
            m_launchHandled = true;
            launchInvoked();
        }
    });
}

// An info value that notificationLaunch() does not know leaves the current screen as it is.
// Otherwise open panels are closed first, then the screen is opened and the page view and event
// are recorded.
void main::launchInvoked()
{
    const std::optional<NotificationLaunch> launch = notificationLaunch(m_invokedInfo);
    if (!launch)
        return;
    killOpenPanels();
    if (launch->screen == NotificationLaunch::Screen::TeamStream)
        teamStreamHandler();
    else
        raceHistoryhandler();
    trackPageview(launch->pageView);
    trackEvent(categoryName(), QStringLiteral("Page"), launch->eventLabel);
}

} // namespace brisquel
