#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <optional>

namespace dataserver {

// What a device asked to be told, as its last upload said.
struct NotifyPreferences {
    bool gpRemind = true;
    bool sessionRemind = true;
    bool resultAlert = true;
    bool unused4 = false; // positions 4 and 5 of the upload, offered by no app edition
    bool unused5 = false;
    bool ignoreFP = false;
    QString language = QStringLiteral("en");
};

struct Registration {
    QString id;
    QString appId;
    QString sender;
};

// The database of the push and notification services: registrations and, for each, the
// preferences it uploaded. One SQLite file (or memory only) per server.
class NotifyStore
{
public:
    NotifyStore();
    ~NotifyStore();
    NotifyStore(const NotifyStore &) = delete;
    NotifyStore &operator=(const NotifyStore &) = delete;

    // An empty path keeps everything in memory for the life of the server.
    bool open(const QString &path, QString *error);

    // A new registration with an id nobody can guess.
    Registration addRegistration(const QString &appId, const QString &sender);
    std::optional<Registration> registration(const QString &id) const;
    int registrationCount(const QString &appId) const;

    void savePreferences(const QString &registrationId, const NotifyPreferences &preferences);
    std::optional<NotifyPreferences> preferences(const QString &registrationId) const;
    // Every registration that uploaded preferences, with them.
    QList<QPair<QString, NotifyPreferences>> allPreferences() const;

private:
    QSqlDatabase m_db;
    QString m_connection;
};

} // namespace dataserver
