/*
 * Checks how gettext catalogues are parsed, loaded and looked up. The parser is fed byte arrays
 * directly: init() fills m_entries from the German fixture for the lookup rows, and malformed
 * texts must make parse() return false. The loading tests go through files that write() puts into
 * a temporary directory, one subdirectory per language code. load() returns before anything is
 * decided and reports later through loaded, ioError or securityError, so those tests set up their
 * spies first, call load() and then let the event loop run.
 */
#include "platform/PoCatalogue.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace brisquel;

namespace {

// The fixture is written out as C strings: moc reads raw string literals poorly.
const QByteArray kGerman =
    "# German translations.\n"
    "msgid \"\"\n"
    "msgstr \"\"\n"
    "\"Content-Type: text/plain; charset=UTF-8\\n\"\n"
    "\"Content-Transfer-Encoding: 8bit\\n\"\n"
    "\"Language: de_DE\\n\"\n"
    "\"Plural-Forms: nplurals=2; plural=(n != 1);\\n\"\n"
    "\n"
    "#. ! Start and end with a space\n"
    "msgid \" forecast available in \"\n"
    "msgstr \" Vorhersage verfügbar in \"\n"
    "\n"
    "msgid \"Current setting: \"\n"
    "msgstr \"Aktuelle Einstellung: \"\n"
    "\n"
    "msgid \"News language/region:  \"\n"
    "msgstr \"Nachrichtensprache/Region:  \"\n"
    "\n"
    "msgid \"Sun\"\n"
    "msgstr \"So\"\n"
    "\n"
    "msgid \"Untranslated\"\n"
    "msgstr \"\"\n"
    "\n"
    "#, fuzzy\n"
    "msgid \"Rider\"\n"
    "msgstr \"Fahrer\"\n"
    "\n"
    "msgctxt \"menu\"\n"
    "msgid \"Exit\"\n"
    "msgstr \"Beenden (Menü)\"\n"
    "\n"
    "msgid \"\"\n"
    "\"Error loading the application data. Please check your internet connection, \"\n"
    "\"ensure you are using the latest version, or try reinstalling the application.\"\n"
    "msgstr \"\"\n"
    "\"Fehler beim Laden der Anwendungsdaten. \"\n"
    "\"Bitte Verbindung prüfen.\"\n"
    "\n"
    "msgid \"<b>New</b><br />line\\ttab \\\"quoted\\\" back\\\\slash\\n\"\n"
    "msgstr \"<b>Neu</b><br />Zeile\\tTab \\\"zitiert\\\" Rück\\\\strich\\n\"\n"
    "\n"
    "msgid \"octal and hex\"\n"
    "msgstr \"\\101\\x42C\"\n"
    "\n"
    "#~ msgid \"Old\"\n"
    "#~ msgstr \"Alt\"\n";

/// An English catalogue: the texts every other catalogue must translate, none translated.
const QByteArray kEnglishTexts = "msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=UTF-8\\n\"\n\n"
                                 "msgid \"Sun\"\nmsgstr \"\"\n\nmsgid \"Mon\"\nmsgstr \"\"\n\nmsgid \"Tue\"\nmsgstr \"\"\n";

} // namespace

class PoCatalogueTest : public QObject {
    Q_OBJECT
private slots:
    void init();

    void lookup_data();
    void lookup();
    void malformedIsRejected_data();
    void malformedIsRejected();
    void loadReportsOnEventLoop();
    void failuresAreReported_data();
    void failuresAreReported();
    void completeCatalogueLoads();
    void partialCatalogueFallsBackPerText_data();
    void partialCatalogueFallsBackPerText();
    void securityRefusalTouchesNoFile_data();
    void securityRefusalTouchesNoFile();
    void onlyNewestLoadCounts();
    void failedLoadKeepsCatalogue();
    void languageNames();
    void defaultDirectoryIsTheSourceCatalogues();

private:
    void write(const QString &code, const QByteArray &content);
    // Owns the directory on disk; replacing or destroying the object removes the directory with
    // its files.
    std::unique_ptr<QTemporaryDir> m_dir;
    // What parse() made of the German fixture, keyed by msgid; only lookup() reads it.
    QHash<QString, QString> m_entries;
};

// Runs before each test function and each data row. The new directory replaces the previous one,
// so a file written by one case is gone in the next, which the missing-file cases rely on.
void PoCatalogueTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // The whole fixture has to parse. If it does not, Qt Test skips the test function that would
    // have followed.
    QVERIFY(PoCatalogue::parse(kGerman, &m_entries));
}

// Writes the content to translation.po in the subdirectory named by the code, the place where
// load() looks under the locale directory. A QVERIFY that fails here leaves only this helper: the
// failure is recorded, but the calling test goes on.
void PoCatalogueTest::write(const QString &code, const QByteArray &content)
{
    // mkpath() also succeeds when the directory exists already, so a code can be written twice.
    QVERIFY(QDir(m_dir->path()).mkpath(code));
    QFile file(QDir(m_dir->path()).filePath(code + QStringLiteral("/translation.po")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The bytes reach the disk when the QFile is closed on return, before the caller starts a
    // load.
    file.write(content);
}

// Rows that expect their own msgid back stand for texts without a usable translation; the others
// must give the German text exactly.
void PoCatalogueTest::lookup_data()
{
    QTest::addColumn<QString>("msgid");
    QTest::addColumn<QString>("expected");
    QTest::newRow("plain") << "Sun" << "So";
    // Blanks at either end belong to the key as well as to the translation. A parser that trimmed
    // them would find no entry for this msgid.
    QTest::newRow("blanks kept") << " forecast available in " << " Vorhersage verfügbar in ";
    QTest::newRow("trailing blank") << "Current setting: " << "Aktuelle Einstellung: ";
    QTest::newRow("two trailing blanks") << "News language/region:  " << "Nachrichtensprache/Region:  ";
    QTest::newRow("no entry") << "Sort news on relevance instead of date"
                              << "Sort news on relevance instead of date";
    // An empty msgstr must not be stored: value() would then find the entry and return an empty
    // text instead of the msgid.
    QTest::newRow("empty msgstr") << "Untranslated" << "Untranslated";
    // The fixture does hold "Fahrer" for this msgid, but under a fuzzy flag, which makes the
    // translation unusable.
    QTest::newRow("fuzzy") << "Rider" << "Rider";
    // The fixture translates "Exit" only in the context "menu". Asked for without a context, it
    // must not yield that translation.
    QTest::newRow("context kept apart") << "Exit" << "Exit";
    // The header is the entry with the empty msgid. Stored like the others, it would return its
    // Content-Type lines for an empty text.
    QTest::newRow("header") << "" << "";
    // Entries behind "#~" are comments to the parser.
    QTest::newRow("obsolete") << "Old" << "Old";
    // This entry starts with an empty msgid string just as the header does; only the lines that
    // follow tell them apart. The pieces are joined with nothing in between.
    QTest::newRow("multi-line")
        << "Error loading the application data. Please check your internet connection, ensure you "
           "are using the latest version, or try reinstalling the application."
        << "Fehler beim Laden der Anwendungsdaten. Bitte Verbindung prüfen.";
    QTest::newRow("escapes") << "<b>New</b><br />line\ttab \"quoted\" back\\slash\n"
                             << "<b>Neu</b><br />Zeile\tTab \"zitiert\" Rück\\strich\n";
    // Octal 101 is 65, "A", and hex 42 is 66, "B". The hex escape must stop after two digits,
    // since the "C" behind it is a hex digit too but belongs to the text.
    QTest::newRow("octal and hex") << "octal and hex" << "ABC";
}

void PoCatalogueTest::lookup()
{
    QFETCH(QString, msgid);
    QFETCH(QString, expected);
    // The msgid doubles as the default value, so a missing entry gives the untranslated text.
    QCOMPARE(m_entries.value(msgid, msgid), expected);
}

void PoCatalogueTest::malformedIsRejected_data()
{
    QTest::addColumn<QByteArray>("text");
    // The first string has no closing quote before its line ends.
    QTest::newRow("unterminated") << QByteArray("msgid \"a\nmsgstr \"b\"\n");
    QTest::newRow("msgstr without msgid") << QByteArray("msgstr \"b\"\n");
    QTest::newRow("msgid without msgstr") << QByteArray("msgid \"a\"\n");
    QTest::newRow("unknown keyword") << QByteArray("msgid \"a\"\nmsgtext \"b\"\n");
    QTest::newRow("stray text") << QByteArray("hello\n");
    QTest::newRow("bad escape") << QByteArray("msgid \"a\\q\"\nmsgstr \"b\"\n");
    QTest::newRow("text after string") << QByteArray("msgid \"a\" x\nmsgstr \"b\"\n");
    // A bare string continues the keyword before it, and here there is none.
    QTest::newRow("continuation first") << QByteArray("\"a\"\nmsgid \"a\"\nmsgstr \"b\"\n");
    // The bytes FF and FE occur nowhere in valid UTF-8.
    QTest::newRow("bad UTF-8") << QByteArray("msgid \"a\"\nmsgstr \"\xff\xfe\"\n");
    // The length is given because the constructor would otherwise stop at the first zero byte and
    // keep only 8 of the 11 bytes.
    QTest::newRow("binary") << QByteArray("\x89PNG\r\n\x1a\n\0\0\0", 11);
    // What msgfmt -c refuses.
    QTest::newRow("defined twice") << QByteArray("msgid \"a\"\nmsgstr \"b\"\n\nmsgid \"a\"\nmsgstr \"c\"\n");
    // A msgid and its msgstr must agree on whether they start and whether they end with a line
    // break; this row and the next break the rule at one end each.
    QTest::newRow("line break lost at the end") << QByteArray("msgid \"a\\n\"\nmsgstr \"b\"\n");
    QTest::newRow("line break added at the start") << QByteArray("msgid \"a\"\nmsgstr \"\\nb\"\n");
}

void PoCatalogueTest::malformedIsRejected()
{
    QFETCH(QByteArray, text);
    // A hash of its own, as m_entries already holds the fixture. Only the return value is checked,
    // not what a failed parse leaves in here.
    QHash<QString, QString> entries;
    QVERIFY(!PoCatalogue::parse(text, &entries));
}

void PoCatalogueTest::loadReportsOnEventLoop()
{
    write(QStringLiteral("de"), kGerman);
    PoCatalogue catalogue;
    catalogue.setLocaleDirectory(m_dir->path());
    // Before any load, lookup() already works and hands the msgid back.
    QCOMPARE(catalogue.lookup(QStringLiteral("Sun")), QStringLiteral("Sun"));
    QSignalSpy loaded(&catalogue, &PoCatalogue::loaded);
    catalogue.load(QStringLiteral("de"));
    QCOMPARE(loaded.size(), 0); // never from inside load()
    QVERIFY(!catalogue.isLoaded());
    // wait() runs the event loop, in which the load is carried out and reported.
    QVERIFY(loaded.wait(2000));
    QCOMPARE(loaded.first().first().toString(), QStringLiteral("de"));
    QVERIFY(catalogue.isLoaded());
    QCOMPARE(catalogue.loadedCode(), QStringLiteral("de"));
    QCOMPARE(catalogue.lookup(QStringLiteral("Sun")), QStringLiteral("So"));
    // The fixture has no "Mon". No English catalogue was written either, and the load succeeds all
    // the same.
    QCOMPARE(catalogue.lookup(QStringLiteral("Mon")), QStringLiteral("Mon"));
}

void PoCatalogueTest::failuresAreReported_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QByteArray>("content"); // empty: no file
    QTest::newRow("missing file") << "fr" << QByteArray();
    // The file exists, but the msgstr value has no quotes, so parsing fails rather than opening.
    QTest::newRow("malformed") << "it" << QByteArray("msgid \"a\"\nmsgstr b\n");
}

void PoCatalogueTest::failuresAreReported()
{
    QFETCH(QString, code);
    QFETCH(QByteArray, content);
    if (!content.isEmpty())
        write(code, content);
    // With the English catalogue in place, the requested one is all that can be wrong.
    write(QStringLiteral("en"), kEnglishTexts);
    PoCatalogue catalogue;
    catalogue.setLocaleDirectory(m_dir->path());
    QSignalSpy ioError(&catalogue, &PoCatalogue::ioError);
    QSignalSpy loaded(&catalogue, &PoCatalogue::loaded);
    QSignalSpy security(&catalogue, &PoCatalogue::securityError);
    // Has to come before load(). It also makes the warning compulsory: Qt Test fails the function
    // if no message matches.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^catalogue:")));
    catalogue.load(code);
    QVERIFY(ioError.wait(2000));
    QCOMPARE(ioError.first().first().toString(), code);
    // The second argument is a description of the failure and must not be empty.
    QVERIFY(!ioError.first().at(1).toString().isEmpty());
    QCOMPARE(loaded.size(), 0);
    QCOMPARE(security.size(), 0);
    QVERIFY(!catalogue.isLoaded());
}

void PoCatalogueTest::completeCatalogueLoads()
{
    write(QStringLiteral("en"), kEnglishTexts);
    // Has the three English texts in another order and one that English lacks; neither may keep
    // the catalogue from loading.
    write(QStringLiteral("de"), "msgid \"Tue\"\nmsgstr \"Di\"\n\nmsgid \"Sun\"\nmsgstr \"So\"\n\n"
                                "msgid \"Mon\"\nmsgstr \"Mo\"\n\nmsgid \"Extra\"\nmsgstr \"Mehr\"\n");
    // English runs through the same steps although none of its texts has a translation: its empty
    // msgstr entries must not make the load fail.
    for (const QString &code : {QStringLiteral("de"), QStringLiteral("en")}) {
        PoCatalogue catalogue;
        catalogue.setLocaleDirectory(m_dir->path());
        QSignalSpy loaded(&catalogue, &PoCatalogue::loaded);
        catalogue.load(code);
        QVERIFY(loaded.wait(2000));
        // For English the expected text is the msgid itself, through the fallback.
        QCOMPARE(catalogue.lookup(QStringLiteral("Tue")), code == QLatin1String("de") ? QStringLiteral("Di") : QStringLiteral("Tue"));
    }
}

void PoCatalogueTest::partialCatalogueFallsBackPerText_data()
{
    // Measured against an English catalogue that lists "Sun", "Mon" and "Tue" (written below).
    QTest::addColumn<QByteArray>("content");
    // In each row "Sun" and "Mon" are translated and "Tue" is not usable: here it has no entry,
    // below it is empty or fuzzy.
    QTest::newRow("cut short") << QByteArray("msgid \"Sun\"\nmsgstr \"So\"\n\nmsgid \"Mon\"\nmsgstr \"Mo\"\n");
    // There are no blank lines between the entries, so a new msgid alone has to end the entry
    // before it.
    QTest::newRow("one text untranslated")
            << QByteArray("msgid \"Sun\"\nmsgstr \"So\"\nmsgid \"Mon\"\nmsgstr \"Mo\"\nmsgid \"Tue\"\nmsgstr \"\"\n");
    // The flag holds for the next entry only; "Mon" above it stays usable.
    QTest::newRow("one text fuzzy")
            << QByteArray("msgid \"Sun\"\nmsgstr \"So\"\nmsgid \"Mon\"\nmsgstr \"Mo\"\n#, fuzzy\nmsgid \"Tue\"\nmsgstr \"Di\"\n");
}

void PoCatalogueTest::partialCatalogueFallsBackPerText()
{
    QFETCH(QByteArray, content);
    write(QStringLiteral("de"), content);
    write(QStringLiteral("en"), kEnglishTexts);
    PoCatalogue catalogue;
    catalogue.setLocaleDirectory(m_dir->path());
    QSignalSpy loaded(&catalogue, &PoCatalogue::loaded);
    QSignalSpy ioError(&catalogue, &PoCatalogue::ioError);
    // The count is part of the check: three English texts less the two usable ones leaves 1,
    // whichever way "Tue" is lacking.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("lacks 1 texts of the English catalogue")));
    catalogue.load(QStringLiteral("de"));
    QVERIFY(loaded.wait(2000));
    QCOMPARE(ioError.size(), 0);
    QCOMPARE(catalogue.lookup(QStringLiteral("Sun")), QStringLiteral("So"));
    QCOMPARE(catalogue.lookup(QStringLiteral("Mon")), QStringLiteral("Mo"));
    // The fuzzy row offers "Di" for this text, and that must not show up here.
    QCOMPARE(catalogue.lookup(QStringLiteral("Tue")), QStringLiteral("Tue"));
}

// The rows give codes other than two lower-case letters, and one domain that contains a path.
void PoCatalogueTest::securityRefusalTouchesNoFile_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("domain");
    // The locale directory is the "de" subdirectory here, so this name would lead to the "x"
    // catalogue beside it, which exists and parses.
    QTest::newRow("parent path") << "../x" << "translation";
    QTest::newRow("absolute") << "/etc" << "translation";
    QTest::newRow("three letters") << "deu" << "translation";
    QTest::newRow("region") << "de_DE" << "translation";
    QTest::newRow("upper case") << "DE" << "translation";
    QTest::newRow("empty") << "" << "translation";
    // The code is fine in this row, so the refusal has to come from the domain.
    QTest::newRow("domain path") << "de" << "../../secret";
}

void PoCatalogueTest::securityRefusalTouchesNoFile()
{
    QFETCH(QString, code);
    QFETCH(QString, domain);
    // A readable catalogue where the refused names would lead: refusing must not read it.
    write(QStringLiteral("x"), kGerman);
    write(QStringLiteral("de"), kGerman);
    PoCatalogue catalogue;
    catalogue.setLocaleDirectory(QDir(m_dir->path()).filePath(QStringLiteral("de")));
    QSignalSpy security(&catalogue, &PoCatalogue::securityError);
    QSignalSpy loaded(&catalogue, &PoCatalogue::loaded);
    QSignalSpy ioError(&catalogue, &PoCatalogue::ioError);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("refused")));
    catalogue.load(code, domain);
    // A refusal, too, is reported from the event loop and not from inside load().
    QCOMPARE(security.size(), 0);
    QVERIFY(security.wait(2000));
    QCOMPARE(security.first().first().toString(), code);
    QCOMPARE(loaded.size(), 0);
    // Trying to open a file that does not exist would give ioError, so its absence tells a refusal
    // from a failed read.
    QCOMPARE(ioError.size(), 0);
}

void PoCatalogueTest::onlyNewestLoadCounts()
{
    write(QStringLiteral("de"), kGerman);
    write(QStringLiteral("nl"), "msgid \"Sun\"\nmsgstr \"Zo\"\n");
    PoCatalogue catalogue;
    catalogue.setLocaleDirectory(m_dir->path());
    QSignalSpy loaded(&catalogue, &PoCatalogue::loaded);
    QSignalSpy ioError(&catalogue, &PoCatalogue::ioError);
    catalogue.load(QStringLiteral("fr")); // missing, but superseded before it is read
    catalogue.load(QStringLiteral("de"));
    catalogue.load(QStringLiteral("nl"));
    QVERIFY(loaded.wait(2000));
    // wait() returns at the first signal. The extra time lets an overtaken load report, which
    // would show as a second signal or an error.
    QTest::qWait(50);
    QCOMPARE(loaded.size(), 1);
    QCOMPARE(ioError.size(), 0);
    QCOMPARE(catalogue.loadedCode(), QStringLiteral("nl"));
    QCOMPARE(catalogue.lookup(QStringLiteral("Sun")), QStringLiteral("Zo"));
}

void PoCatalogueTest::failedLoadKeepsCatalogue()
{
    write(QStringLiteral("de"), kGerman);
    PoCatalogue catalogue;
    catalogue.setLocaleDirectory(m_dir->path());
    QSignalSpy loaded(&catalogue, &PoCatalogue::loaded);
    QSignalSpy ioError(&catalogue, &PoCatalogue::ioError);
    catalogue.load(QStringLiteral("de"));
    QVERIFY(loaded.wait(2000));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^catalogue:")));
    // No "es" file was written, so this load fails after a good one.
    catalogue.load(QStringLiteral("es"));
    QVERIFY(ioError.wait(2000));
    QVERIFY(catalogue.isLoaded());
    // The code and the texts both stay those of the last load that worked, so a failure never
    // leaves the catalogue empty or half replaced.
    QCOMPARE(catalogue.loadedCode(), QStringLiteral("de"));
    QCOMPARE(catalogue.lookup(QStringLiteral("Sun")), QStringLiteral("So"));
}

void PoCatalogueTest::languageNames()
{
    const QStringList codes{"de", "en", "es", "fr", "it", "nl"};
    QStringList names;
    for (const QString &code : codes)
        names << PoCatalogue::languageName(code);
    // The extra parentheses keep the macro from splitting its arguments at the commas of the list.
    QCOMPARE(names, (QStringList{"Deutsch", "English", "Español", "Français", "Italiano", "Nederlands"}));
}

void PoCatalogueTest::defaultDirectoryIsTheSourceCatalogues()
{
    const QString source = qEnvironmentVariable("BRISQUEL_SOURCE_DIR");
    if (source.isEmpty())
        QSKIP("BRISQUEL_SOURCE_DIR not set");
    PoCatalogue catalogue;
    // Canonical paths are compared, so links and ".." in either spelling do not matter.
    QCOMPARE(QDir(catalogue.localeDirectory()).canonicalPath(),
             QDir(source + QStringLiteral("/locale")).canonicalPath());
}

// No widgets are used, but the load tests need the event loop of the QCoreApplication this sets
// up.
QTEST_GUILESS_MAIN(PoCatalogueTest)
#include "PoCatalogueTest.moc"
