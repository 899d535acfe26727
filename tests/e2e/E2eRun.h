#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>

#include <memory>

/// The stand-in data server, started on a free port for one test.
class DataServer {
public:
    /// Starts the server with extra arguments (e.g. --now, --fault); check isRunning().
    explicit DataServer(const QStringList &args = {});
    ~DataServer();
    bool isRunning() const { return !m_base.isEmpty(); }
    QUrl base() const { return m_base; }
    /// Request targets the server logged so far (path and query as received).
    QStringList loggedTargets() const;

private:
    QProcess m_process;
    QUrl m_base;
    QString m_logPath;
    QTemporaryDir m_dir;
};

/// One run of the app with a script; the dump the script wrote is parsed.
struct AppRun {
    int exitCode = -1;
    QString errorOutput;
    QList<QJsonObject> dumps; ///< one per "dump DUMP" line, in order
    QJsonObject dump;         ///< the last of them
    QList<QJsonObject> accessible; ///< one per "dump-accessible DUMP" line, in order
};

/// The stand-in's arguments for a season at its own dates with the clock at `now`.
QStringList pinnedServerArgs(const QString &now);
/// The app's arguments against `server`, a store folder, the clock at `now` and a screen size
/// ("480x800").
QStringList pinnedAppArgs(const DataServer &server, const QString &store, const QString &now, const QString &screen);

/// Runs the app with a script and the given arguments; waits up to `timeoutMs`. Each line
/// "dump DUMP" writes a dump of its own, read back into `dumps`, each "dump-accessible DUMP"
/// the accessible tree into `accessible`. `environment` holds extra
/// VAR=value entries for the app.
AppRun runApp(const QStringList &scriptLines, const QStringList &args, int timeoutMs = 60000,
              const QStringList &environment = {});

/// Path of a built program under the build tree's bin folder.
QString builtProgram(const QString &name);
/// An address on which nothing listens.
QUrl deadAddress();

/// The request targets that begin with `prefix`, in order.
QStringList startingWith(const QStringList &targets, const QString &prefix);

/// Helpers over a dump.
QStringList texts(const QJsonObject &dump, const QString &itemName);
QJsonObject firstItem(const QJsonObject &dump, const QString &itemName);
QStringList stringList(const QJsonArray &a);

/// Every node of an accessible tree (`dump-accessible`), depth first.
QList<QJsonObject> accessibleNodes(const QJsonObject &tree);
