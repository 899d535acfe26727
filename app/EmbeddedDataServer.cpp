/*
 * Runs the data server as a child process and learns its address from the first line it prints.
 * start() launches it on port 0, so the system picks a free port, and readAnnouncement() gathers
 * standard output until a whole line is there. That line sets m_base; while m_base is empty, the
 * process handlers report an error or an exit as a failed start. stop() ends the child, and the
 * destructor runs it too.
 */
#include "app/EmbeddedDataServer.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>

#ifdef Q_OS_LINUX
#include <csignal>
#include <sys/prctl.h>
#endif

namespace brisquel {

namespace {
const QByteArray kAnnouncement = "listening on ";
}

EmbeddedDataServer::EmbeddedDataServer(QObject *parent) : QObject(parent) {}

EmbeddedDataServer::~EmbeddedDataServer()
{
    stop();
}

QString EmbeddedDataServer::program()
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("brisquel-dataserver"));
}

void EmbeddedDataServer::start(const QDateTime &now, const QString &stateFile, const QString &seasonShift)
{
    QStringList args{QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--state"), stateFile};
    if (now.isValid())
        args << QStringLiteral("--now") << now.toUTC().toString(Qt::ISODateWithMs);
    if (!seasonShift.isEmpty())
        args << QStringLiteral("--season-shift") << seasonShift;
    m_process = new QProcess(this);
    m_process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
#ifdef Q_OS_LINUX
    // The server ends with the app even when the app does not get to stop it.
    m_process->setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGTERM); });
#endif
    connect(m_process, &QProcess::readyReadStandardOutput, this, &EmbeddedDataServer::readAnnouncement);
    connect(m_process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError) {
        if (m_base.isEmpty())
            emit failed(m_process->errorString());
    });
    connect(m_process, &QProcess::finished, this, [this](int code) {
        if (m_base.isEmpty())
            emit failed(QStringLiteral("the data server ended with code %1").arg(code));
    });
    m_process->start(program(), args);
}

void EmbeddedDataServer::readAnnouncement()
{
    // Output can arrive in pieces, so it is gathered here and parsed only once a line end is
    // present.
    m_output += m_process->readAllStandardOutput();
    if (!m_base.isEmpty())
        return;
    const int eol = m_output.indexOf('\n');
    if (eol < 0) {
        if (m_output.size() > 4096) // a server that talks but never announces is not ours
            emit failed(QStringLiteral("unexpected output from the data server"));
        return;
    }
    const QByteArray line = m_output.left(eol).trimmed();
    // The prefix is 13 characters long, so mid(13) leaves the address. The prefix itself is
    // checked on the next line, before the result is used. The host must be the numeric loopback
    // address; a name such as localhost is refused.
    const QUrl url(QString::fromUtf8(line.mid(kAnnouncement.size())));
    if (!line.startsWith(kAnnouncement) || !url.isValid() || url.host() != QLatin1String("127.0.0.1")) {
        emit failed(QStringLiteral("unexpected announcement from the data server: %1").arg(QString::fromUtf8(line)));
        return;
    }
    m_base = url;
    emit ready(m_base);
}

void EmbeddedDataServer::stop()
{
    if (!m_process)
        return;
    // Disconnecting comes first: otherwise killing a server that has not announced itself yet
    // would emit failed().
    m_process->disconnect(this);
    // The server holds nothing worth a graceful end; reaping it is all that is left at exit.
    if (m_process->state() != QProcess::NotRunning) {
        m_process->kill();
        m_process->waitForFinished(1000);
    }
    delete m_process;
    m_process = nullptr;
}

} // namespace brisquel
