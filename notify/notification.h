#pragma once

#include "platform/LocalStore.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QUrl>

#include <memory>
#include <optional>

namespace brisquel {

class DownloadQueue;
class PushClient;

/// What the data set-up hands the push component at each run.
struct NotificationSetup {
    QString storeDirectory; ///< where the local store lives (empty: the platform's default)
    QString appId;          ///< the application identifier of the app's descriptor
    QUrl dataServer;        ///< the maker's data server, ending in "/"
    QString sender;         ///< the push service's sender number, a build setting
};

/// The store the push component opens: "Velmarsh" for an application identifier containing
/// that text, "Brisquel" otherwise.
QString notificationStoreName(const QString &appId);

/// The four preferences the service keeps, in upload order of the flags 1, 2, 3 and 6.
inline const QStringList &notificationPreferenceKeys()
{
    static const QStringList keys = {QStringLiteral("GPRemind"), QStringLiteral("SessionRemind"),
                                     QStringLiteral("ResultAlert"), QStringLiteral("ignoreFP")};
    return keys;
}

/// "notify/a.php?a=s&i=..&r=..&1=..&2=..&3=..&4=false&5=false&6=..&l=.." from the store's values.
QUrl preferencesUploadAddress(const QUrl &dataServer, const QString &appId, const LocalStore &store);
/// "notify/checkMsgSetting.php?i=..&r=..".
QUrl preferencesFetchAddress(const QUrl &dataServer, const QString &appId, const QString &registrationId);
/// The preferences of a fetch answer: the first element of a JSON array, each of the four keys
/// 0 or 1. Nothing for an empty array or an answer of any other form.
std::optional<QHash<QString, int>> fetchedPreferences(const QByteArray &answer);

/// The store key that lists the choices written on the device and not yet saved by the service.
inline const QString &unsentChoicesKey()
{
    static const QString key = QStringLiteral("unsentNotificationChoices");
    return key;
}
/// The keys of the unsent choices (preferences and "interfaceLanguage"), in the order written.
QStringList unsentChoices(const LocalStore &store);
/// The fetched values that differ from the store, each as the integer the service sent; unsent
/// choices keep their local value.
QList<std::pair<QString, StoreValue>> changedPreferences(const QHash<QString, int> &fetched, const LocalStore &store);

/// Registration with the push service and the exchange of the notification preferences with
/// the maker's notification service. Created by every run of the data set-up; it configures
/// the push client again and, once registered, fetches the preferences. A choice made on the
/// device stays marked unsent until the service has answered "saved" for it: while any is
/// unsent, the upload goes first and the fetch follows its answer, and a fetch never replaces
/// an unsent choice.
class notification : public QObject {
    Q_OBJECT
public:
    notification(PushClient &client, const NotificationSetup &setup, QObject *parent = nullptr);
    ~notification() override;

    void registerDevice();
    /// The push service reported a registration: keep its id, upload, then fetch.
    void getRegID();
    /// A preference or the interface language was written on the device: it is unsent until an
    /// upload has been saved, and a fetch still on its way, which predates it, is dropped.
    void markUnsent(const QString &key);
    /// Uploads the preferences; nothing without a registration.
    void saveSettingToDB();
    void getSettings();
    void handleSettings();
    /// Logs a report of the push client with its code ("Error N01." ...): a failure always, the
    /// reports of a working client (N03, N06) only in the verbose log.
    void logEvent(const QString &code, const QString &text);
    static QString getAppID();

signals:
    /// An upload came back: saved by the service, or not (no answer, or another one).
    void uploadAnswered(bool saved);
    void settingsHandled(bool stored);

private:
    void onUploaded(bool saved);

    PushClient &m_client;
    NotificationSetup m_setup;
    std::unique_ptr<LocalStore> m_store;
    DownloadQueue *m_upload;
    DownloadQueue *m_fetch;
    QStringList m_uploadCarries; ///< the unsent choices the upload on its way carries
    bool m_fetchAfterUpload = false;
};

} // namespace brisquel
