#pragma once

#include "platform/PushMessage.h"

#include <QObject>
#include <QPointer>
#include <QUrl>

class QNetworkReply;
class QTimer;

namespace brisquel {

class PlainWebSocket;

/// The device's end of the push-messaging service: registers an application's sender, then
/// holds the registration's WebSocket channel, opening it again after a drop, and hands on each
/// message. Everything reports as signals on the event thread.
class PushChannel : public QObject {
    Q_OBJECT
public:
    explicit PushChannel(QObject *parent = nullptr);
    ~PushChannel() override;

    /// Asks the push service at `serviceBase` (the data server's base) for a registration, or
    /// for the channel of `knownId` when it still knows that one; then `registered` and the
    /// channel opens, or `registrationFailed`.
    void registerDevice(const QUrl &serviceBase, const QString &appId, const QString &sender,
                        const QString &knownId = {});
    /// Opens the channel of a registration made earlier.
    void open(const QString &registrationId, const QUrl &channelAddress);
    void close();

    QString registrationId() const { return m_registrationId; }
    QUrl channelAddress() const { return m_channelAddress; }
    bool isOpen() const;
    /// The longest a registration answer may take, from request to last byte; default 15000.
    void setRegistrationDeadlineMs(int ms) { m_registrationDeadlineMs = ms; }

signals:
    void registered(const QString &registrationId, const QUrl &channelAddress);
    void registrationFailed(const QString &reason);
    void channelOpened();
    void message(const PushMessage &message);
    /// The service refused the channel: it knows the registration no more.
    void unregistered();
    /// The channel dropped; it is opened again after a pause.
    void recoverableError(const QString &reason);

private:
    /// Drops the registration request on its way, if any, without a report.
    void dropRegistration();
    PlainWebSocket *socket();
    void readRegistration(QNetworkReply *reply);
    void connectSocket();
    void onDisconnected();
    void onText(const QString &text);

    PlainWebSocket *m_socket = nullptr;
    QTimer *m_retry;
    QPointer<QNetworkReply> m_registering;
    quint64 m_attempt = 0; ///< counts the registration requests, so that a replaced one is silent
    QString m_registrationId;
    QUrl m_channelAddress;
    int m_retryDelayMs = 0;
    int m_registrationDeadlineMs;
    bool m_wanted = false;
};

} // namespace brisquel
