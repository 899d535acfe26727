#pragma once

#include "platform/PushClient.h"
#include "platform/PushdProtocol.h"

#include <QByteArrayList>

class QLocalSocket;
class QTimer;

namespace brisquel {

/// The app's side of the desktop's resident push client `brisquel-pushd`: it reaches the
/// client over its local socket, starting it when it is not running, passes the app's set-up
/// and registration on and turns the client's reports into this client's signals.
class ResidentPushClient : public PushClient {
    Q_OBJECT
public:
    /// `launchOptions`: what the client starts the app with on a click, besides the notification.
    ResidentPushClient(const QString &appId, const QString &socketName, const QString &program,
                       const QStringList &launchOptions = {}, QObject *parent = nullptr);

    void configure(const PushClientSettings &settings) override;
    void setServiceBase(const QUrl &base) override;
    QString checkSetup() const override;
    void installIcons() override;
    void registerDevice() override;
    QString registrationId() const override { return m_registrationId; }

private:
    void send(const QJsonObject &command);
    void sendConfiguration();
    void connectToClient();
    void onConnected();
    void onSocketError();
    void readReports();
    void onReport(const QJsonObject &report);

    QString m_appId;
    QString m_socketName;
    QString m_program;
    QStringList m_launchOptions;
    QLocalSocket *m_socket;
    QTimer *m_retry;
    QByteArrayList m_waiting;
    pushd::LineReader m_reader; ///< of the present connection
    QString m_registrationId;
    int m_attempts = 0;
    bool m_started = false;
};

} // namespace brisquel
