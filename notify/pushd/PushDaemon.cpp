/*
 * Runs the resident client between local apps and the push service. Apps send JSON commands over a
 * local socket; readCommands parses them, command dispatches them, and report broadcasts JSON
 * reports to every connected app. A message from the channel is shown on the desktop, recorded in
 * the state folder and reported; a click on it starts the app. No app can connect before start
 * succeeds, and configure has to come before registerDevice, which uses the address and
 * identifiers it stored.
 */
#include "notify/pushd/PushDaemon.h"

#include "platform/DesktopNotifications.h"
#include "platform/GcmIcons.h"
#include "platform/InProcessPushClient.h"
#include "platform/PushChannel.h"
#include "platform/PushdProtocol.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QSaveFile>

namespace brisquel {

namespace {

constexpr int kMaxApps = 16;
constexpr int kMaxLaunchOptions = 32;
const QString kLaunchOptionsFile = QStringLiteral("app-options.json");

// An element that is not a string becomes an empty string but keeps its place, so later icons keep
// their index: ["a.png", 5, "b.png"] gives "a.png", "", "b.png". A value that is not an array
// gives an empty list.
QStringList strings(const QJsonValue &value)
{
    QStringList out;
    for (const QJsonValue &v : value.toArray())
        out << v.toString();
    return out;
}

QJsonObject reportOf(const char *name, const QString &text = QString())
{
    QJsonObject report{{QStringLiteral("report"), QLatin1String(name)}};
    if (!text.isNull())
        report.insert(QStringLiteral("text"), text);
    return report;
}

// The options a click starts the app with: each "--name=value" or "--flag", so that none is
// read as the value of another; nothing for a list of any other form.
std::optional<QStringList> launchOptions(const QJsonValue &value)
{
    if (value.isUndefined())
        return QStringList();
    const QJsonArray array = value.toArray();
    // toArray gives an empty array for any other type, so isArray is what tells a wrong type from
    // an empty list. 32 options pass, 33 do not.
    if (!value.isArray() || array.size() > kMaxLaunchOptions)
        return std::nullopt;
    QStringList options;
    for (const QJsonValue &v : array) {
        // One bad element refuses the whole list: ["--lang=en", "--debug"] passes, ["--lang",
        // "en"] does not, because "en" has no leading dashes.
        if (!v.isString() || !v.toString().startsWith(QLatin1String("--")))
            return std::nullopt;
        options << v.toString();
    }
    return options;
}

QStringList loadLaunchOptions(const QString &stateDirectory)
{
    QFile file(QDir(stateDirectory).filePath(kLaunchOptionsFile));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // The file goes through the same check as a command. Unparsable JSON, such as an array cut off
    // by the read limit, ends up as no options.
    return launchOptions(QJsonDocument::fromJson(file.read(pushd::kMaxLineBytes)).array()).value_or(QStringList());
}

void saveLaunchOptions(const QString &stateDirectory, const QStringList &options)
{
    QSaveFile file(QDir(stateDirectory).filePath(kLaunchOptionsFile));
    if (!file.open(QIODevice::WriteOnly)
        || file.write(QJsonDocument(QJsonArray::fromStringList(options)).toJson(QJsonDocument::Compact)) < 0
        || !file.commit())
        qWarning().noquote() << "brisquel-pushd: the app's options not kept:" << file.errorString();
}

} // namespace

PushDaemon::PushDaemon(const PushdOptions &options, QObject *parent)
    : QObject(parent),
      m_options(options),
      // One client per socket name, and the name is the user's: one per user.
      m_lock(QDir::temp().filePath(options.socketName + QStringLiteral(".lock"))),
      m_server(new QLocalServer(this)),
      m_channel(new PushChannel(this)),
      m_desktop(new DesktopNotifications(this))
{
    // With Qt's default of 30 seconds, a second client could take over a lock that is merely old
    // while its owner still runs.
    m_lock.setStaleLockTime(0); // held for the whole run; only a dead owner's lock is stale
    m_launchOptions = loadLaunchOptions(m_options.stateDirectory);
    connect(m_server, &QLocalServer::newConnection, this, &PushDaemon::accept);
    // The stored id is read before the new one overwrites it; the other way round the two would
    // not differ. Getting the stored id again without an app having asked is not reported, while
    // "B" over a stored "A" is.
    connect(m_channel, &PushChannel::registered, this, [this](const QString &id) {
        // A service that forgot the device gives a new id: the app hears of it as a registration.
        const bool renewed = id != loadPushRegistration(m_options.stateDirectory);
        savePushRegistration(m_options.stateDirectory, id);
        if (m_registrationAsked || renewed) {
            m_registrationAsked = false;
            QJsonObject registered = reportOf("registered");
            registered.insert(QStringLiteral("id"), id);
            report(registered);
        }
    });
    connect(m_channel, &PushChannel::registrationFailed, this,
            [this](const QString &reason) { report(reportOf("registration-error", reason)); });
    connect(m_channel, &PushChannel::recoverableError, this,
            [this](const QString &reason) { report(reportOf("recoverable-error", reason)); });
    // With the stored id cleared, configure no longer opens the channel by itself; an app has to
    // send register again.
    connect(m_channel, &PushChannel::unregistered, this, [this] {
        savePushRegistration(m_options.stateDirectory, QString());
        report(reportOf("unregistered"));
    });
    connect(m_channel, &PushChannel::message, this, &PushDaemon::onMessage);
    connect(m_desktop, &DesktopNotifications::clicked, this, &PushDaemon::onClicked);
    connect(m_desktop, &DesktopNotifications::failed, this,
            [this](const QString &reason) { report(reportOf("error", QStringLiteral("notification not shown: ") + reason)); });
}

PushDaemon::~PushDaemon() = default;

bool PushDaemon::start(QString *error)
{
    if (!QDir().mkpath(m_options.stateDirectory)) {
        *error = QStringLiteral("state folder not made: ") + m_options.stateDirectory;
        return false;
    }
    if (!m_lock.tryLock(0)) {
        *error = QStringLiteral("already running for this user");
        return false;
    }
    // Must follow the lock: removing the name without holding it would cut a running client off
    // from new connections.
    QLocalServer::removeServer(m_options.socketName); // a socket left by a client that died
    // Restricts the socket to the user's own account, and has to be set before listen to take
    // effect.
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(m_options.socketName)) {
        *error = QStringLiteral("not listening on %1: %2").arg(m_options.socketName, m_server->errorString());
        return false;
    }
    qInfo().noquote() << "brisquel-pushd: listening on" << m_server->fullServerName()
                      << (m_desktop->available() ? "with desktop notifications" : "without a D-Bus session");
    return true;
}

void PushDaemon::accept()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        if (m_apps.size() >= kMaxApps) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        m_apps.append(socket);
        // Each connection gets its own reader, so whatever it holds between two readyRead signals
        // belongs to one app. The lambda keeps it alive.
        auto reader = std::make_shared<pushd::LineReader>();
        connect(socket, &QLocalSocket::readyRead, this, [this, socket, reader] { readCommands(socket, *reader); });
        connect(socket, &QLocalSocket::disconnected, this, [this, socket] {
            // Leaves the list before deletion, since report writes to every pointer in it.
            // Deletion is deferred because abort in readCommands can lead here while that method
            // is still running on the socket.
            m_apps.removeOne(socket);
            socket->deleteLater();
        });
    }
}

void PushDaemon::readCommands(QLocalSocket *socket, pushd::LineReader &reader)
{
    QList<QByteArray> lines;
    const bool withinBounds = reader.read(*socket, &lines);
    // The lines the reader returned are run even when the bound was passed. One that does not
    // parse is only logged, and the connection stays.
    for (const QByteArray &line : lines) {
        if (const std::optional<QJsonObject> parsed = pushd::parseLine(line))
            command(socket, *parsed);
        else
            qWarning().noquote() << "brisquel-pushd: not a command:" << line.left(200);
    }
    if (!withinBounds) {
        qWarning() << "brisquel-pushd: a command beyond" << pushd::kMaxLineBytes << "bytes; the app is cut off";
        socket->abort();
    }
}

void PushDaemon::command(QLocalSocket *socket, const QJsonObject &command)
{
    const QString name = command.value(QStringLiteral("cmd")).toString();
    if (name == QLatin1String("configure")) {
        configure(command);
    } else if (name == QLatin1String("register")) {
        registerDevice();
    } else if (name == QLatin1String("install-icons")) {
        const QStringList failed = GcmIcons::install(m_options.stateDirectory);
        if (!failed.isEmpty())
            report(reportOf("resource-error", QStringLiteral("icons not installed: ") + failed.join(QLatin1String(", "))));
    } else if (name == QLatin1String("check")) {
        const QString text = m_desktop->available()
                ? QStringLiteral("brisquel-pushd %1: desktop notifications over D-Bus").arg(QCoreApplication::applicationPid())
                : QStringLiteral("brisquel-pushd %1: no D-Bus session, notifications are recorded in %2")
                          .arg(QCoreApplication::applicationPid())
                          .arg(QDir(m_options.stateDirectory).filePath(QStringLiteral("notifications.jsonl")));
        // Answers the asking app alone, unlike report, which writes to all of them.
        socket->write(pushd::line(reportOf("setup", text)));
    } else {
        qWarning().noquote() << "brisquel-pushd: unknown command" << name.left(100);
    }
}

void PushDaemon::configure(const QJsonObject &command)
{
    const QUrl base(command.value(QStringLiteral("server")).toString());
    if (!base.isValid() || base.scheme() != QLatin1String("http")) {
        report(reportOf("error", QStringLiteral("the push service needs an http address")));
        return;
    }
    // Compared before the members are overwritten below. After a restart they are empty, so the
    // first accepted command counts as a change.
    const bool changed = base != m_serviceBase || command.value(QStringLiteral("app")).toString() != m_appId
                         || command.value(QStringLiteral("sender")).toString() != m_sender;
    m_serviceBase = base;
    m_appId = command.value(QStringLiteral("app")).toString();
    m_sender = command.value(QStringLiteral("sender")).toString();
    m_icons = strings(command.value(QStringLiteral("icons")));
    m_countIcons = strings(command.value(QStringLiteral("countIcons")));
    // A click starts the app as the one that set this client up last was started.
    const std::optional<QStringList> options = launchOptions(command.value(QStringLiteral("launch")));
    // A malformed list does not keep the earlier options: it is reported, then treated as an empty
    // list and saved as such.
    if (!options)
        report(reportOf("error", QStringLiteral("the app's options are not a list of options; a click starts it without")));
    if (const QStringList wanted = options.value_or(QStringList()); wanted != m_launchOptions) {
        m_launchOptions = wanted;
        saveLaunchOptions(m_options.stateDirectory, m_launchOptions);
    }
    // A device registered before picks up its channel at the service it is given now.
    const QString known = loadPushRegistration(m_options.stateDirectory);
    // The same set-up sent again with the channel open leaves it alone; a changed one, or a closed
    // channel, registers with the stored id. Without a stored id, nothing is opened until an app
    // sends register.
    if (!known.isEmpty() && (changed || !m_channel->isOpen()))
        m_channel->registerDevice(m_serviceBase, m_appId, m_sender, known);
}

void PushDaemon::registerDevice()
{
    // Set before the call, so the answer is reported even when the id equals the stored one. Only
    // the registered handler clears it, so after a failure it still covers a later success.
    m_registrationAsked = true;
    m_channel->registerDevice(m_serviceBase, m_appId, m_sender, loadPushRegistration(m_options.stateDirectory));
}

void PushDaemon::report(const QJsonObject &report)
{
    const QByteArray line = pushd::line(report);
    for (QLocalSocket *app : std::as_const(m_apps))
        app->write(line);
    if (report.value(QStringLiteral("report")).toString() != QLatin1String("message"))
        qInfo().noquote() << "brisquel-pushd:" << line.trimmed();
}

void PushDaemon::onMessage(const PushMessage &message)
{
    // value gives an empty string for an index outside the list, as when no icons are configured,
    // and iconPath passes that on as an empty path.
    const QString icon = iconPath(m_icons.value(notificationIconIndex(message.type)));
    const QString countIcon = iconPath(m_countIcons.value(countIconIndex(message.count)));
    const bool shown = m_desktop->show(message, icon, countIcon);
    record(message, shown);
    QJsonObject shownReport = reportOf("message", message.text());
    shownReport.insert(QStringLiteral("shown"), shown);
    report(shownReport);
}

void PushDaemon::onClicked(const PushMessage &message)
{
    qInfo().noquote() << "brisquel-pushd: starting" << m_options.appProgram << "for" << message.info;
    // Detached, so the app outlives this client. With the kept option "--lang=en" the arguments
    // are --lang=en, --launch-info and the message text, in that order.
    if (!QProcess::startDetached(m_options.appProgram,
                                 m_launchOptions + QStringList{QStringLiteral("--launch-info"), message.text()}))
        report(reportOf("error", QStringLiteral("the app did not start: ") + m_options.appProgram));
}

void PushDaemon::record(const PushMessage &message, bool shown)
{
    QFile file(QDir(m_options.stateDirectory).filePath(QStringLiteral("notifications.jsonl")));
    // Append creates a missing file. One that does not open loses only this entry; onMessage still
    // sends its report.
    if (!file.open(QIODevice::Append))
        return;
    file.write(pushd::line(QJsonObject{{QStringLiteral("t"), QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs)},
                                       {QStringLiteral("message"), message.text()},
                                       {QStringLiteral("shown"), shown}}));
}

QString PushDaemon::iconPath(const QString &name) const
{
    // An empty name must stay empty: joined to the folder, it would name the folder itself.
    return name.isEmpty() ? QString() : QDir(m_options.stateDirectory).filePath(name);
}

} // namespace brisquel
