/*
 * Builds a throwaway home in a temporary folder and ends the processes started in it.
 * environment() supplies the entries a program has to be started with; the first of them, HOME, is
 * also the mark by which endProcesses() finds such programs in /proc, so it must stay first.
 */
#include "TemporaryHome.h"

#include <QDir>
#include <QFile>
#include <QThread>

#include <csignal>
#include <sys/types.h>
#include <unistd.h>

namespace {

// The processes whose environment holds `entry`, this one aside.
QList<pid_t> processesWith(const QByteArray &entry)
{
    QList<pid_t> found;
    const QStringList pids = QDir(QStringLiteral("/proc")).entryList({QStringLiteral("[0-9]*")}, QDir::Dirs);
    for (const QString &name : pids) {
        const pid_t pid = pid_t(name.toInt());
        QFile environ(QStringLiteral("/proc/%1/environ").arg(name));
        if (pid == getpid() || !environ.open(QIODevice::ReadOnly))
            continue;
        // Entries are separated by NUL and compared whole, so a home whose path merely begins the
        // same does not match.
        if (environ.readAll().split('\0').contains(entry))
            found << pid;
    }
    return found;
}

} // namespace

TemporaryHome::TemporaryHome()
{
    QDir home(m_dir.path());
    for (const char *folder : {"run", ".local/share", ".config", ".cache"})
        home.mkpath(QString::fromLatin1(folder));
    // The XDG rules want the runtime folder open to its owner alone.
    QFile::setPermissions(home.filePath(QStringLiteral("run")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

TemporaryHome::~TemporaryHome()
{
    // Runs before m_dir removes the folder these processes use.
    endProcesses();
}

QStringList TemporaryHome::environment() const
{
    const QDir home(m_dir.path());
    return {QStringLiteral("HOME=") + home.path(),
            QStringLiteral("XDG_RUNTIME_DIR=") + home.filePath(QStringLiteral("run")),
            QStringLiteral("XDG_DATA_HOME=") + home.filePath(QStringLiteral(".local/share")),
            QStringLiteral("XDG_CONFIG_HOME=") + home.filePath(QStringLiteral(".config")),
            QStringLiteral("XDG_CACHE_HOME=") + home.filePath(QStringLiteral(".cache")),
            QStringLiteral("DBUS_SESSION_BUS_ADDRESS=unix:path=") + home.filePath(QStringLiteral("no-bus"))};
}

bool TemporaryHome::endProcesses() const
{
    const QByteArray entry = environment().first().toLocal8Bit();
    // Asked first, then told; a client on its way up is caught by a later round.
    for (int round = 0; round < 50; ++round) {
        const QList<pid_t> left = processesWith(entry);
        if (left.isEmpty())
            return true;
        // At 100 ms a round, rounds 0 to 29 ask for about 3 seconds, then 30 to 49 kill for about
        // 2.
        for (const pid_t pid : left)
            kill(pid, round < 30 ? SIGTERM : SIGKILL);
        QThread::msleep(100);
    }
    return processesWith(entry).isEmpty();
}
