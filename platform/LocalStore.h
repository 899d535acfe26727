#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <utility>

namespace brisquel {

/// A value of the local store with its kind. Kinds survive reopening.
struct StoreValue {
    enum class Kind { Absent, Text, Number, Bool, Xml };

    Kind kind = Kind::Absent;
    QVariant value; ///< QString for Text and Xml (the document's text), double, bool

    static StoreValue text(const QString &t) { return {Kind::Text, t}; }
    static StoreValue number(double n) { return {Kind::Number, n}; }
    static StoreValue boolean(bool b) { return {Kind::Bool, b}; }
    static StoreValue xml(const QString &documentText) { return {Kind::Xml, documentText}; }

    bool isAbsent() const { return kind == Kind::Absent; }
    /// The start-up "missing" test: absent, false, 0, NaN and the empty text all count as missing.
    bool isMissing() const;
    /// Truth reading of the reminder keys: absent, false and 0 are false; true and 1 are true.
    bool truth() const;
    QString toText() const;   ///< text, Xml text, or the shortest decimal form of a number
    double toNumber() const;  ///< NaN when absent or not numeric
    static QString kindName(Kind k); ///< "text", "number", "bool", "xml" ("absent")
};

/// The persistent key-value store, one SQLite file `<name>.sqlite` per store name.
/// Every write is committed before the call returns; handles of one name see each other's writes.
/// A file that is not a valid store, or is found damaged (checked on opening and on any later
/// corruption error), is renamed aside (never deleted) and a fresh store is started. When no file
/// can serve (a folder that cannot be written), the run keeps its data in memory and says so once.
class LocalStore {
public:
    /// Opens (creating if needed) the store `name` in `directory`.
    LocalStore(const QString &directory, const QString &name);
    ~LocalStore();
    LocalStore(const LocalStore &) = delete;
    LocalStore &operator=(const LocalStore &) = delete;

    void save(const QString &key, const StoreValue &value);
    /// Saves values that belong together (a document and its time stamp) in one transaction:
    /// after a failure or a kill, all of them or none hold their new value.
    void save(const QList<std::pair<QString, StoreValue>> &items);
    StoreValue load(const QString &key) const;
    bool contains(const QString &key) const;
    QStringList keys() const; ///< sorted
    QString filePath() const;
    /// The writes this process has committed to any store so far.
    static int commitCount();

    /// The folder the app keeps its stores in when none is given (the platform's app data folder).
    static QString defaultDirectory();

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace brisquel
