#include "notify/notification.h"

#include "platform/DownloadQueue.h"
#include "platform/GcmIcons.h"
#include "platform/LocalStore.h"
#include "platform/Log.h"
#include "platform/PushClient.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace brisquel {

namespace {

const QString kRegistrationKey = QStringLiteral("notificationID");
const QString kUploadItem = QStringLiteral("upload");
const QString kFetchItem = QStringLiteral("fetch");

QString flagText(const LocalStore &store, const QString &key)
{
    return store.load(key).truth() ? QStringLiteral("true") : QStringLiteral("false");
}

} // namespace

QString notificationStoreName(const QString &appId)
{
    return appId.contains(QLatin1String("Velmarsh")) ? QStringLiteral("Velmarsh") : QStringLiteral("Brisquel");
}

QUrl preferencesUploadAddress(const QUrl &dataServer, const QString &appId, const LocalStore &store)
{
    // The values go in as they are, as the service reads them.
    const QString query = QStringLiteral("notify/a.php?a=s&i=") + appId + QStringLiteral("&r=")
            + store.load(kRegistrationKey).toText() + QStringLiteral("&1=") + flagText(store, QStringLiteral("GPRemind"))
            + QStringLiteral("&2=") + flagText(store, QStringLiteral("SessionRemind")) + QStringLiteral("&3=")
            + flagText(store, QStringLiteral("ResultAlert")) + QStringLiteral("&4=false&5=false&6=")
            + flagText(store, QStringLiteral("ignoreFP")) + QStringLiteral("&l=")
            + store.load(QStringLiteral("interfaceLanguage")).toText();
    return dataServer.resolved(QUrl(query));
}

QUrl preferencesFetchAddress(const QUrl &dataServer, const QString &appId, const QString &registrationId)
{
    return dataServer.resolved(
            QUrl(QStringLiteral("notify/checkMsgSetting.php?i=") + appId + QStringLiteral("&r=") + registrationId));
}

std::optional<QHash<QString, int>> fetchedPreferences(const QByteArray &answer)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(answer, &error);
    if (error.error != QJsonParseError::NoError || !document.isArray() || document.array().isEmpty())
        return std::nullopt;
    const QJsonObject first = document.array().first().toObject();
    QHash<QString, int> preferences;
    for (const QString &key : notificationPreferenceKeys()) {
        const QJsonValue value = first.value(key);
        if (!value.isDouble() || (value.toDouble() != 0 && value.toDouble() != 1))
            return std::nullopt;
        preferences.insert(key, value.toInt());
    }
    return preferences;
}

notification::notification(PushClient &client, const NotificationSetup &setup, QObject *parent)
    : QObject(parent),
      m_client(client),
      m_setup(setup),
      m_upload(new DownloadQueue(QStringLiteral("Notification upload"), this)),
      m_fetch(new DownloadQueue(QStringLiteral("Notification settings"), this))
{
    const QString directory = setup.storeDirectory.isEmpty() ? LocalStore::defaultDirectory() : setup.storeDirectory;
    m_store = std::make_unique<LocalStore>(directory, notificationStoreName(setup.appId));

    connect(&client, &PushClient::registered, this, &notification::getRegID);
    connect(&client, &PushClient::error, this, [this](const QString &t) { logEvent(QStringLiteral("Error N01."), t); });
    connect(&client, &PushClient::unregistered, this,
            [this] { logEvent(QStringLiteral("Error N02."), QStringLiteral("unregistered")); });
    connect(&client, &PushClient::recoverableError, this,
            [this](const QString &t) { logEvent(QStringLiteral("Error N03."), t); });
    connect(&client, &PushClient::registrationError, this,
            [this](const QString &t) { logEvent(QStringLiteral("Error N04."), t); });
    connect(&client, &PushClient::resourceError, this,
            [this](const QString &t) { logEvent(QStringLiteral("Error N05."), t); });
    connect(&client, &PushClient::message, this,
            [this](const PushMessage &m) { logEvent(QStringLiteral("Error N06."), QStringLiteral("message ") + m.text()); });

    connect(m_upload, &DownloadQueue::itemCompleted, this, [this](const QString &) {
        qCInfo(eventLog).noquote() << "notification settings uploaded:" << m_upload->text(kUploadItem).left(200);
        emit uploadAnswered(true);
    });
    connect(m_upload, &DownloadQueue::itemFailed, this, [this](const QString &, const QString &reason) {
        qInfo().noquote() << "notification settings not uploaded:" << reason;
        emit uploadAnswered(false);
    });
    connect(m_fetch, &DownloadQueue::itemCompleted, this, &notification::handleSettings);
    connect(m_fetch, &DownloadQueue::itemFailed, this, [this](const QString &, const QString &reason) {
        qInfo().noquote() << "notification settings not fetched:" << reason;
        emit settingsHandled(false);
    });

    PushClientSettings settings;
    settings.sender = setup.sender;
    settings.notificationIcons = GcmIcons::notificationIconNames();
    settings.countIcons = GcmIcons::countIconNames();
    client.configure(settings);
    client.setServiceBase(setup.dataServer);
    qCInfo(eventLog).noquote() << "push client set-up:" << client.checkSetup();
    client.installIcons();

    if (!m_store->contains(kRegistrationKey))
        registerDevice();
    else
        getSettings();
}

notification::~notification() = default;

QString notification::getAppID()
{
    return QStringLiteral(BRISQUEL_APP_ID);
}

void notification::registerDevice()
{
    m_client.registerDevice();
}

void notification::getRegID()
{
    m_store->save(kRegistrationKey, StoreValue::text(m_client.registrationId()));
    saveSettingToDB();
    getSettings();
}

void notification::saveSettingToDB()
{
    m_upload->empty();
    if (!m_store->contains(kRegistrationKey))
        return;
    m_upload->append(kUploadItem, preferencesUploadAddress(m_setup.dataServer, m_setup.appId, *m_store));
    m_upload->start();
}

void notification::getSettings()
{
    m_fetch->empty();
    m_fetch->append(kFetchItem, preferencesFetchAddress(m_setup.dataServer, m_setup.appId,
                                                        m_store->load(kRegistrationKey).toText()));
    m_fetch->start();
}

void notification::handleSettings()
{
    const std::optional<QHash<QString, int>> preferences = fetchedPreferences(m_fetch->content(kFetchItem));
    if (preferences) {
        for (const QString &key : notificationPreferenceKeys())
            m_store->save(key, StoreValue::number(preferences->value(key)));
    } else {
        qCInfo(eventLog).noquote() << "notification settings answer kept nothing:" << m_fetch->text(kFetchItem).left(200);
    }
    emit settingsHandled(preferences.has_value());
}

void notification::logEvent(const QString &code, const QString &text)
{
    qInfo().noquote() << code << text;
}

} // namespace brisquel
