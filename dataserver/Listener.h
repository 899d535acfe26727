#pragma once

#include <QObject>
#include <QTcpServer>
#include <QTimer>

#include <algorithm>
#include <functional>

class QSocketNotifier;
class QTcpSocket;

namespace dataserver {

// A listening socket on 127.0.0.1 that takes its connections itself. Qt's own accept loop
// retries at once when the process is out of file descriptors, and after its first error it
// reports none, so it spins; here accepting pauses for a moment instead (or until a connection
// closes), and the clients wait in the listen queue. At most maxConnections are open at once
// (a connection is open while its socket lives); further clients wait in the queue too.
class Listener : public QObject
{
    Q_OBJECT
public:
    static constexpr int retryMs = 200;
    static constexpr int defaultMaxConnections = 256;
    // Gets each accepted connection; it owns the socket.
    using ConnectionHandler = std::function<void(QTcpSocket *)>;

    Listener(ConnectionHandler handler, QObject *parent = nullptr);

    bool listen(quint16 port, QString *error);
    quint16 port() const { return m_server.serverPort(); }

    void setMaxConnections(int n) { m_maxConnections = std::max(1, n); }
    int openConnections() const { return m_open; }

private:
    void acceptPending();
    void resume();
    void connectionClosed();
    void waitForDescriptor();

    ConnectionHandler m_handler;
    QTcpServer m_server; // binds and listens; its own accepting stays paused
    QSocketNotifier *m_notifier = nullptr;
    QTimer m_retry;
    int m_maxConnections = defaultMaxConnections;
    int m_open = 0;
};

} // namespace dataserver
