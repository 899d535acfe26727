#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <QUrl>

#include <memory>
#include <optional>

namespace brisquel {

class DownloadQueue;
class LocalStore;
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

/// Registration with the push service and the exchange of the notification preferences with
/// the maker's notification service. Created by every run of the data set-up; it configures
/// the push client again and, once registered, fetches the preferences.
class notification : public QObject {
    Q_OBJECT
public:
    notification(PushClient &client, const NotificationSetup &setup, QObject *parent = nullptr);
    ~notification() override;

    void registerDevice();
    /// The push service reported a registration: keep its id, upload, then fetch.
    void getRegID();
    /// Uploads the preferences; nothing without a registration.
    void saveSettingToDB();
    void getSettings();
    void handleSettings();
    /// Logs a report of the push client with its code ("Error N01." ...).
    void logEvent(const QString &code, const QString &text);
    static QString getAppID();

signals:
    void uploadAnswered(bool ok);
    void settingsHandled(bool stored);

private:
    PushClient &m_client;
    NotificationSetup m_setup;
    std::unique_ptr<LocalStore> m_store;
    DownloadQueue *m_upload;
    DownloadQueue *m_fetch;
};

} // namespace brisquel
