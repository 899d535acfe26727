/*
 * Reads gettext catalogues (.po files) from a locale folder and answers lookups with the
 * translation, or with the text itself where there is none. A load runs from the event loop, so
 * its outcome arrives as a signal after the call has returned; a counter drops loads that a newer
 * one has replaced. The file is parsed line by line into a fresh table, compared with the English
 * catalogue to warn about gaps, and then swapped in. One malformed entry rejects the whole file,
 * and after a failure the catalogue loaded before stays in use.
 */
#include "platform/PoCatalogue.h"
#include "platform/InstalledFiles.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QStringDecoder>
#include <QTimer>
#include <QtDebug>

#include <cctype>
#include <optional>
#include <utility>

namespace brisquel {

namespace {

/// The catalogue whose msgids are the texts every other catalogue must translate.
const QString kReferenceCode = QStringLiteral("en");

/// Reads one C-quoted PO string starting at the opening quote; only blanks may follow it.
std::optional<QByteArray> unquote(const QByteArray &line)
{
    if (!line.startsWith('"'))
        return std::nullopt;
    QByteArray out;
    qsizetype i = 1;
    for (; i < line.size() && line[i] != '"'; ++i) {
        const char c = line[i];
        if (c != '\\') {
            out += c;
            continue;
        }
        if (++i >= line.size())
            return std::nullopt;
        const char e = line[i];
        switch (e) {
        case 'n': out += '\n'; break;
        case 't': out += '\t'; break;
        case 'r': out += '\r'; break;
        case 'a': out += '\a'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'v': out += '\v'; break;
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        case '\'': out += '\''; break;
        case '?': out += '?'; break;
        case 'x': {
            int value = 0;
            int digits = 0;
            // At most two digits are taken: \x41 gives 4 * 16 + 1 = 65, the letter A.
            for (; digits < 2 && i + 1 < line.size() && std::isxdigit(uchar(line[i + 1])); ++digits)
                value = value * 16 + QByteArray(1, line[++i]).toInt(nullptr, 16);
            if (digits == 0)
                return std::nullopt;
            out += char(value);
            break;
        }
        default: {
            if (e < '0' || e > '7')
                return std::nullopt;
            // One to three octal digits: \101 gives 64 + 0 + 1 = 65. Three digits can reach 511,
            // so the result is cut to a byte.
            int value = e - '0';
            for (int digits = 1; digits < 3 && i + 1 < line.size() && line[i + 1] >= '0'
                                 && line[i + 1] <= '7';
                 ++digits)
                value = value * 8 + (line[++i] - '0');
            out += char(value & 0xff);
            break;
        }
        }
    }
    if (i >= line.size() || !line.mid(i + 1).trimmed().isEmpty())
        return std::nullopt;
    return out;
}

std::optional<QString> utf8(const QByteArray &bytes)
{
    // The decoder's error flag is needed because a plain conversion would quietly insert
    // replacement characters.
    QStringDecoder decode(QStringDecoder::Utf8);
    QString text = decode(bytes);
    if (decode.hasError())
        return std::nullopt;
    return text;
}

/// One entry while it is being read; strings are raw UTF-8 until the entry is complete.
struct PoEntry {
    // Optional, since an empty string differs from a missing one: an empty msgid without a context
    // is the header.
    std::optional<QByteArray> context;
    std::optional<QByteArray> id;
    std::optional<QByteArray> idPlural;
    std::optional<QByteArray> str; ///< msgstr, or msgstr[0] of a plural entry
    bool fuzzy = false;
    bool hasStr = false;           ///< any msgstr line, also msgstr[1] and up

    bool started() const { return context || id; }
};

// Parses one line at a time into the current entry. An entry has no end mark of its own: after a
// msgstr, the next comment, msgctxt or msgid flushes it, and finish flushes the last. The first
// refused line makes the file malformed.
class PoParser {
public:
    PoParser(QHash<QString, QString> *entries, QSet<QString> *msgids) : m_entries(entries), m_msgids(msgids) {}

    bool line(QByteArray text)
    {
        text = text.trimmed();
        // A blank line does not end an entry.
        if (text.isEmpty())
            return true;
        if (text.startsWith('#'))
            return comment(text);
        if (text.startsWith('"'))
            return continuation(text);
        return keyword(text);
    }

    bool finish()
    {
        // No line follows the last entry to flush it. An entry begun but left without a msgstr is
        // malformed; a file with no entries is valid.
        if (m_entry.hasStr)
            return flush();
        return !m_entry.started();
    }

private:
    bool comment(const QByteArray &text)
    {
        // Flushing comes before the flags are read, so a fuzzy mark goes to the next entry and not
        // to the one just finished.
        if (m_entry.hasStr && !flush())
            return false;
        if (text.startsWith("#,")) {
            for (const QByteArray &flag : text.mid(2).split(','))
                m_entry.fuzzy = m_entry.fuzzy || flag.trimmed() == "fuzzy";
        }
        return true;
    }

    bool continuation(const QByteArray &text)
    {
        const auto part = unquote(text);
        // No string is open before the first keyword or after a flush, so a quoted line there is
        // refused.
        if (!part || !m_last)
            return false;
        *m_last += *part;
        return true;
    }

    bool keyword(const QByteArray &text)
    {
        const qsizetype space = text.indexOf(' ');
        const qsizetype tab = text.indexOf('\t');
        const qsizetype cut = space < 0 ? tab : (tab < 0 ? space : qMin(space, tab));
        if (cut < 0)
            return false;
        const QByteArray word = text.left(cut);
        const auto value = unquote(text.mid(cut).trimmed());
        if (!value)
            return false;

        if (word == "msgctxt" || word == "msgid") {
            if (m_entry.hasStr && !flush())
                return false;
            auto &field = word == "msgctxt" ? m_entry.context : m_entry.id;
            if (m_entry.id || field)
                return false; // msgctxt after msgid, or a field given twice
            field = *value;
            m_last = &*field;
            return true;
        }
        // A msgstr cannot come before its msgid, which lets flush read the id unchecked.
        if (!m_entry.id)
            return false;
        if (word == "msgid_plural") {
            if (m_entry.hasStr || m_entry.idPlural)
                return false;
            m_entry.idPlural = *value;
            m_last = &*m_entry.idPlural;
            return true;
        }
        static const QRegularExpression pluralStr(QStringLiteral("^msgstr\\[(\\d+)\\]$"));
        const auto match = pluralStr.match(QString::fromLatin1(word));
        if (word != "msgstr" && !match.hasMatch())
            return false;
        m_entry.hasStr = true;
        // A plural entry is translated by its form 0. Other forms go to m_other, so that their
        // continuation lines have a string to extend.
        if (word == "msgstr" || match.captured(1).toInt() == 0) {
            m_entry.str = *value;
            m_last = &*m_entry.str;
        } else {
            m_other = *value;
            m_last = &m_other;
        }
        return true;
    }

    // Needs an entry with a msgstr. Its strings are decoded whole here, since escaped bytes such
    // as \xC3 and \xA9 form a character only together.
    bool flush()
    {
        const PoEntry entry = std::exchange(m_entry, {});
        m_last = nullptr;
        const auto id = utf8(*entry.id);
        const auto str = utf8(entry.str.value_or(QByteArray()));
        const auto context = utf8(entry.context.value_or(QByteArray()));
        if (!id || !str || !context)
            return false;
        if (id->isEmpty() && !entry.context)
            return true; // the header
        // Entries with a context are kept apart under gettext's "context\x04msgid" key, so they
        // never answer a plain lookup.
        const QString key = entry.context ? *context + QChar(0x04) + *id : *id;
        // Seen keys are kept apart from the stored entries, as fuzzy and empty ones are not stored
        // but still count as duplicates.
        if (m_seen.contains(key))
            return false; // defined twice, as msgfmt refuses
        m_seen.insert(key);
        // Added before the test for a translation, so that a reference with empty msgstr lines
        // still lists its texts.
        if (m_msgids)
            m_msgids->insert(key);
        if (entry.fuzzy || str->isEmpty())
            return true; // untranslated
        if (!sameLineBreaksAtEnds(*id, *str))
            return false;
        m_entries->insert(key, *str);
        return true;
    }

    /// msgfmt's check: a translation begins and ends with a line break exactly where its msgid does.
    static bool sameLineBreaksAtEnds(const QString &id, const QString &str)
    {
        // A msgid "Hi\n" translated as "Salut" is refused.
        return id.startsWith(QLatin1Char('\n')) == str.startsWith(QLatin1Char('\n'))
                && id.endsWith(QLatin1Char('\n')) == str.endsWith(QLatin1Char('\n'));
    }

    QHash<QString, QString> *m_entries;
    QSet<QString> *m_msgids;
    QSet<QString> m_seen;
    PoEntry m_entry;
    // The string that continuation lines extend; null when none is open.
    QByteArray *m_last = nullptr;
    QByteArray m_other; ///< msgstr[1] and up: read for validity, not kept
};

// Two lowercase letters, so de passes and pt_BR does not. The code becomes part of a path, where
// slashes or dots could lead out of the locale folder.
bool isPlainLanguageCode(const QString &code)
{
    static const QRegularExpression pattern(QStringLiteral("^[a-z]{2}$"));
    return pattern.match(code).hasMatch();
}

bool isPlainDomain(const QString &domain)
{
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9_-]+$"));
    return pattern.match(domain).hasMatch();
}

QString defaultLocaleDirectory()
{
    return InstalledFiles::dataPath(QStringLiteral("locale"));
}

} // namespace

PoCatalogue::PoCatalogue(QObject *parent) : QObject(parent) {}

void PoCatalogue::setLocaleDirectory(const QString &dir)
{
    m_dir = dir;
}

QString PoCatalogue::localeDirectory() const
{
    return m_dir.isEmpty() ? defaultLocaleDirectory() : m_dir;
}

void PoCatalogue::load(const QString &code, const QString &domain)
{
    // Raised at once: of two loads called in a row, the first runs holding, say, 1 while the
    // counter stands at 2, and returns.
    const quint64 generation = ++m_generation;
    QTimer::singleShot(0, this, [this, generation, code, domain] {
        if (generation != m_generation)
            return; // a newer load replaced this one
        if (!isPlainLanguageCode(code) || !isPlainDomain(domain)) {
            qWarning().noquote() << "catalogue: refused language code" << code;
            emit securityError(code, QStringLiteral("not a language code: ") + code);
            return;
        }
        const QString path = QDir(localeDirectory()).filePath(code + QLatin1Char('/') + domain + QStringLiteral(".po"));
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            qWarning().noquote() << "catalogue:" << path << file.errorString();
            emit ioError(code, path + QStringLiteral(": ") + file.errorString());
            return;
        }
        // A separate table, so a malformed file leaves the current one untouched.
        QHash<QString, QString> entries;
        if (!parse(file.readAll(), &entries)) {
            qWarning().noquote() << "catalogue: malformed" << path;
            emit ioError(code, path + QStringLiteral(": malformed catalogue"));
            return;
        }
        // A text without an entry (missing, fuzzy or empty) is shown in English; the others stay
        // translated.
        const QStringList missing = untranslatedReferenceTexts(code, domain, entries);
        if (!missing.isEmpty())
            qWarning().noquote() << "catalogue:" << path << "lacks" << missing.size()
                                 << "texts of the English catalogue, shown in English, such as" << missing.first();
        // The new state is in place before the signal, so lookups made by receivers use it.
        m_entries = std::move(entries);
        m_code = code;
        m_loaded = true;
        emit loaded(code);
    });
}

QStringList PoCatalogue::untranslatedReferenceTexts(const QString &code, const QString &domain,
                                                    const QHash<QString, QString> &entries) const
{
    if (code == kReferenceCode)
        return {};
    QFile reference(QDir(localeDirectory()).filePath(kReferenceCode + QLatin1Char('/') + domain + QStringLiteral(".po")));
    QHash<QString, QString> unused;
    QSet<QString> texts;
    if (!reference.open(QIODevice::ReadOnly) || !parse(reference.readAll(), &unused, &texts))
        return {}; // no reference to hold the catalogue against
    QStringList missing;
    for (const QString &text : std::as_const(texts)) {
        if (!entries.contains(text))
            missing << text;
    }
    // A set has no fixed order; sorting makes the text named in the warning repeatable.
    missing.sort();
    return missing;
}

QString PoCatalogue::lookup(const QString &msgid) const
{
    return m_entries.value(msgid, msgid);
}

bool PoCatalogue::isLoaded() const
{
    // Stays true when a later load fails.
    return m_loaded;
}

QString PoCatalogue::loadedCode() const
{
    return m_code;
}

QString PoCatalogue::languageName(const QString &code)
{
    static const QHash<QString, QString> names = {
        {QStringLiteral("de"), QStringLiteral("Deutsch")},
        {QStringLiteral("en"), QStringLiteral("English")},
        {QStringLiteral("es"), QStringLiteral("Español")},
        {QStringLiteral("fr"), QStringLiteral("Français")},
        {QStringLiteral("it"), QStringLiteral("Italiano")},
        {QStringLiteral("nl"), QStringLiteral("Nederlands")},
    };
    return names.value(code, code);
}

// False on the first malformed line, with the entries read so far left in the output, so callers
// must discard them.
bool PoCatalogue::parse(const QByteArray &text, QHash<QString, QString> *entries, QSet<QString> *msgids)
{
    QByteArray body = text;
    // A byte order mark would stick to the first keyword or comment sign and make that line
    // unreadable.
    if (body.startsWith("\xEF\xBB\xBF"))
        body.remove(0, 3);
    entries->clear();
    if (msgids)
        msgids->clear();
    PoParser parser(entries, msgids);
    // Splitting at line feeds alone is enough, as the parser trims a carriage return.
    for (const QByteArray &line : body.split('\n')) {
        if (!parser.line(line))
            return false;
    }
    return parser.finish();
}

} // namespace brisquel
