/*
 * Checks the translation catalogues in the source tree against the list of keys in a JSON file and
 * against one another. initTestCase loads the keys first; the tests then read the .po files,
 * either as raw bytes for msgfmt and header checks or through PoCatalogue::parse. The English
 * catalogue has empty translations and serves as the reference list, while the others must
 * translate exactly the known keys and keep their outer blanks and markup. The environment
 * variable BRISQUEL_SOURCE_DIR has to point to the source tree.
 */
#include "platform/PoCatalogue.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QTest>

namespace brisquel {

namespace {

// English is left out because its entries must stay untranslated. A new language also needs a row
// in gettextAccepts_data, which pairs codes with header values.
const QStringList translatedCodes{"de", "es", "fr", "it", "nl"};

QString sourcePath(const QString &relative)
{
    return qEnvironmentVariable("BRISQUEL_SOURCE_DIR") + QLatin1Char('/') + relative;
}

QString cataloguePath(const QString &code)
{
    return sourcePath(QStringLiteral("locale/%1/translation.po").arg(code));
}

// A file that cannot be opened reads as empty, so callers have to check the content.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Counts only the plain space; a tab or a no-break space ends the count. A translation that swaps
// one for the other is therefore reported.
qsizetype leadingBlanks(const QString &text)
{
    qsizetype n = 0;
    while (n < text.size() && text[n] == QLatin1Char(' '))
        ++n;
    return n;
}

qsizetype trailingBlanks(const QString &text)
{
    qsizetype n = 0;
    while (n < text.size() && text[text.size() - 1 - n] == QLatin1Char(' '))
        ++n;
    return n;
}

/// The inline markup tags of a text, in order ("<b>", "</b>", "<br />").
QStringList markupTags(const QString &text)
{
    // Excluding both brackets ends a match at the nearest ">", so "<b>x</b>" gives two tags and
    // not one long match.
    static const QRegularExpression tag(QStringLiteral("<[^<>]*>"));
    QStringList tags;
    for (const auto &match : tag.globalMatch(text))
        tags << match.captured();
    return tags;
}

void addTranslatedRows()
{
    QTest::addColumn<QString>("code");
    for (const QString &code : translatedCodes)
        QTest::newRow(qPrintable(code)) << code;
}

} // namespace

/// The shipped interface catalogues: accepted by gettext, complete for every text the app looks
/// up, and faithful to the blanks and markup by which the texts are joined to numbers and names.
class CatalogueTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this before the other slots and runs none of them if it fails, so they can
    // rely on the variable and on m_keys.
    void initTestCase()
    {
        QVERIFY2(!qEnvironmentVariableIsEmpty("BRISQUEL_SOURCE_DIR"), "BRISQUEL_SOURCE_DIR not set");
        const QString path = sourcePath(QStringLiteral("tests/settings/catalogue-keys.json"));
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(readAll(path), &error);
        // Also catches a missing file: readAll then returns nothing, which does not parse to an
        // array.
        QVERIFY2(doc.isArray(), qPrintable(path + QStringLiteral(": ") + error.errorString()));
        for (const QJsonValue &key : doc.array()) {
            // In a .po file the empty msgid belongs to the header, so an empty key could never
            // stand for a text.
            QVERIFY2(key.isString() && !key.toString().isEmpty(), "every key is a non-empty text");
            m_keys << key.toString();
        }
        // With no keys the loops over them would pass without checking anything.
        QVERIFY(!m_keys.isEmpty());
    }

    void gettextAccepts_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("language");
        QTest::newRow("de") << "de" << "de_DE";
        QTest::newRow("en") << "en" << "en";
        QTest::newRow("es") << "es" << "es_ES";
        QTest::newRow("fr") << "fr" << "fr_FR";
        QTest::newRow("it") << "it" << "it_IT";
        QTest::newRow("nl") << "nl" << "nl_NL";
    }

    void gettextAccepts()
    {
        QFETCH(QString, code);
        QFETCH(QString, language);
        const QString msgfmt = QStandardPaths::findExecutable(QStringLiteral("msgfmt"));
        // A missing msgfmt fails the test instead of skipping it, so the check cannot silently
        // drop out.
        QVERIFY2(!msgfmt.isEmpty(), "msgfmt not found: the gettext package is missing");

        QProcess check;
        // -c turns on msgfmt's checks of header and format strings; the compiled catalogue itself
        // is not wanted and goes to /dev/null.
        check.start(msgfmt, {"-c", "-o", "/dev/null", cataloguePath(code)});
        QVERIFY2(check.waitForStarted(), qPrintable(check.errorString()));
        QVERIFY(check.waitForFinished(30000));
        // The exit code means something only after a normal exit, so a crash is ruled out first.
        QVERIFY2(check.exitStatus() == QProcess::NormalExit && check.exitCode() == 0,
                 check.readAllStandardError().constData());

        const QByteArray text = readAll(cataloguePath(code));
        // Compares raw file text: the header field must be on its own quoted line and end in a
        // written-out backslash and n.
        QVERIFY(text.contains("\"Language: " + language.toUtf8() + "\\n\""));
        QVERIFY(text.contains("\"Plural-Forms: nplurals=2; plural=(n != 1);\\n\""));
    }

    void englishListsEveryTextUntranslated()
    {
        QHash<QString, QString> entries;
        QSet<QString> english;
        // `entries` takes the translated texts and `english` the listed ones, so a proper English
        // catalogue leaves the first empty and fills the second.
        QVERIFY(PoCatalogue::parse(readAll(cataloguePath(QStringLiteral("en"))), &entries, &english));
        QVERIFY2(entries.isEmpty(), qPrintable(QStringList(entries.keys()).join(QLatin1Char('\n'))));
        // The English texts are the measure of a complete catalogue: every key, and every text
        // the other catalogues translate.
        for (const QString &key : m_keys)
            QVERIFY2(english.contains(key), qPrintable("add to locale/en/translation.po with an empty msgstr: " + key));
        for (const QString &code : translatedCodes) {
            QSet<QString> texts;
            // `entries` is passed only because parse needs it; the comparison uses `texts` alone.
            QVERIFY(PoCatalogue::parse(readAll(cataloguePath(code)), &entries, &texts));
            QVERIFY2(texts == english, qPrintable(code + " and locale/en/translation.po differ; only in " + code + ": "
                                                  + QStringList((texts - english).values()).join(", ") + "; only in en: "
                                                  + QStringList((english - texts).values()).join(", ")));
        }
    }

    void translatesEveryKey_data() { addTranslatedRows(); }

    void translatesEveryKey()
    {
        QFETCH(QString, code);
        QHash<QString, QString> entries;
        QVERIFY(PoCatalogue::parse(readAll(cataloguePath(code)), &entries));

        // Faults are collected and reported together, so one run shows everything a translator has
        // to mend.
        QStringList faults;
        for (const QString &key : std::as_const(m_keys)) {
            // value() gives an empty string for an absent key, so a missing entry and an empty
            // translation count alike.
            if (entries.value(key).isEmpty())
                faults << QStringLiteral("untranslated: \"%1\"").arg(key);
        }
        // A msgid the app never looks up is usually a misspelt key.
        const QSet<QString> known(m_keys.cbegin(), m_keys.cend());
        for (auto it = entries.cbegin(); it != entries.cend(); ++it) {
            if (!known.contains(it.key()))
                faults << QStringLiteral("not a key: \"%1\"").arg(it.key());
        }
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    }

    void keepsBlanksAndMarkup_data() { addTranslatedRows(); }

    void keepsBlanksAndMarkup()
    {
        QFETCH(QString, code);
        QHash<QString, QString> entries;
        QVERIFY(PoCatalogue::parse(readAll(cataloguePath(code)), &entries));
        // An empty catalogue would otherwise pass, since the loop would have nothing to compare.
        QVERIFY(!entries.isEmpty());

        QStringList faults;
        for (auto it = entries.cbegin(); it != entries.cend(); ++it) {
            const QString &id = it.key();
            const QString &str = it.value();
            // " laps" may not become "laps": a number put before it would then touch the word.
            if (leadingBlanks(str) != leadingBlanks(id) || trailingBlanks(str) != trailingBlanks(id))
                faults << QStringLiteral("blanks differ: \"%1\" -> \"%2\"").arg(id, str);
            // Compares ordered lists of whole tags, so a changed order, a changed attribute or
            // "<br>" for "<br />" is a fault.
            if (markupTags(str) != markupTags(id))
                faults << QStringLiteral("markup differs: \"%1\" -> \"%2\"").arg(id, str);
        }
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    }

private:
    // Filled once in initTestCase and only read afterwards; its order is that of the JSON file.
    QStringList m_keys;
};

} // namespace brisquel

// Runs without a display, as nothing here needs more than the core application.
QTEST_GUILESS_MAIN(brisquel::CatalogueTest)
#include "tst_catalogues.moc"
