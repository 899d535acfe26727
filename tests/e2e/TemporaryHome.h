#pragma once

#include <QStringList>
#include <QTemporaryDir>

/// A home of one test for the programs it starts: HOME, the data, config and cache folders and
/// the runtime folder all lie in a temporary folder, and no session bus is reachable. A start of
/// the app without a script runs the desktop push client, which takes its socket from the runtime
/// folder and its state from the data folder, so that it never meets the user's own. Whatever
/// still runs in the home when it goes (the push client outlives the app) is ended.
class TemporaryHome {
public:
    TemporaryHome();
    ~TemporaryHome();
    TemporaryHome(const TemporaryHome &) = delete;
    TemporaryHome &operator=(const TemporaryHome &) = delete;

    /// VAR=value entries for a program started in this home.
    QStringList environment() const;
    QString path() const { return m_dir.path(); }
    /// Ends every process (this one aside) that runs with this home; true when none is left.
    bool endProcesses() const;

private:
    QTemporaryDir m_dir;
};
