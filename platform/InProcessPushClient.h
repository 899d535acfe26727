#pragma once

#include "platform/PushClient.h"

namespace brisquel {

class PushChannel;

/// The push client inside the app, for runs that start nothing outside it (automation, tests):
/// it registers and holds the channel itself while the app runs, and records each message as
/// a notification instead of showing it on the desktop; the icons asked for are written with
/// the first message. The registration id outlives the run in
/// a small file, as the phone's client keeps it.
class InProcessPushClient : public PushClient {
    Q_OBJECT
public:
    /// `stateDirectory` keeps the registration and the installed icons.
    InProcessPushClient(const QString &appId, const QString &stateDirectory, QObject *parent = nullptr);

    void configure(const PushClientSettings &settings) override;
    void setServiceBase(const QUrl &base) override;
    QString checkSetup() const override;
    void installIcons() override;
    void registerDevice() override;
    QString registrationId() const override;

private:
    void attachKnownRegistration();
    void onRegistered(const QString &id);
    void onMessage(const PushMessage &message);
    /// Installs the icons once installIcons asked for them.
    void writeWantedIcons();

    QString m_appId;
    QString m_stateDirectory;
    PushChannel *m_channel;
    bool m_registrationAsked = false;
    bool m_attached = false;
    bool m_iconsWanted = false;
};

/// The registration id a client keeps between runs, in `<directory>/push-registration`.
QString loadPushRegistration(const QString &directory);
void savePushRegistration(const QString &directory, const QString &registrationId);

} // namespace brisquel
