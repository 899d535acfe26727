/*
 * Accepts clients by hand from a socket that QTcpServer has only bound. The notifier drives
 * acceptPending, which hands sockets on until the queue is empty, the limit is reached or
 * descriptors run out. In the last two cases the notifier is switched off, and resume turns it on
 * again after a close or the retry delay.
 */
#include "Listener.h"

#include <QSocketNotifier>
#include <QTcpSocket>

#include <cerrno>
#include <sys/socket.h>
#include <unistd.h>

namespace dataserver {

Listener::Listener(ConnectionHandler handler, QObject *parent) : QObject(parent), m_handler(std::move(handler))
{
    m_retry.setSingleShot(true);
    connect(&m_retry, &QTimer::timeout, this, &Listener::resume);
}

bool Listener::listen(quint16 port, QString *error)
{
    if (!m_server.listen(QHostAddress::LocalHost, port)) {
        *error = m_server.errorString();
        return false;
    }
    // Otherwise QTcpServer would take clients off the same queue.
    m_server.pauseAccepting();
    m_notifier = new QSocketNotifier(m_server.socketDescriptor(), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &Listener::acceptPending);
    return true;
}

// Takes the queued clients: a closed connection has freed a descriptor, or the pause is over.
void Listener::resume()
{
    m_retry.stop();
    if (!m_notifier)
        return;
    m_notifier->setEnabled(true);
    acceptPending();
}

void Listener::acceptPending()
{
    while (m_open < m_maxConnections) {
        const int descriptor = accept4(int(m_server.socketDescriptor()), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (descriptor < 0) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            if (errno != EAGAIN && errno != EWOULDBLOCK)
                waitForDescriptor(); // out of descriptors or memory: trying again now would spin
            return;
        }
        auto *socket = new QTcpSocket;
        // On failure the socket is deleted before destroyed is connected, so m_open stays
        // balanced.
        if (!socket->setSocketDescriptor(descriptor)) {
            ::close(descriptor);
            delete socket;
            continue;
        }
        // Counting and connecting come before the handler, which may destroy the socket at once.
        ++m_open;
        connect(socket, &QObject::destroyed, this, &Listener::connectionClosed);
        m_handler(socket);
    }
    m_notifier->setEnabled(false); // full: further clients wait in the listen queue
}

void Listener::connectionClosed()
{
    --m_open;
    resume();
}

void Listener::waitForDescriptor()
{
    // Left enabled, the notifier would keep firing while clients are queued.
    m_notifier->setEnabled(false);
    m_retry.start(retryMs);
}

} // namespace dataserver
