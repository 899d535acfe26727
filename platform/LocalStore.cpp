#include "platform/LocalStore.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QtDebug>

#include <atomic>
#include <cmath>
#include <optional>

namespace brisquel {

namespace {

constexpr int kSchemaVersion = 1;

// SQLite result codes that mean the file's content is not a usable database.
const QStringList kNotADatabaseCodes = {QStringLiteral("11"), QStringLiteral("26")}; // CORRUPT, NOTADB

QString shortestDecimalText(double x)
{
    if (std::isnan(x))
        return QStringLiteral("NaN");
    if (x == 0)
        return QStringLiteral("0"); // also -0
    return QLocale::c().toString(x, 'f', QLocale::FloatingPointShortest);
}

QString uniqueConnectionName()
{
    static std::atomic<int> counter{0};
    return QStringLiteral("brisquel-store-%1").arg(++counter);
}

StoreValue::Kind kindFromName(const QString &name)
{
    for (auto k : {StoreValue::Kind::Text, StoreValue::Kind::Number, StoreValue::Kind::Bool,
                   StoreValue::Kind::Xml}) {
        if (StoreValue::kindName(k) == name)
            return k;
    }
    return StoreValue::Kind::Absent;
}

/// What a file holds before it is used as a store.
enum class FileState { Valid, Empty, Invalid, Unreadable };

} // namespace

bool StoreValue::isMissing() const
{
    switch (kind) {
    case Kind::Absent:
        return true;
    case Kind::Bool:
        return !value.toBool();
    case Kind::Number: {
        const double n = value.toDouble();
        return n == 0 || std::isnan(n);
    }
    case Kind::Text:
    case Kind::Xml:
        return value.toString().isEmpty();
    }
    return true;
}

bool StoreValue::truth() const
{
    if (kind == Kind::Bool)
        return value.toBool();
    if (kind == Kind::Text && value.toString().trimmed().compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return true;
    const double n = toNumber();
    return !std::isnan(n) && n != 0;
}

QString StoreValue::toText() const
{
    switch (kind) {
    case Kind::Text:
    case Kind::Xml:
        return value.toString();
    case Kind::Number:
        return shortestDecimalText(value.toDouble());
    case Kind::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case Kind::Absent:
        break;
    }
    return {};
}

double StoreValue::toNumber() const
{
    switch (kind) {
    case Kind::Number:
        return value.toDouble();
    case Kind::Bool:
        return value.toBool() ? 1 : 0;
    case Kind::Text: {
        bool ok = false;
        const double n = value.toString().trimmed().toDouble(&ok);
        return ok ? n : std::nan("");
    }
    case Kind::Absent:
    case Kind::Xml:
        break;
    }
    return std::nan("");
}

QString StoreValue::kindName(Kind k)
{
    switch (k) {
    case Kind::Text:
        return QStringLiteral("text");
    case Kind::Number:
        return QStringLiteral("number");
    case Kind::Bool:
        return QStringLiteral("bool");
    case Kind::Xml:
        return QStringLiteral("xml");
    case Kind::Absent:
        break;
    }
    return QStringLiteral("absent");
}

struct LocalStore::Private {
    QString connection = uniqueConnectionName();
    QString path;

    QSqlDatabase db() const { return QSqlDatabase::database(connection, false); }

    bool exec(QSqlQuery &query) const
    {
        if (query.exec())
            return true;
        qWarning().noquote() << "store" << path << ":" << query.lastError().text();
        return false;
    }

    /// The read statement, prepared once per handle: reads are frequent (every time conversion
    /// reads the zone setting) and preparing costs more than running.
    QSqlQuery &selectQuery() const
    {
        if (!select) {
            select.emplace(db());
            select->prepare(QStringLiteral("SELECT kind, value FROM items WHERE key = ?"));
        }
        return *select;
    }
    mutable std::optional<QSqlQuery> select;

    FileState inspect() const;
    void setAside() const;
    void createSchema() const;
};

FileState LocalStore::Private::inspect() const
{
    QSqlQuery version(db());
    if (!version.exec(QStringLiteral("PRAGMA user_version")) || !version.next()) {
        const QSqlError error = version.lastError();
        return kNotADatabaseCodes.contains(error.nativeErrorCode()) ? FileState::Invalid
                                                                     : FileState::Unreadable;
    }
    const int userVersion = version.value(0).toInt();

    QSqlQuery tables(db());
    if (!tables.exec(QStringLiteral("SELECT count(*) FROM sqlite_master")) || !tables.next())
        return FileState::Invalid;
    if (userVersion == 0 && tables.value(0).toInt() == 0)
        return FileState::Empty;
    if (userVersion != kSchemaVersion)
        return FileState::Invalid;

    QSqlQuery columns(db());
    if (!columns.exec(QStringLiteral("SELECT name FROM pragma_table_info('items') ORDER BY cid")))
        return FileState::Invalid;
    QStringList names;
    while (columns.next())
        names << columns.value(0).toString();
    return names == QStringList{QStringLiteral("key"), QStringLiteral("kind"), QStringLiteral("value")}
               ? FileState::Valid
               : FileState::Invalid;
}

void LocalStore::Private::setAside() const
{
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddhhmmss"));
    QString target = path + QStringLiteral(".invalid-") + stamp;
    for (int n = 2; QFile::exists(target); ++n)
        target = path + QStringLiteral(".invalid-") + stamp + QLatin1Char('-') + QString::number(n);
    if (QFile::rename(path, target))
        qWarning().noquote() << "store" << path << "is not a valid store; set aside as" << target
                             << "and started afresh";
    else
        qWarning().noquote() << "store" << path << "is not a valid store and could not be set aside";
}

void LocalStore::Private::createSchema() const
{
    QSqlQuery create(db());
    create.prepare(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS items(key TEXT PRIMARY KEY, kind TEXT NOT NULL, value)"));
    exec(create);
    QSqlQuery version(db());
    version.prepare(QStringLiteral("PRAGMA user_version = %1").arg(kSchemaVersion));
    exec(version);
}

LocalStore::LocalStore(const QString &directory, const QString &name) : d(std::make_unique<Private>())
{
    QDir().mkpath(directory);
    d->path = QDir(directory).filePath(name + QStringLiteral(".sqlite"));
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), d->connection);
        db.setDatabaseName(d->path);
        if (!db.open()) {
            qWarning().noquote() << "store" << d->path << "cannot be opened:" << db.lastError().text();
            return;
        }
    }
    switch (d->inspect()) {
    case FileState::Valid:
        return;
    case FileState::Unreadable:
        qWarning().noquote() << "store" << d->path << "cannot be read; left as it is";
        return;
    case FileState::Invalid:
        d->db().close();
        d->setAside();
        d->db().open();
        break;
    case FileState::Empty:
        break;
    }
    d->createSchema();
}

LocalStore::~LocalStore()
{
    d->select.reset(); // a statement must not outlive its connection
    QSqlDatabase::database(d->connection, false).close();
    QSqlDatabase::removeDatabase(d->connection);
}

void LocalStore::save(const QString &key, const StoreValue &value)
{
    if (value.isAbsent()) {
        qWarning().noquote() << "store: absent value for" << key << "not saved";
        return;
    }
    QVariant column;
    switch (value.kind) {
    case StoreValue::Kind::Number:
        column = value.value.toDouble();
        break;
    case StoreValue::Kind::Bool:
        column = value.value.toBool() ? 1 : 0;
        break;
    default:
        column = value.value.toString();
        break;
    }
    // A single statement in autocommit mode is its own transaction, committed (and synced to the
    // disk) before exec() returns.
    QSqlQuery query(d->db());
    query.prepare(QStringLiteral("INSERT OR REPLACE INTO items(key, kind, value) VALUES(?, ?, ?)"));
    query.addBindValue(key);
    query.addBindValue(StoreValue::kindName(value.kind));
    query.addBindValue(column);
    d->exec(query);
}

StoreValue LocalStore::load(const QString &key) const
{
    QSqlQuery &query = d->selectQuery();
    query.bindValue(0, key);
    const bool found = d->exec(query) && query.next();
    const auto done = qScopeGuard([&query] { query.finish(); });
    if (!found)
        return {};
    const StoreValue::Kind kind = kindFromName(query.value(0).toString());
    const QVariant raw = query.value(1);
    switch (kind) {
    case StoreValue::Kind::Number:
        // SQLite keeps NaN as NULL.
        return StoreValue::number(raw.isNull() ? std::nan("") : raw.toDouble());
    case StoreValue::Kind::Bool:
        return StoreValue::boolean(raw.toInt() != 0);
    case StoreValue::Kind::Text:
        return StoreValue::text(raw.toString());
    case StoreValue::Kind::Xml:
        return StoreValue::xml(raw.toString());
    case StoreValue::Kind::Absent:
        break;
    }
    qWarning().noquote() << "store: key" << key << "has an unknown kind";
    return {};
}

bool LocalStore::contains(const QString &key) const
{
    QSqlQuery query(d->db());
    query.prepare(QStringLiteral("SELECT 1 FROM items WHERE key = ?"));
    query.addBindValue(key);
    return d->exec(query) && query.next();
}

QStringList LocalStore::keys() const
{
    QSqlQuery query(d->db());
    query.prepare(QStringLiteral("SELECT key FROM items ORDER BY key"));
    QStringList result;
    if (d->exec(query)) {
        while (query.next())
            result << query.value(0).toString();
    }
    return result;
}

QString LocalStore::filePath() const
{
    return d->path;
}

QString LocalStore::defaultDirectory()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

} // namespace brisquel
