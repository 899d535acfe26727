#pragma once

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>

namespace brisquel {

/// Reader of GNU gettext PO catalogues. Loading is asynchronous (the result arrives on the event
/// loop as one of the three signals); lookups are synchronous and fall back to the msgid. A
/// catalogue that reads loads even when it lacks texts of the English one (logged): only those
/// texts are shown in English.
class PoCatalogue : public QObject {
    Q_OBJECT
public:
    explicit PoCatalogue(QObject *parent = nullptr);

    /// Folder that holds `<code>/translation.po` (default: the app's bundled "locale" folder).
    void setLocaleDirectory(const QString &dir);
    QString localeDirectory() const;

    /// Starts loading `<localeDirectory>/<code>/<domain>.po`; returns at once.
    void load(const QString &code, const QString &domain = QStringLiteral("translation"));

    /// The translation of msgid; msgid itself when there is no entry or the msgstr is empty.
    QString lookup(const QString &msgid) const;
    bool isLoaded() const;
    QString loadedCode() const;

    /// Display name of a language code ("de" -> "Deutsch"), in the language itself.
    static QString languageName(const QString &code);

    /// Parses PO text into msgid -> msgstr (header, fuzzy and empty msgstr left out), and into
    /// `msgids` every msgid but the header's, translated or not. Returns false on malformed input,
    /// including what msgfmt -c refuses: a msgid defined twice, or a translation that does not
    /// begin and end with a line break where its msgid does. Handles multi-line strings and the C
    /// escapes of the format.
    static bool parse(const QByteArray &text, QHash<QString, QString> *entries, QSet<QString> *msgids = nullptr);

signals:
    void loaded(const QString &code);
    void ioError(const QString &code, const QString &message);
    void securityError(const QString &code, const QString &message);

private:
    /// Texts of the English catalogue that `entries` does not translate (none for English itself,
    /// or when there is no English catalogue to compare with).
    QStringList untranslatedReferenceTexts(const QString &code, const QString &domain,
                                           const QHash<QString, QString> &entries) const;

    QString m_dir;
    QString m_code;
    QHash<QString, QString> m_entries;
    bool m_loaded = false;
    quint64 m_generation = 0;
};

} // namespace brisquel
