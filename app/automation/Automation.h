#pragma once

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QKeyCombination>
#include <QList>
#include <QObject>
#include <QPointF>
#include <QString>
#include <QStringList>

#include <optional>

class QTimer;

namespace brisquel {

class main;

/// Drives the running app from a script and inspects it: one command a line, `#` comments.
/// Commands run one after the other on the event loop; the app ends with 0 when the script ran
/// through and with 1 and a message naming the failed line otherwise.
class Automation : public QObject {
    Q_OBJECT
public:
    explicit Automation(main &root, QObject *parent = nullptr);

    /// Reads and checks a script; false with `error` set when a line cannot be understood.
    bool load(const QString &path, QString *error);
    void start();

    /// The app's state as one JSON object (what `dump` writes).
    QJsonObject dump() const;

private:
    struct Command {
        int line = 0;
        QString text;
        QString verb;
        QStringList args;
    };
    static QString checkCommand(const Command &c);

    void runNext();
    void finishCommand();
    void fail(const QString &reason);
    void end(int code);

    void waitFor(const QString &what, int timeoutMs);
    void pollWait();
    bool isIdle() const;
    /// Whether the screen is in the state a wait names by the dump's member it watches
    /// ("menuOpen": the slide menu is open, "settings": the settings screen is shown); none when
    /// the wait is for an event.
    std::optional<bool> screenState(const QString &what) const;
    void tapAt(const QPointF &pos);
    void pressKey(const QKeyCombination &key);
    void drag(const QPointF &from, const QPointF &to, int durationMs);
    QPointF itemCentre(const QString &name, bool *found) const;

    QJsonArray itemsJson() const;

    main &m_root;
    QList<Command> m_commands;
    int m_next = 0;
    QHash<QString, int> m_consumedEvents;
    QTimer *m_poll;
    QString m_waitingFor;
    qint64 m_waitDeadline = 0;
    int m_idleStreak = 0;
    bool m_ended = false;
};

} // namespace brisquel
