#pragma once

#include <QDateTime>
#include <QObject>
#include <QUrl>

class QProcess;

namespace brisquel {

/// The stand-in data server the desktop app starts for itself when no data server is given: it
/// runs beside the app on a free loopback port and ends with it.
class EmbeddedDataServer : public QObject {
    Q_OBJECT
public:
    explicit EmbeddedDataServer(QObject *parent = nullptr);
    ~EmbeddedDataServer() override;

    /// Starts the server (with the app's "now" and season shift, if set) keeping its
    /// registrations and notification preferences in `stateFile`; `ready` or `failed` follows.
    void start(const QDateTime &now, const QString &stateFile, const QString &seasonShift = {});
    void stop();
    QUrl base() const { return m_base; }
    /// The server executable beside the app's own.
    static QString program();

signals:
    void ready(const QUrl &base);
    void failed(const QString &reason);

private:
    void readAnnouncement();

    QProcess *m_process = nullptr;
    QByteArray m_output;
    QUrl m_base;
};

} // namespace brisquel
