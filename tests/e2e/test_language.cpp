// A language chosen in the interface-language dialog whose catalogue does not load: the app goes
// on in English, says so only in its log, keeps the stored choice and loses nothing it stored.
// The app reads a copy of the project's catalogues (--locale-dir) with German damaged.
#include "E2eRun.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString kBeforeAustin = QStringLiteral("2015-04-08T10:00:00Z");

enum class Damage { None, Malformed, Incomplete, Missing };

/// The project's six catalogues copied into `folder`, German damaged as asked.
bool writeCatalogues(const QString &folder, Damage damage)
{
    const QDir source(qEnvironmentVariable("BRISQUEL_SOURCE_DIR") + QStringLiteral("/locale"));
    for (const QString &code : source.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (code == QLatin1String("de") && damage == Damage::Missing)
            continue;
        QFile in(source.filePath(code + QStringLiteral("/translation.po")));
        if (!in.open(QIODevice::ReadOnly) || !QDir(folder).mkpath(code))
            return false;
        QByteArray text = in.readAll();
        if (code == QLatin1String("de") && damage == Damage::Malformed)
            text += "\nmsgid \"Calendar\"\nmsgstr \"Kalender\"\n"; // defined twice
        if (code == QLatin1String("de") && damage == Damage::Incomplete)
            text = text.left(text.lastIndexOf("\n\nmsgid ") + 1); // the last entry left out
        QFile out(QDir(folder).filePath(code + QStringLiteral("/translation.po")));
        if (!out.open(QIODevice::WriteOnly) || out.write(text) != text.size())
            return false;
    }
    return true;
}

QStringList appArgs(const DataServer &server, const QString &store, const QString &locale)
{
    return pinnedAppArgs(server, store, kBeforeAustin, QStringLiteral("480x1400"))
        + QStringList{QStringLiteral("--locale-dir"), locale};
}

QJsonObject storeOf(const QJsonObject &dump)
{
    return dump["store"].toObject();
}

QString storedLanguage(const QJsonObject &dump)
{
    return storeOf(dump)["interfaceLanguage"].toObject()["value"].toString();
}

/// The menu's entry titles.
QStringList menuTitles(const QJsonObject &dump)
{
    return texts(dump, QStringLiteral("title_txt"));
}

} // namespace

Q_DECLARE_METATYPE(Damage)

class LanguageTest : public QObject {
    Q_OBJECT
private slots:
    void chosenCatalogueThatFailsGivesEnglish_data();
    void chosenCatalogueThatFailsGivesEnglish();
    void deviceLanguageFollowsTheDeviceAtEachStart();
};

void LanguageTest::chosenCatalogueThatFailsGivesEnglish_data()
{
    QTest::addColumn<Damage>("damage");
    QTest::addColumn<bool>("german");
    QTest::addColumn<QString>("reason"); // as the log gives it
    QTest::newRow("sound catalogue") << Damage::None << true << QString();
    QTest::newRow("msgid defined twice") << Damage::Malformed << false << "de/translation.po: malformed catalogue";
    // Only that text falls back to English.
    QTest::newRow("last entry missing") << Damage::Incomplete << true << "lacks 1 texts of the English catalogue";
    QTest::newRow("no catalogue") << Damage::Missing << false << "No such file or directory";
}

void LanguageTest::chosenCatalogueThatFailsGivesEnglish()
{
    QFETCH(Damage, damage);
    QFETCH(bool, german);
    QFETCH(QString, reason);
    QTemporaryDir locale, store;
    QVERIFY(writeCatalogues(locale.path(), damage));
    DataServer server(pinnedServerArgs(kBeforeAustin));
    QVERIFY(server.isRunning());

    // A first start in English, German picked in the dialog (row 1), the screen closed, then
    // the menu and the settings screen once more.
    const AppRun run = runApp({"wait finishedLoading 30000", "wait idle 30000", "dialog-dismiss", "dump DUMP",
                               "key menu", "wait idle", "tap-item button10", "wait idle", "tap-item intLang_row",
                               "dialog-pick 1", "dialog-button 0", "sleep 200", "dump DUMP", "tap-item panelExit_btn",
                               "dump DUMP", "wait finishedLoading 30000", "wait idle 30000", "key menu", "wait idle",
                               "dump DUMP", "tap-item button10", "wait idle", "dump DUMP", "quit"},
                              appArgs(server, store.path(), locale.path()));
    QVERIFY2(run.exitCode == 0, qPrintable(run.errorOutput));
    QCOMPARE(run.dumps.size(), 5);
    const QJsonObject home = run.dumps[0], picked = run.dumps[1], closing = run.dumps[2], menu = run.dumps[3],
                      reopened = run.dumps[4];
    QCOMPARE(storedLanguage(home), QStringLiteral("en"));

    // The pick is stored and named on its row whether or not its catalogue loads.
    QCOMPARE(storedLanguage(picked), QStringLiteral("de"));
    QCOMPARE(texts(picked, "intLangValue_txt"), QStringList{"Current setting: Deutsch"});
    QVERIFY(texts(reopened, "intLangValue_txt").value(0).endsWith(QStringLiteral(": Deutsch")));
    QCOMPARE(storedLanguage(reopened), QStringLiteral("de"));

    // What the user reads afterwards, and no message about it but the log's.
    QCOMPARE(closing["loading"]["text"].toString(),
             german ? QStringLiteral("Einstellungen werden übernommen") : QStringLiteral("Applying settings"));
    QVERIFY2(menuTitles(menu).contains(german ? QStringLiteral("Kalender") : QStringLiteral("Calendar")),
             qPrintable(menuTitles(menu).join(", ")));
    QCOMPARE(texts(reopened, "panelTitle_txt"), QStringList{german ? "Einstellungen" : "Settings"});
    QVERIFY(reopened["toasts"].toArray().isEmpty());
    QCOMPARE(run.errorOutput.contains(QStringLiteral("catalogue de not loaded")), !german);
    QVERIFY2(reason.isEmpty() || run.errorOutput.contains(reason), qPrintable(run.errorOutput));

    // Nothing stored before the pick is lost or changed by the failed load: only the choice
    // itself moves on (closing the settings screen is no start to count).
    const QJsonObject before = storeOf(home), after = storeOf(reopened);
    QStringList changed;
    for (auto it = before.begin(); it != before.end(); ++it) {
        if (after.value(it.key()) != it.value())
            changed << it.key();
    }
    QCOMPARE(changed, QStringList{"interfaceLanguage"});

    // The next start tries the stored language again, and falls back the same way.
    const AppRun next = runApp({"wait finishedLoading 30000", "wait idle 30000", "key menu", "wait idle", "dump DUMP",
                                "quit"},
                               appArgs(server, store.path(), locale.path()));
    QVERIFY2(next.exitCode == 0, qPrintable(next.errorOutput));
    QVERIFY(menuTitles(next.dump).contains(german ? QStringLiteral("Kalender") : QStringLiteral("Calendar")));
    QCOMPARE(storedLanguage(next.dump), QStringLiteral("de"));
}

// "Device language" is stored as a choice of its own: a start on a German device shows German,
// the next start on a French one French, and the dialog marks the row each time.
void LanguageTest::deviceLanguageFollowsTheDeviceAtEachStart()
{
    QTemporaryDir locale, store;
    QVERIFY(writeCatalogues(locale.path(), Damage::None));
    DataServer server(pinnedServerArgs(kBeforeAustin));
    QVERIFY(server.isRunning());
    const auto device = [](const QString &name) {
        return QStringList{QStringLiteral("LANG=") + name, QStringLiteral("LC_ALL=") + name};
    };
    const QStringList openDialog{"wait finishedLoading 30000", "wait idle 30000", "dialog-dismiss", "key menu",
                                 "wait idle", "tap-item button10", "wait idle", "tap-item intLang_row", "dump DUMP"};

    // An English choice first, so that the device's German shows only through the new row.
    const AppRun first = runApp(openDialog + QStringList{"dialog-pick 2", "dialog-pick 0", "dialog-button 0", "sleep 200",
                                                         "dump DUMP", "quit"},
                                appArgs(server, store.path(), locale.path()), 60000, device("en_GB.UTF-8"));
    QVERIFY2(first.exitCode == 0, qPrintable(first.errorOutput));
    QCOMPARE(first.dumps.size(), 2);
    QCOMPARE(first.dumps[0]["dialogs"].toArray().last()["current"].toInt(-1), 2); // English, as the first start stored
    QCOMPARE(storeOf(first.dump)["followDeviceLanguage"].toObject()["value"].toBool(), true);
    QCOMPARE(storedLanguage(first.dump), QStringLiteral("en"));
    QCOMPARE(texts(first.dump, "intLangValue_txt"), QStringList{"Current setting: Device language"});

    for (const auto &[name, code, title, current] :
         QList<std::tuple<QString, QString, QString, QString>>{{"de_DE.UTF-8", "de", "Einstellungen", "Aktuelle Einstellung: "},
                                                               {"fr_FR.UTF-8", "fr", "Paramètres", "Réglage actuel : "}}) {
        const AppRun next = runApp(openDialog + QStringList{"quit"}, appArgs(server, store.path(), locale.path()), 60000,
                                   device(name));
        QVERIFY2(next.exitCode == 0, qPrintable(next.errorOutput));
        QCOMPARE(storedLanguage(next.dump), code);
        QCOMPARE(texts(next.dump, "panelTitle_txt"), QStringList{title});
        const QJsonObject dialog = next.dump["dialogs"].toArray().last().toObject();
        QCOMPARE(dialog["current"].toInt(-1), 0);
        QCOMPARE(texts(next.dump, "intLangValue_txt").value(0), current + stringList(dialog["items"].toArray())[0]);
    }
}

QTEST_GUILESS_MAIN(LanguageTest)
#include "test_language.moc"
