#include "platform/LocalStore.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QtDebug>

#include <atomic>
#include <cmath>
#include <optional>

namespace brisquel {

namespace {

constexpr int kSchemaVersion = 1;

// SQLite result codes (primary, the low byte of an extended one) that mean the file's content is
// not a usable database.
constexpr int kSqliteCorrupt = 11;
constexpr int kSqliteNotADatabase = 26;

bool meansDamagedFile(const QSqlError &error)
{
    bool ok = false;
    const int code = error.nativeErrorCode().toInt(&ok) & 0xff;
    return ok && (code == kSqliteCorrupt || code == kSqliteNotADatabase);
}

QString shortestDecimalText(double x)
{
    if (std::isnan(x))
        return QStringLiteral("NaN");
    if (x == 0)
        return QStringLiteral("0"); // also -0
    return QLocale::c().toString(x, 'f', QLocale::FloatingPointShortest);
}

std::atomic<int> committedWrites{0};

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

using Row = std::pair<QString, QVariant>; ///< kind name and column value

struct LocalStore::Private {
    QString connection = uniqueConnectionName();
    QString path;
    mutable bool writeFailureReported = false;
    /// A new file gets its table with the first write, in that write's transaction: a first
    /// start then commits its schema and its first values together.
    mutable bool schemaPending = false;

    QSqlDatabase db() const { return QSqlDatabase::database(connection, false); }

    /// Runs a prepared statement; a failure is reported (see failed()).
    bool exec(QSqlQuery &query) const
    {
        if (query.exec())
            return true;
        const QSqlError error = query.lastError();
        query.finish();
        failed(error);
        return false;
    }

    /// Reports a failed statement. A file found damaged is set aside and a fresh store started,
    /// so that one damaged page does not fail every later read and write; returns whether that
    /// happened. Any statement prepared before is unusable then.
    bool failed(const QSqlError &error) const
    {
        if (meansDamagedFile(error)) {
            qWarning().noquote() << "store" << path << "is damaged:" << error.text();
            startAfresh();
            return true;
        }
        qWarning().noquote() << "store" << path << ":" << error.text();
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

    std::optional<Row> read(const QString &key) const;
    /// Writes every item or, on any failure, none. Returns the failure, if any.
    std::optional<QSqlError> write(const QList<std::pair<QString, Row>> &items) const;
    void reportWriteFailure(const QSqlError &error) const;

    FileState inspect() const;
    bool passesQuickCheck() const;
    bool setAside() const;
    /// Whether the table is there to read: until the first write (of this or another handle of
    /// the file) a new store reads as empty.
    bool schemaReady() const;
    /// Creates the table and stamps its version, inside the caller's transaction.
    std::optional<QSqlError> addSchema(QSqlDatabase &database) const;
    void createSchema() const;
    /// Sets the damaged file aside and opens a new, empty store in its place.
    void startAfresh() const;
    /// Keeps this run's data in memory when no file can serve; the app runs on with defaults.
    void keepInMemory(const QString &reason) const;
};

std::optional<Row> LocalStore::Private::read(const QString &key) const
{
    if (!schemaReady())
        return std::nullopt;
    QSqlQuery &query = selectQuery();
    query.bindValue(0, key);
    if (!exec(query)) // the statement may be gone now: touch it no more
        return std::nullopt;
    std::optional<Row> row;
    if (query.next())
        row = Row{query.value(0).toString(), query.value(1)};
    query.finish();
    return row;
}

std::optional<QSqlError> LocalStore::Private::write(const QList<std::pair<QString, Row>> &items) const
{
    QSqlDatabase database = db();
    // One statement in autocommit mode is its own transaction; several, or the first write with
    // the table, get one of their own. Either way all is committed (and synced to the disk)
    // before this returns.
    const bool withSchema = schemaPending;
    const bool together = items.size() > 1 || withSchema;
    if (together && !database.transaction())
        return database.lastError();
    if (withSchema) {
        if (std::optional<QSqlError> error = addSchema(database)) {
            database.rollback();
            return error;
        }
    }
    QSqlQuery query(database);
    query.prepare(QStringLiteral("INSERT OR REPLACE INTO items(key, kind, value) VALUES(?, ?, ?)"));
    for (const auto &[key, row] : items) {
        query.bindValue(0, key);
        query.bindValue(1, row.first);
        query.bindValue(2, row.second);
        if (!query.exec()) {
            const QSqlError error = query.lastError();
            query.finish();
            if (together)
                database.rollback();
            return error;
        }
    }
    query.finish();
    if (together && !database.commit()) {
        const QSqlError error = database.lastError();
        database.rollback();
        return error;
    }
    schemaPending = false;
    ++committedWrites;
    return std::nullopt;
}

void LocalStore::Private::reportWriteFailure(const QSqlError &error) const
{
    // A full disk or a read-only folder fails every write of the run: say so once.
    if (writeFailureReported)
        return;
    writeFailureReported = true;
    qWarning().noquote() << "store" << path << "cannot be written:" << error.text()
                         << "- changes of this run may not be kept";
}

FileState LocalStore::Private::inspect() const
{
    QSqlQuery version(db());
    if (!version.exec(QStringLiteral("PRAGMA user_version")) || !version.next())
        return meansDamagedFile(version.lastError()) ? FileState::Invalid : FileState::Unreadable;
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
    if (names != QStringList{QStringLiteral("key"), QStringLiteral("kind"), QStringLiteral("value")})
        return FileState::Invalid;
    // A sound header says nothing about the pages behind it.
    return passesQuickCheck() ? FileState::Valid : FileState::Invalid;
}

bool LocalStore::Private::passesQuickCheck() const
{
    QSqlQuery check(db());
    if (!check.exec(QStringLiteral("PRAGMA quick_check")) || !check.next())
        return false;
    const QString verdict = check.value(0).toString();
    if (verdict == QLatin1String("ok"))
        return true;
    qWarning().noquote() << "store" << path << "fails its check:" << verdict;
    return false;
}

bool LocalStore::Private::setAside() const
{
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddhhmmss"));
    QString target = path + QStringLiteral(".invalid-") + stamp;
    for (int n = 2; QFile::exists(target); ++n)
        target = path + QStringLiteral(".invalid-") + stamp + QLatin1Char('-') + QString::number(n);
    if (!QFile::rename(path, target))
        return false;
    qWarning().noquote() << "store" << path << "is not a valid store; set aside as" << target
                         << "and started afresh";
    // A journal left beside the damaged file belongs to it, not to the fresh store.
    for (const QString &suffix : {QStringLiteral("-journal"), QStringLiteral("-wal"), QStringLiteral("-shm")})
        QFile::rename(path + suffix, target + suffix);
    return true;
}

void LocalStore::Private::startAfresh() const
{
    select.reset(); // prepared on the connection that closes now
    db().close();
    if (!setAside()) {
        keepInMemory(QStringLiteral("is not a valid store and cannot be set aside"));
        return;
    }
    QSqlDatabase database = db();
    if (!database.open()) {
        keepInMemory(QStringLiteral("cannot be created: ") + database.lastError().text());
        return;
    }
    createSchema();
}

void LocalStore::Private::keepInMemory(const QString &reason) const
{
    select.reset();
    QSqlDatabase database = db();
    database.close();
    database.setDatabaseName(QStringLiteral(":memory:"));
    database.open();
    qWarning().noquote() << "store" << path << reason << "- this run keeps its data in memory only";
    createSchema();
}

bool LocalStore::Private::schemaReady() const
{
    if (!schemaPending)
        return true;
    QSqlQuery version(db());
    if (version.exec(QStringLiteral("PRAGMA user_version")) && version.next()
        && version.value(0).toInt() == kSchemaVersion)
        schemaPending = false;
    return !schemaPending;
}

std::optional<QSqlError> LocalStore::Private::addSchema(QSqlDatabase &database) const
{
    // Both in one transaction: a kill between the table and its version would leave a file that
    // reads as no store at the next start.
    QSqlQuery create(database);
    create.prepare(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS items(key TEXT PRIMARY KEY, kind TEXT NOT NULL, value)"));
    QSqlQuery version(database);
    version.prepare(QStringLiteral("PRAGMA user_version = %1").arg(kSchemaVersion));
    // Not through exec(): a fresh file that fails here must not be set aside again and again.
    for (QSqlQuery *q : {&create, &version}) {
        if (!q->exec())
            return q->lastError();
    }
    return std::nullopt;
}

void LocalStore::Private::createSchema() const
{
    schemaPending = false;
    QSqlDatabase database = db();
    database.transaction();
    std::optional<QSqlError> error = addSchema(database);
    if (!error && !database.commit())
        error = database.lastError();
    if (error) {
        reportWriteFailure(*error);
        database.rollback();
    }
}

LocalStore::LocalStore(const QString &directory, const QString &name) : d(std::make_unique<Private>())
{
    QDir().mkpath(directory);
    d->path = QDir(directory).filePath(name + QStringLiteral(".sqlite"));
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), d->connection);
        db.setDatabaseName(d->path);
        if (!db.open()) {
            d->keepInMemory(QStringLiteral("cannot be opened: ") + db.lastError().text());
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
        d->startAfresh();
        return;
    case FileState::Empty:
        d->schemaPending = true;
        return;
    }
}

LocalStore::~LocalStore()
{
    d->select.reset(); // a statement must not outlive its connection
    QSqlDatabase::database(d->connection, false).close();
    QSqlDatabase::removeDatabase(d->connection);
}

namespace {

/// A value as the store's row keeps it: its kind name and its column.
Row rowOf(const StoreValue &value)
{
    switch (value.kind) {
    case StoreValue::Kind::Number:
        return {StoreValue::kindName(value.kind), value.value.toDouble()};
    case StoreValue::Kind::Bool:
        return {StoreValue::kindName(value.kind), value.value.toBool() ? 1 : 0};
    default:
        return {StoreValue::kindName(value.kind), value.value.toString()};
    }
}

} // namespace

void LocalStore::save(const QString &key, const StoreValue &value)
{
    save({{key, value}});
}

void LocalStore::save(const QList<std::pair<QString, StoreValue>> &items)
{
    QList<std::pair<QString, Row>> rows;
    for (const auto &[key, value] : items) {
        if (value.isAbsent()) {
            qWarning().noquote() << "store: absent value for" << key << "not saved";
            continue;
        }
        rows.append({key, rowOf(value)});
    }
    if (rows.isEmpty())
        return;
    // A store found damaged by this write is replaced by a fresh one, which takes the write.
    for (int attempt = 0; attempt < 2; ++attempt) {
        const std::optional<QSqlError> error = d->write(rows);
        if (!error)
            return;
        if (!meansDamagedFile(*error)) {
            d->reportWriteFailure(*error);
            return;
        }
        d->failed(*error);
    }
}

StoreValue LocalStore::load(const QString &key) const
{
    const std::optional<Row> row = d->read(key);
    if (!row)
        return {};
    const StoreValue::Kind kind = kindFromName(row->first);
    const QVariant &raw = row->second;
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
    if (!d->schemaReady())
        return false;
    QSqlQuery query(d->db());
    query.prepare(QStringLiteral("SELECT 1 FROM items WHERE key = ?"));
    query.addBindValue(key);
    return d->exec(query) && query.next();
}

QStringList LocalStore::keys() const
{
    QStringList result;
    if (!d->schemaReady())
        return result;
    QSqlQuery query(d->db());
    query.prepare(QStringLiteral("SELECT key FROM items ORDER BY key"));
    if (d->exec(query)) {
        while (query.next())
            result << query.value(0).toString();
    }
    return result;
}

int LocalStore::commitCount()
{
    return committedWrites;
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
