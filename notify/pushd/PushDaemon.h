#pragma once

#include <QJsonObject>
#include <QList>
#include <QLockFile>
#include <QObject>
#include <QUrl>

#include <memory>

class QLocalServer;
class QLocalSocket;

namespace brisquel {

namespace pushd {
class LineReader;
}

class DesktopNotifications;
class PushChannel;
struct PushMessage;

struct PushdOptions {
    QString stateDirectory; ///< registration, icons, the record of notifications
    QString socketName;     ///< where the app reaches the client
    QString appProgram;     ///< started on a click with the app's options and the launch information
};

/// The desktop's push client: one per user, resident. It registers with the push service when
/// the app asks, holds the registration's channel, shows every message as a desktop
/// notification (or records it where there is no notification service), starts the app with
/// the options of the app that set it up and the notification's launch information on a click,
/// and reports to the app over a local socket.
class PushDaemon : public QObject {
    Q_OBJECT
public:
    explicit PushDaemon(const PushdOptions &options, QObject *parent = nullptr);
    ~PushDaemon() override;

    /// Takes the user's lock and listens; false with a message when another one runs.
    bool start(QString *error);

private:
    void accept();
    void readCommands(QLocalSocket *socket, pushd::LineReader &reader);
    void command(QLocalSocket *socket, const QJsonObject &command);
    void configure(const QJsonObject &command);
    void registerDevice();
    void report(const QJsonObject &report);
    void onMessage(const PushMessage &message);
    void onClicked(const PushMessage &message);
    void record(const PushMessage &message, bool shown);
    QString iconPath(const QString &name) const;

    PushdOptions m_options;
    QLockFile m_lock;
    QLocalServer *m_server;
    PushChannel *m_channel;
    DesktopNotifications *m_desktop;
    QList<QLocalSocket *> m_apps;
    QUrl m_serviceBase;
    QString m_appId;
    QString m_sender;
    QStringList m_icons;
    QStringList m_countIcons;
    QStringList m_launchOptions; ///< of the app that set this client up last, kept in the state folder
    bool m_registrationAsked = false;
};

} // namespace brisquel
