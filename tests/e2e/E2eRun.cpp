/*
 * Starts the data server and the app as child processes for the end-to-end tests and turns what
 * they leave behind into Qt values. A DataServer has to stay alive while runApp() works against
 * its base(), since its destructor ends the server; loggedTargets() reads its request log
 * meanwhile or afterwards. runApp() writes the script into a temporary folder, waits for the app
 * to end and parses the dumps, which texts(), firstItem() and accessibleNodes() then search.
 */
#include "E2eRun.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QTcpServer>
#include <QTemporaryFile>

QStringList pinnedServerArgs(const QString &now)
{
    // Takes the same `now` as pinnedAppArgs(), so that server and app agree on the time.
    return {QStringLiteral("--now"), now, QStringLiteral("--season-shift"), QStringLiteral("none")};
}

QStringList pinnedAppArgs(const DataServer &server, const QString &store, const QString &now, const QString &screen)
{
    return {QStringLiteral("--data-server"), server.base().toString(), QStringLiteral("--store-dir"), store,
            QStringLiteral("--now"), now, QStringLiteral("--screen"), screen};
}

QStringList startingWith(const QStringList &targets, const QString &prefix)
{
    QStringList out;
    for (const QString &t : targets) {
        if (t.startsWith(prefix))
            out << t;
    }
    return out;
}

QString builtProgram(const QString &name)
{
    return QDir(qEnvironmentVariable("BRISQUEL_BINARY_DIR")).filePath(QStringLiteral("bin/") + name);
}

DataServer::DataServer(const QStringList &args)
{
    m_logPath = m_dir.filePath(QStringLiteral("requests.log"));
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Port 0 leaves the choice of port to the system, so the address is learnt from the first line
    // the server prints.
    m_process.start(builtProgram(QStringLiteral("brisquel-dataserver")),
                    QStringList{QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--log"), m_logPath} + args);
    if (!m_process.waitForStarted(10000))
        return;
    QByteArray line;
    // The line may arrive in pieces. The 10 seconds apply to each wait, and a server that exits
    // early ends the loop too.
    while (!line.contains('\n') && m_process.waitForReadyRead(10000))
        line += m_process.readAllStandardOutput();
    const QByteArray first = line.left(line.indexOf('\n')).trimmed();
    // The prefix is 13 characters long and the rest is the URL. Any other first line leaves m_base
    // empty and isRunning() false.
    if (first.startsWith("listening on "))
        m_base = QUrl(QString::fromUtf8(first.mid(13)));
}

DataServer::~DataServer()
{
    // Members go in reverse order, m_dir before m_process, so the server is ended here while the
    // folder with its log still exists.
    m_process.kill();
    m_process.waitForFinished(5000);
}

QStringList DataServer::loggedTargets() const
{
    QFile f(m_logPath);
    QStringList targets;
    if (!f.open(QIODevice::ReadOnly))
        return targets;
    while (!f.atEnd()) {
        const QJsonObject o = QJsonDocument::fromJson(f.readLine()).object();
        // A line that is not a JSON object adds an empty string, so entries still match log lines
        // one to one.
        targets << o.value(QStringLiteral("target")).toString();
    }
    return targets;
}

AppRun runApp(const QStringList &scriptLines, const QStringList &args, int timeoutMs,
              const QStringList &environment)
{
    AppRun run;
    QTemporaryDir dir;
    const QString scriptPath = dir.filePath(QStringLiteral("script.txt"));
    QStringList lines;
    QStringList dumpPaths;
    QStringList accessiblePaths;
    for (const QString &line : scriptLines) {
        if (line == QLatin1String("dump DUMP")) {
            // The size is taken before the append: the first dump goes to dump-1.json, the second
            // to dump-2.json.
            dumpPaths << dir.filePath(QStringLiteral("dump-%1.json").arg(dumpPaths.size() + 1));
            lines << QStringLiteral("dump ") + dumpPaths.last();
        } else if (line == QLatin1String("dump-accessible DUMP")) {
            accessiblePaths << dir.filePath(QStringLiteral("accessible-%1.json").arg(accessiblePaths.size() + 1));
            lines << QStringLiteral("dump-accessible ") + accessiblePaths.last();
        } else {
            lines << line;
        }
    }
    QFile script(scriptPath);
    script.open(QIODevice::WriteOnly);
    script.write(lines.join(QLatin1Char('\n')).toUtf8());
    script.close();

    QProcess app;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Splits at the first '=' alone: "A=b=c" sets A to "b=c".
    for (const QString &entry : environment)
        env.insert(entry.section(QLatin1Char('='), 0, 0), entry.section(QLatin1Char('='), 1));
    app.setProcessEnvironment(env);
    app.start(builtProgram(QStringLiteral("brisquel")), QStringList{QStringLiteral("--script"), scriptPath} + args);
    if (!app.waitForFinished(timeoutMs)) {
        app.kill();
        app.waitForFinished();
        // exitCode keeps its -1 and the dump lists stay empty, so check exitCode before indexing
        // them.
        run.errorOutput = QStringLiteral("timed out\n") + QString::fromUtf8(app.readAllStandardError());
        return run;
    }
    // A crash (a sanitizer's abort among them) never counts as a clean exit.
    run.exitCode = app.exitStatus() == QProcess::NormalExit ? app.exitCode() : -1;
    run.errorOutput = QString::fromUtf8(app.readAllStandardError());
    for (const QString &path : dumpPaths) {
        QFile dump(path);
        // A dump that is missing or does not parse becomes an empty object, so dumps[1] still
        // belongs to the second "dump DUMP" line.
        run.dumps << (dump.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(dump.readAll()).object()
                                                     : QJsonObject());
    }
    if (!run.dumps.isEmpty())
        run.dump = run.dumps.last();
    for (const QString &path : accessiblePaths) {
        QFile dump(path);
        run.accessible << (dump.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(dump.readAll()).object()
                                                           : QJsonObject());
    }
    return run;
}

QUrl deadAddress()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    // Read before close(), after which serverPort() gives 0.
    const quint16 port = probe.serverPort();
    probe.close();
    return QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(port));
}

QStringList texts(const QJsonObject &dump, const QString &itemName)
{
    QStringList out;
    for (const QJsonValue &v : dump.value(QStringLiteral("items")).toArray()) {
        const QJsonObject o = v.toObject();
        if (o.value(QStringLiteral("name")).toString() == itemName)
            out << o.value(QStringLiteral("text")).toString();
    }
    return out;
}

QJsonObject firstItem(const QJsonObject &dump, const QString &itemName)
{
    for (const QJsonValue &v : dump.value(QStringLiteral("items")).toArray()) {
        if (v.toObject().value(QStringLiteral("name")).toString() == itemName)
            return v.toObject();
    }
    // An empty object stands for no match, so callers can test isEmpty() to see that an item is
    // absent.
    return {};
}

QStringList stringList(const QJsonArray &a)
{
    QStringList out;
    for (const QJsonValue &v : a)
        out << v.toString();
    return out;
}

QList<QJsonObject> accessibleNodes(const QJsonObject &tree)
{
    // A parent comes before its children, and an empty tree gives one empty node.
    QList<QJsonObject> out{tree};
    for (const QJsonValue &child : tree["children"].toArray())
        out += accessibleNodes(child.toObject());
    return out;
}
