// Choice of the interface language and the fall-back to English when a catalogue cannot be read.
#include "platform/PoCatalogue.h"
#include "settings/Localisation.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace brisquel;

// Checks which interface language is picked for a device and what Localisation does when catalogue
// files are absent. The loading tests point a PoCatalogue at a temporary directory, hand it to a
// Localisation, request a language with set_locale and wait for catalogueLoaded before they look
// at the outcome. The spy has to exist before set_locale is called, or it could miss the signal.
class LocalisationTest : public QObject {
    Q_OBJECT
private slots:
    void defaultLanguage_data();
    void defaultLanguage();
    void missingCatalogueFallsBackToEnglish();
    void missingEnglishStillOpensTheGate();
};

void LocalisationTest::defaultLanguage_data()
{
    QTest::addColumn<QString>("device");
    QTest::addColumn<QString>("chosen");
    QTest::newRow("dutch") << "nl" << "nl";
    // The region is ignored: "de_AT" is matched as "de".
    QTest::newRow("german with region") << "de_AT" << "de";
    QTest::newRow("portuguese") << "pt" << "en";
    QTest::newRow("chinese") << "zh" << "en";
    QTest::newRow("unknown") << "" << "en";
}

void LocalisationTest::defaultLanguage()
{
    QFETCH(QString, device);
    QFETCH(QString, chosen);
    QCOMPARE(defaultInterfaceLanguage(device), chosen);
}

static void writeCatalogue(const QString &root, const QString &code, const QByteArray &body)
{
    QDir(root).mkpath(code);
    // The folder for the language must exist by now, since opening a QFile for writing does not
    // create directories.
    QFile f(QDir(root).filePath(code + QStringLiteral("/translation.po")));
    QVERIFY(f.open(QIODevice::WriteOnly));
    // The entry with the empty msgid is the PO header, which declares the charset; the body's
    // entries follow after a blank line.
    f.write("msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=UTF-8\\n\"\n\n" + body);
}

void LocalisationTest::missingCatalogueFallsBackToEnglish()
{
    QTemporaryDir dir;
    writeCatalogue(dir.path(), QStringLiteral("en"), {});
    PoCatalogue reader;
    reader.setLocaleDirectory(dir.path());
    Localisation l(&reader);
    QSignalSpy loaded(&l, &Localisation::catalogueLoaded);
    l.set_locale(QStringLiteral("fr")); // no French catalogue here
    // wait() counts only signals that arrive after it starts, so this also requires the load to
    // finish from the event loop and not inside set_locale.
    QVERIFY(loaded.wait());
    // The signal carries the language actually loaded, en, and not the requested fr.
    QCOMPARE(loaded.first().first().toString(), QStringLiteral("en"));
    QCOMPARE(l.selectedLanguage(), QStringLiteral("en"));
    QVERIFY(l.languageLoaded());
    QCOMPARE(l.translate(QStringLiteral("Race")), QStringLiteral("Race"));
}

void LocalisationTest::missingEnglishStillOpensTheGate()
{
    QTemporaryDir empty;
    PoCatalogue reader;
    reader.setLocaleDirectory(empty.path());
    Localisation l(&reader);
    QSignalSpy loaded(&l, &Localisation::catalogueLoaded);
    l.set_locale(QStringLiteral("de"));
    QVERIFY(loaded.wait());
    // Even with no catalogue at all the loaded state must be reached; texts then appear as their
    // msgids.
    QVERIFY(l.languageLoaded());
    QCOMPARE(l.translate(QStringLiteral("Race")), QStringLiteral("Race"));
}

QTEST_GUILESS_MAIN(LocalisationTest)
#include "test_localisation.moc"
