#pragma once

#include <QObject>
#include <QTcpServer>
#include <QTimer>

#include <functional>

class QSocketNotifier;
class QTcpSocket;

namespace dataserver {

// A listening socket on 127.0.0.1 that takes its connections itself. Qt's own accept loop
// retries at once when the process is out of file descriptors, and after its first error it
// reports none, so it spins; here accepting pauses for a moment instead (or until resume()),
// and the clients wait in the listen queue.
class Listener : public QObject
{
    Q_OBJECT
public:
    static constexpr int retryMs = 200;
    // Gets each accepted connection; it owns the socket.
    using ConnectionHandler = std::function<void(QTcpSocket *)>;

    Listener(ConnectionHandler handler, QObject *parent = nullptr);

    bool listen(quint16 port, QString *error);
    quint16 port() const { return m_server.serverPort(); }

    // No connection is taken while paused; resume() takes the queued ones at once (a closed
    // connection has freed a descriptor).
    void pause();
    void resume();

private:
    void acceptPending();
    void waitForDescriptor();

    ConnectionHandler m_handler;
    QTcpServer m_server; // binds and listens; its own accepting stays paused
    QSocketNotifier *m_notifier = nullptr;
    QTimer m_retry;
    bool m_paused = false;
};

} // namespace dataserver
