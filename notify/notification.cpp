/*
 * Keeps the notification preferences in a local store in step with the service's copy, and logs
 * what the push client reports. The constructor connects the client and two download queues, then
 * registers the device, uploads or fetches, depending on what the store holds. A choice made on
 * this device is listed as unsent in the store until an upload that carried it is answered with
 * "saved". While it is listed, fetched values do not replace it, and an upload goes ahead of the
 * fetch at start and after registration.
 */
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

#include <utility>

namespace brisquel {

namespace {

// The presence of this key in the store is what counts as being registered: without it the
// constructor registers and saveSettingToDB sends nothing.
const QString kRegistrationKey = QStringLiteral("notificationID");
const QString kUploadItem = QStringLiteral("upload");
const QString kFetchItem = QStringLiteral("fetch");

// The upload spells a flag as a word, while the fetched answer carries it as 0 or 1.
QString flagText(const LocalStore &store, const QString &key)
{
    return store.load(key).truth() ? QStringLiteral("true") : QStringLiteral("false");
}

// The keys are joined by spaces, so a key must not contain one. An empty list is saved as empty
// text, which unsentChoices reads back as no keys because it skips empty parts.
void saveUnsentChoices(LocalStore &store, const QStringList &keys)
{
    store.save(unsentChoicesKey(), StoreValue::text(keys.join(QLatin1Char(' '))));
}

} // namespace

// A case-sensitive match anywhere in the id: "Velmarsh.beta" gives the store "Velmarsh",
// "velmarsh" gives "Brisquel".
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
    // Resolved as a relative reference, so the server address needs its final slash to keep its
    // path: /x/ gives /x/notify/a.php, but /x gives /notify/a.php.
    return dataServer.resolved(QUrl(query));
}

QUrl preferencesFetchAddress(const QUrl &dataServer, const QString &appId, const QString &registrationId)
{
    return dataServer.resolved(
            QUrl(QStringLiteral("notify/checkMsgSetting.php?i=") + appId + QStringLiteral("&r=") + registrationId));
}

// All or nothing: one missing or unusable preference discards the answer, so a partial set is
// never applied. The answer must be a non-empty array, and its first element alone is read.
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
        // A missing key reads as undefined and fails the number test. So do true and "1"; 2 and
        // 0.5 are numbers but fail the range test.
        if (!value.isDouble() || (value.toDouble() != 0 && value.toDouble() != 1))
            return std::nullopt;
        preferences.insert(key, value.toInt());
    }
    return preferences;
}

QStringList unsentChoices(const LocalStore &store)
{
    return store.load(unsentChoicesKey()).toText().split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

// Picks the values to write, without writing them. With a fetched 1 and a stored number 0 the key
// is changed to 1, unless it is listed as unsent, in which case the 0 stays.
QList<std::pair<QString, StoreValue>> changedPreferences(const QHash<QString, int> &fetched, const LocalStore &store)
{
    const QStringList unsent = unsentChoices(store);
    QList<std::pair<QString, StoreValue>> changed;
    for (const QString &key : notificationPreferenceKeys()) {
        const StoreValue local = store.load(key);
        // A key absent from the answer also reads as 0 here, which is why contains is tested below
        // before the value is used.
        const int value = fetched.value(key);
        // A default stored as a truth value becomes the service's integer once.
        const bool same = local.kind == StoreValue::Kind::Number && local.toNumber() == value;
        if (fetched.contains(key) && !same && !unsent.contains(key))
            changed.append({key, StoreValue::number(value)});
    }
    return changed;
}

// The order matters: the store is opened first because getRegID writes to it, and the signals are
// connected before the client is configured or asked to register, so that no report is missed.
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

    // A completed transfer is not yet a success. The body must be exactly "saved" after trimming;
    // other text takes the same path as a failed transfer, and the choices stay unsent.
    connect(m_upload, &DownloadQueue::itemCompleted, this, [this](const QString &) {
        const QString answer = m_upload->text(kUploadItem).trimmed();
        const bool saved = answer == QLatin1String("saved");
        if (saved)
            qCInfo(eventLog).noquote() << "notification settings uploaded:" << answer;
        else
            qInfo().noquote() << "notification settings not saved by the service:" << answer.left(200);
        onUploaded(saved);
    });
    connect(m_upload, &DownloadQueue::itemFailed, this, [this](const QString &, const QString &reason) {
        qInfo().noquote() << "notification settings not uploaded:" << reason;
        // A failure goes through onUploaded too, so that a fetch waiting for this upload still
        // starts.
        onUploaded(false);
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

    // Three ways to start: with no registration id, register and go on in getRegID; with unsent
    // choices, upload and let onUploaded fetch afterwards; otherwise just fetch.
    if (!m_store->contains(kRegistrationKey)) {
        registerDevice();
    } else if (!unsentChoices(*m_store).isEmpty()) {
        m_fetchAfterUpload = true; // the service's copy lacks a choice of this device
        saveSettingToDB();
    } else {
        getSettings();
    }
}

notification::~notification() = default;

QString notification::getAppID()
{
    return QStringLiteral(BRISQUEL_APP_ID);
}

// Returns without an id; the client's registered signal brings it to getRegID.
void notification::registerDevice()
{
    m_client.registerDevice();
}

// The id is saved first because the upload checks for it and both addresses read it from the
// store. With unsent choices the fetch waits for the upload's answer; without any, both are
// started here.
void notification::getRegID()
{
    m_store->save(kRegistrationKey, StoreValue::text(m_client.registrationId()));
    m_fetchAfterUpload = !unsentChoices(*m_store).isEmpty();
    saveSettingToDB();
    if (!m_fetchAfterUpload)
        getSettings();
}

// Records the key alone: the caller stores the value and starts the upload. The fetch queue is
// emptied because an answer requested before this choice may hold the old value, and once an
// upload has cleared the key nothing would keep that value out of the store.
void notification::markUnsent(const QString &key)
{
    QStringList unsent = unsentChoices(*m_store);
    if (!unsent.contains(key)) {
        unsent.append(key);
        saveUnsentChoices(*m_store, unsent);
    }
    m_fetch->empty();
}

// Sends the stored preferences to the service, replacing what the upload queue held. Without a
// registration id it returns with the queue emptied and no uploadAnswered; getRegID calls it again
// when the id arrives.
void notification::saveSettingToDB()
{
    m_upload->empty();
    if (!m_store->contains(kRegistrationKey))
        return;
    // Notes which unsent keys this upload includes, so that its answer clears these and no others.
    m_uploadCarries = unsentChoices(*m_store);
    m_upload->append(kUploadItem, preferencesUploadAddress(m_setup.dataServer, m_setup.appId, *m_store));
    m_upload->start();
}

// Ends an upload, saved or not. The fetch flag is reset as it is read, so one request for a fetch
// leads to one fetch and later uploads do not repeat it.
void notification::onUploaded(bool saved)
{
    if (saved && !m_uploadCarries.isEmpty()) {
        // The list is read again because it may have grown since the upload began. If GPRemind was
        // carried and SessionRemind marked meanwhile, "saved" removes GPRemind and leaves
        // SessionRemind for the next upload.
        QStringList unsent = unsentChoices(*m_store);
        for (const QString &key : std::as_const(m_uploadCarries))
            unsent.removeAll(key);
        saveUnsentChoices(*m_store, unsent);
        m_uploadCarries.clear();
    }
    emit uploadAnswered(saved);
    // Sent or not, the fetch now leaves every unsent choice as it is.
    if (std::exchange(m_fetchAfterUpload, false))
        getSettings();
}

// Emptying the queue first means a new call replaces an earlier fetch instead of queueing behind
// it.
void notification::getSettings()
{
    m_fetch->empty();
    m_fetch->append(kFetchItem, preferencesFetchAddress(m_setup.dataServer, m_setup.appId,
                                                        m_store->load(kRegistrationKey).toText()));
    m_fetch->start();
}

// Reports true for every usable answer, even one that changes nothing in the store, and false for
// one that fetchedPreferences rejects; the store is then left as it was.
void notification::handleSettings()
{
    const std::optional<QHash<QString, int>> preferences = fetchedPreferences(m_fetch->content(kFetchItem));
    if (preferences) {
        // One transaction, and none at all when the service's copy matches the store.
        const QList<std::pair<QString, StoreValue>> changed = changedPreferences(*preferences, *m_store);
        if (!changed.isEmpty())
            m_store->save(changed);
    } else {
        qCInfo(eventLog).noquote() << "notification settings answer kept nothing:" << m_fetch->text(kFetchItem).left(200);
    }
    emit settingsHandled(preferences.has_value());
}

void notification::logEvent(const QString &code, const QString &text)
{
    // A channel that opens again by itself and an incoming message are how a working client
    // runs: only the verbose log tells of them.
    static const QStringList routine = {QStringLiteral("Error N03."), QStringLiteral("Error N06.")};
    // The code alone picks the log, so a new code appears in the ordinary log unless it is added
    // to the list above.
    if (routine.contains(code))
        qCInfo(eventLog).noquote() << code << text;
    else
        qInfo().noquote() << code << text;
}

} // namespace brisquel
