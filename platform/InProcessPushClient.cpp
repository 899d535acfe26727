/*
 * Holds the push channel in the app's own process and passes its signals on as those of
 * PushClient. A registration starts in one of two ways: quietly, once the settings and the service
 * base are both known and an id is on disk, or on request through registerDevice. Either way the
 * saved id goes to the channel and the id it reports is written back to the state directory.
 */
#include "platform/InProcessPushClient.h"

#include "platform/GcmIcons.h"
#include "platform/PushChannel.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QSaveFile>

namespace brisquel {

namespace {
const QString kRegistrationFile = QStringLiteral("push-registration");
}

QString loadPushRegistration(const QString &directory)
{
    QFile file(QDir(directory).filePath(kRegistrationFile));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // A missing file and an empty one both read as an empty id, which means no registration.
    return QString::fromUtf8(file.read(1024)).trimmed();
}

void savePushRegistration(const QString &directory, const QString &registrationId)
{
    QDir().mkpath(directory);
    QSaveFile file(QDir(directory).filePath(kRegistrationFile));
    // Saving an empty id writes zero bytes, which is not below 0, so it commits an empty file. If
    // any step fails, QSaveFile leaves the previous id in place.
    if (!file.open(QIODevice::WriteOnly) || file.write(registrationId.toUtf8()) < 0 || !file.commit())
        qWarning().noquote() << "push registration not kept:" << file.errorString();
}

InProcessPushClient::InProcessPushClient(const QString &appId, const QString &stateDirectory, QObject *parent)
    : PushClient(parent), m_appId(appId), m_stateDirectory(stateDirectory), m_channel(new PushChannel(this))
{
    connect(m_channel, &PushChannel::registered, this, [this](const QString &id) { onRegistered(id); });
    connect(m_channel, &PushChannel::registrationFailed, this, &PushClient::registrationError);
    connect(m_channel, &PushChannel::message, this, &InProcessPushClient::onMessage);
    connect(m_channel, &PushChannel::recoverableError, this, &PushClient::recoverableError);
    connect(m_channel, &PushChannel::unregistered, this, [this] {
        // The id is cleared before the signal, so a listener that reads the file, or the next run,
        // finds no registration.
        savePushRegistration(m_stateDirectory, QString());
        emit unregistered();
    });
}

void InProcessPushClient::configure(const PushClientSettings &settings)
{
    PushClient::configure(settings);
    attachKnownRegistration();
}

void InProcessPushClient::setServiceBase(const QUrl &base)
{
    PushClient::setServiceBase(base);
    attachKnownRegistration();
}

void InProcessPushClient::attachKnownRegistration()
{
    // A device registered in an earlier run picks up its channel again, once per run.
    const QString known = loadPushRegistration(m_stateDirectory);
    // The sender and the base may arrive in either order: each setter calls here, and the one that
    // completes the pair starts the channel.
    if (m_attached || known.isEmpty() || settings().sender.isEmpty() || serviceBase().isEmpty())
        return;
    m_attached = true;
    m_channel->registerDevice(serviceBase(), m_appId, settings().sender, known);
}

QString InProcessPushClient::checkSetup() const
{
    return QStringLiteral("push client inside the app: messages are recorded as notifications, not shown");
}

void InProcessPushClient::installIcons()
{
    // Only a recorded notification names an icon here: drawing and writing the set waits for the
    // first message instead of weighing on a first start.
    m_iconsWanted = true;
}

void InProcessPushClient::writeWantedIcons()
{
    if (!m_iconsWanted)
        return;
    // Cleared before the attempt, so a failed install is reported once and not repeated with each
    // message.
    m_iconsWanted = false;
    const QStringList failed = GcmIcons::install(m_stateDirectory);
    if (!failed.isEmpty())
        emit resourceError(QStringLiteral("icons not installed: ") + failed.join(QLatin1String(", ")));
}

void InProcessPushClient::registerDevice()
{
    // Makes onRegistered announce the answer even when the id is the one already saved.
    m_registrationAsked = true;
    // Keeps a later configure or setServiceBase from registering a second time.
    m_attached = true;
    m_channel->registerDevice(serviceBase(), m_appId, settings().sender, loadPushRegistration(m_stateDirectory));
}

QString InProcessPushClient::registrationId() const
{
    return m_channel->registrationId();
}

void InProcessPushClient::onRegistered(const QString &id)
{
    // A service that forgot the device gives a new id: the app hears of it as a registration.
    const bool renewed = id != loadPushRegistration(m_stateDirectory);
    // Must follow the comparison above, which would otherwise find the new id already saved and
    // miss a renewal.
    savePushRegistration(m_stateDirectory, id);
    if (m_registrationAsked || renewed) {
        m_registrationAsked = false;
        emit registered();
    }
}

void InProcessPushClient::onMessage(const PushMessage &message)
{
    // Comes first because the notification recorded next may name one of these icons.
    writeWantedIcons();
    recordShown(message, false);
    emit this->message(message);
}

} // namespace brisquel
