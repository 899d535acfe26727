/*
 * Stands in for a push client that runs as a process of its own, sending it commands as JSON lines
 * over a local socket and turning its reports into PushClient signals. Connecting begins in the
 * constructor; the first failure starts the program, and a timer repeats the attempt. Commands
 * given before the connection stands wait in m_waiting until onConnected() writes them in order.
 * Incoming bytes pass through readReports(), which cuts them into lines, to onReport(), which
 * picks the signal by the report's name.
 */
#include "platform/ResidentPushClient.h"

#include "platform/PushdProtocol.h"

#include <QDebug>
#include <QJsonArray>
#include <QLocalSocket>
#include <QProcess>
#include <QTimer>

namespace brisquel {

namespace {
constexpr int kRetryMs = 250;
constexpr int kMaxAttempts = 40; // ten seconds for a client that was just started
} // namespace

ResidentPushClient::ResidentPushClient(const QString &appId, const QString &socketName, const QString &program,
                                       const QStringList &launchOptions, QObject *parent)
    : PushClient(parent), m_appId(appId), m_socketName(socketName), m_program(program), m_launchOptions(launchOptions),
      m_socket(new QLocalSocket(this)), m_retry(new QTimer(this))
{
    m_retry->setSingleShot(true);
    connect(m_retry, &QTimer::timeout, this, &ResidentPushClient::connectToClient);
    connect(m_socket, &QLocalSocket::connected, this, &ResidentPushClient::onConnected);
    connect(m_socket, &QLocalSocket::errorOccurred, this, &ResidentPushClient::onSocketError);
    connect(m_socket, &QLocalSocket::readyRead, this, &ResidentPushClient::readReports);
    connect(m_socket, &QLocalSocket::disconnected, this, [this] {
        emit recoverableError(QStringLiteral("the push client went away; reaching it again"));
        // A client that was reached and then lost gets the full number of attempts again.
        m_attempts = 0;
        m_retry->start(kRetryMs);
    });
    // Comes last because connecting can fail before the call returns, and onSocketError() must be
    // connected by then to start the program.
    connectToClient();
}

void ResidentPushClient::configure(const PushClientSettings &settings)
{
    // Stored first, since sendConfiguration() reads the values back from the base class.
    PushClient::configure(settings);
    sendConfiguration();
}

void ResidentPushClient::setServiceBase(const QUrl &base)
{
    PushClient::setServiceBase(base);
    sendConfiguration();
}

QString ResidentPushClient::checkSetup() const
{
    return QStringLiteral("brisquel-pushd on %1: %2")
            .arg(m_socketName,
                 m_socket->state() == QLocalSocket::ConnectedState ? QStringLiteral("reached")
                                                                   : QStringLiteral("being reached"));
}

void ResidentPushClient::installIcons()
{
    send({{QStringLiteral("cmd"), QStringLiteral("install-icons")}});
}

void ResidentPushClient::registerDevice()
{
    send({{QStringLiteral("cmd"), QStringLiteral("register")}});
}

void ResidentPushClient::sendConfiguration()
{
    // Waits until both halves are known, so configure() and setServiceBase() may come in either
    // order: the first call sends nothing, the second sends everything, and each later change
    // sends the whole configuration again.
    if (serviceBase().isEmpty() || settings().sender.isEmpty())
        return;
    send({{QStringLiteral("cmd"), QStringLiteral("configure")},
          {QStringLiteral("server"), serviceBase().toString()},
          {QStringLiteral("app"), m_appId},
          {QStringLiteral("sender"), settings().sender},
          {QStringLiteral("icons"), QJsonArray::fromStringList(settings().notificationIcons)},
          {QStringLiteral("countIcons"), QJsonArray::fromStringList(settings().countIcons)},
          {QStringLiteral("launch"), QJsonArray::fromStringList(m_launchOptions)}});
    send({{QStringLiteral("cmd"), QStringLiteral("check")}});
}

// Takes commands at any time; without a connection the finished line is queued, so a caller need
// not wait for one.
void ResidentPushClient::send(const QJsonObject &command)
{
    const QByteArray line = pushd::line(command);
    if (m_socket->state() == QLocalSocket::ConnectedState)
        m_socket->write(line);
    else
        m_waiting.append(line);
}

void ResidentPushClient::connectToClient()
{
    m_socket->abort();
    m_socket->connectToServer(m_socketName);
}

void ResidentPushClient::onConnected()
{
    m_attempts = 0;
    // A fresh reader for each connection: half a line left from the last one would be glued to the
    // first new report, and a reader that met an overlong line refuses all input from then on.
    m_reader = pushd::LineReader();
    for (const QByteArray &line : std::as_const(m_waiting))
        m_socket->write(line);
    m_waiting.clear();
}

void ResidentPushClient::onSocketError()
{
    // An error while still connected, such as the peer closing, is followed by the disconnected
    // signal, whose handler starts the retry. Going on here would count it as a failed attempt as
    // well.
    if (m_socket->state() == QLocalSocket::ConnectedState)
        return;
    // Started only after a failed connection, so a client that is already running is used as it
    // is, and at most once by this object; later failures only try to connect again.
    if (!m_started) {
        m_started = true;
        // Resident beyond the app's run, so it keeps none of the app's terminal or pipes.
        QProcess client;
        client.setProgram(m_program);
        // The same socket name goes to the program, so that both ends meet there.
        client.setArguments({QStringLiteral("--socket"), m_socketName});
        client.setStandardInputFile(QProcess::nullDevice());
        client.setStandardOutputFile(QProcess::nullDevice());
        client.setStandardErrorFile(QProcess::nullDevice());
        if (!client.startDetached())
            emit error(QStringLiteral("the push client did not start: ") + m_program);
    }
    // Failures 1 to 40 each start another pause of 250 ms; the 41st reports the error and leaves
    // the timer stopped. A program that did not start goes through the same count, as another
    // process may still open the socket.
    if (++m_attempts > kMaxAttempts) {
        emit error(QStringLiteral("the push client cannot be reached: ") + m_socket->errorString());
        return;
    }
    m_retry->start(kRetryMs);
}

void ResidentPushClient::readReports()
{
    QList<QByteArray> lines;
    const bool withinBounds = m_reader.read(*m_socket, &lines);
    // Handled before the bounds check, because whole lines ahead of an overlong one are still
    // valid reports. A line that is not a JSON object is skipped.
    for (const QByteArray &line : lines) {
        if (const std::optional<QJsonObject> report = pushd::parseLine(line))
            onReport(*report);
    }
    if (!withinBounds) {
        emit error(QStringLiteral("the push client sent a report beyond every bound"));
        // Aborting a live connection emits disconnected, so the handler set in the constructor
        // connects again.
        m_socket->abort();
    }
}

void ResidentPushClient::onReport(const QJsonObject &report)
{
    const QString name = report.value(QStringLiteral("report")).toString();
    const QString text = report.value(QStringLiteral("text")).toString();
    if (name == QLatin1String("registered")) {
        // Stored before the signal, since slots of registered() read the id from this object.
        m_registrationId = report.value(QStringLiteral("id")).toString();
        emit registered();
    } else if (name == QLatin1String("message")) {
        const std::optional<PushMessage> message = PushMessage::parse(text);
        if (!message) {
            qWarning().noquote() << "push message with fewer than eight fields dropped:" << text.left(200);
            return;
        }
        // Recorded before the signal, so that a slot already finds the message in
        // shownNotifications(). A report without "shown" counts as not displayed.
        recordShown(*message, report.value(QStringLiteral("shown")).toBool());
        // Needs this-> because the local variable hides the signal of the same name.
        emit this->message(*message);
    } else if (name == QLatin1String("setup")) {
        qInfo().noquote() << "push client set-up:" << text;
    } else if (name == QLatin1String("unregistered")) {
        emit unregistered();
    } else if (name == QLatin1String("recoverable-error")) {
        emit recoverableError(text);
    } else if (name == QLatin1String("registration-error")) {
        emit registrationError(text);
    } else if (name == QLatin1String("resource-error")) {
        emit resourceError(text);
    } else {
        // Any other report, a name unknown here included, surfaces as an error, with its name
        // standing in for an empty text.
        emit error(text.isEmpty() ? name : text);
    }
}

} // namespace brisquel
