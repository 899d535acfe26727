/*
 * Keeps registrations and their preferences in two SQLite tables, reached through a Qt database
 * connection of the object's own. open must succeed before the other methods are of use, since it
 * makes both the connection and the tables; each later method runs its own query on m_db.
 * Preferences are written and read by column position, so the column lists, the order of binding
 * and preferencesFromRow must agree. The readers report a failed query in the same way as an
 * absent row.
 */
#include "NotifyStore.h"

#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <atomic>

namespace dataserver {

// Qt keeps connections in one table for the whole process, and adding a name again replaces the
// earlier connection. The counter gives each store its own name, ending in 1, then 2; being
// atomic, it also holds when stores are built on different threads.
static QString uniqueConnectionName()
{
    static std::atomic<int> counter{0};
    return QStringLiteral("brisquel-notify-%1").arg(++counter);
}

NotifyStore::NotifyStore() : m_connection(uniqueConnectionName()) {}

NotifyStore::~NotifyStore()
{
    m_db.close();
    // removeDatabase expects that no QSqlDatabase object still refers to the connection, so m_db
    // is replaced by an empty one first.
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_connection);
}

bool NotifyStore::open(const QString &path, QString *error)
{
    m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
    // ":memory:" is SQLite's name for a database that lives only as long as its connection.
    m_db.setDatabaseName(path.isEmpty() ? QStringLiteral(":memory:") : path);
    if (!m_db.open()) {
        *error = QStringLiteral("notification database %1 not opened: %2").arg(path, m_db.lastError().text());
        return false;
    }
    QSqlQuery query(m_db);
    // IF NOT EXISTS lets a file from an earlier run open with its rows intact. The && stops at the
    // first failing statement, so lastError below belongs to that one.
    const bool created =
        query.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS registrations ("
                                  "id TEXT PRIMARY KEY, app TEXT NOT NULL, sender TEXT NOT NULL)"))
        && query.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS preferences ("
                                     "registration TEXT PRIMARY KEY REFERENCES registrations(id), "
                                     "gp INTEGER, session INTEGER, result INTEGER, p4 INTEGER, p5 INTEGER, "
                                     "ignorefp INTEGER, language TEXT)"));
    if (!created) {
        *error = QStringLiteral("notification database %1 not usable: %2").arg(path, query.lastError().text());
        return false;
    }
    return true;
}

Registration NotifyStore::addRegistration(const QString &appId, const QString &sender)
{
    // Four 32-bit words from the system's random source give 128 random bits. Each is padded to
    // eight hex digits, so 0x2a becomes "0000002a" and every id has 5 + 32 = 37 characters.
    quint32 words[4];
    QRandomGenerator::system()->fillRange(words);
    QString id = QStringLiteral("APA91");
    for (quint32 word : words)
        id += QStringLiteral("%1").arg(word, 8, 16, QLatin1Char('0'));
    QSqlQuery query(m_db);
    query.prepare(QStringLiteral("INSERT INTO registrations (id, app, sender) VALUES (?, ?, ?)"));
    query.addBindValue(id);
    query.addBindValue(appId);
    query.addBindValue(sender);
    query.exec();
    return {id, appId, sender};
}

std::optional<Registration> NotifyStore::registration(const QString &id) const
{
    QSqlQuery query(m_db);
    query.prepare(QStringLiteral("SELECT app, sender FROM registrations WHERE id = ?"));
    query.addBindValue(id);
    if (!query.exec() || !query.next())
        return std::nullopt;
    return Registration{id, query.value(0).toString(), query.value(1).toString()};
}

int NotifyStore::registrationCount(const QString &appId) const
{
    QSqlQuery query(m_db);
    query.prepare(QStringLiteral("SELECT COUNT(*) FROM registrations WHERE app = ?"));
    query.addBindValue(appId);
    // COUNT gives a row even when nothing matches, so 0 can mean no registrations or a failed
    // query.
    return query.exec() && query.next() ? query.value(0).toInt() : 0;
}

void NotifyStore::savePreferences(const QString &registrationId, const NotifyPreferences &p)
{
    QSqlQuery query(m_db);
    // registration is the primary key, so a second upload replaces the whole earlier row instead
    // of adding one.
    query.prepare(QStringLiteral("INSERT OR REPLACE INTO preferences "
                                 "(registration, gp, session, result, p4, p5, ignorefp, language) "
                                 "VALUES (?, ?, ?, ?, ?, ?, ?, ?)"));
    query.addBindValue(registrationId);
    // Values are bound by position, so this list must follow the column order above.
    for (bool flag : {p.gpRemind, p.sessionRemind, p.resultAlert, p.unused4, p.unused5, p.ignoreFP})
        query.addBindValue(int(flag));
    query.addBindValue(p.language);
    query.exec();
}

// first is the column where gp stands: 0 when only the preference columns are selected, 1 when the
// registration comes before them. The query must already stand on a row.
static NotifyPreferences preferencesFromRow(const QSqlQuery &query, int first)
{
    NotifyPreferences p;
    p.gpRemind = query.value(first).toInt();
    p.sessionRemind = query.value(first + 1).toInt();
    p.resultAlert = query.value(first + 2).toInt();
    p.unused4 = query.value(first + 3).toInt();
    p.unused5 = query.value(first + 4).toInt();
    p.ignoreFP = query.value(first + 5).toInt();
    p.language = query.value(first + 6).toString();
    return p;
}

// Both selects share this list. Its order must match the offsets in preferencesFromRow, from gp at
// first to language at first + 6.
static const QString preferenceColumns = QStringLiteral("gp, session, result, p4, p5, ignorefp, language");

std::optional<NotifyPreferences> NotifyStore::preferences(const QString &registrationId) const
{
    QSqlQuery query(m_db);
    query.prepare(QStringLiteral("SELECT %1 FROM preferences WHERE registration = ?").arg(preferenceColumns));
    query.addBindValue(registrationId);
    if (!query.exec() || !query.next())
        return std::nullopt;
    return preferencesFromRow(query, 0);
}

QList<QPair<QString, NotifyPreferences>> NotifyStore::allPreferences() const
{
    QList<QPair<QString, NotifyPreferences>> all;
    QSqlQuery query(m_db);
    if (!query.exec(QStringLiteral("SELECT registration, %1 FROM preferences ORDER BY registration")
                        .arg(preferenceColumns)))
        return all;
    while (query.next())
        all.append({query.value(0).toString(), preferencesFromRow(query, 1)});
    return all;
}

} // namespace dataserver
