// The desktop command line: how its options are read and which ones are refused.
#include "app/LaunchSettings.h"

#include <QtTest>

using brisquel::LaunchSettings;

// Checks LaunchSettings::parse from its argument list to either a settings value or a refusal with
// an error text. Each test function passes a program name first, as a real command line has it,
// and takes its cases from the _data function of the same name. The error tests compare just the
// start of the message, so its wording may change after the option's name. The relaunch tests also
// feed the produced options back into the parser, which ties the output format to what the parser
// accepts.
class LaunchSettingsTest : public QObject {
    Q_OBJECT
private slots:
    void now_data();
    void now();
    void options_data();
    void options();
    void relaunchOptions_data();
    void relaunchOptions();
};

void LaunchSettingsTest::now_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDateTime>("utc");
    const QDateTime noon(QDate(2015, 4, 8), QTime(12, 0), Qt::UTC);
    // The tests' device zone is Amsterdam: a moment without a zone must still be UTC, as the
    // stand-in server reads it.
    QTest::newRow("no zone is UTC") << "2015-04-08T12:00:00" << noon;
    QTest::newRow("zulu") << "2015-04-08T12:00:00Z" << noon;
    QTest::newRow("offset") << "2015-04-08T14:00:00+02:00" << noon;
    QTest::newRow("milliseconds") << "2015-04-08T12:00:00.250Z" << noon.addMSecs(250);
    // A default-constructed QDateTime is invalid, which is how this row tells the test to expect a
    // refusal.
    QTest::newRow("not a moment") << "next tuesday" << QDateTime();
}

void LaunchSettingsTest::now()
{
    QFETCH(QString, text);
    QFETCH(QDateTime, utc);
    QString error;
    const auto settings = LaunchSettings::parse({QStringLiteral("brisquel"), QStringLiteral("--now"), text}, &error);
    // The validity of the expected moment decides both ways: valid rows must parse, the invalid
    // one must not.
    QCOMPARE(settings.has_value(), utc.isValid());
    if (settings)
        QCOMPARE(settings->now->toUTC(), utc);
    else
        QVERIFY(error.startsWith(QStringLiteral("--now")));
}

void LaunchSettingsTest::options_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("seasonShift"); // the value passed on; "error:" and its start otherwise
    QTest::addColumn<bool>("frozen");
    QTest::newRow("defaults") << QStringList{} << "" << false;
    QTest::newRow("shift auto") << QStringList{"--season-shift", "auto"} << "auto" << false;
    QTest::newRow("shift none") << QStringList{"--season-shift", "none"} << "none" << false;
    QTest::newRow("shift by weeks") << QStringList{"--season-shift", "-14"} << "-14" << false;
    // 10 is not a multiple of 7, whereas -14 above is exactly two weeks back.
    QTest::newRow("shift not by weeks") << QStringList{"--season-shift", "10"} << "error:--season-shift" << false;
    // "none" is accepted by itself two rows up, so it is the combination with a data server that
    // is refused, and the message names the shift option.
    QTest::newRow("shift with a data server")
        << QStringList{"--season-shift", "none", "--data-server", "http://127.0.0.1:1/"} << "error:--season-shift" << false;
    QTest::newRow("frozen clock") << QStringList{"--now", "2015-04-08T10:00:00Z", "--freeze-clock"} << "" << true;
    // Freezing needs a given moment to hold, so the option is refused without --now.
    QTest::newRow("frozen clock without now") << QStringList{"--freeze-clock"} << "error:--freeze-clock" << false;
    // Help takes the same path as a refusal: no settings come back, and the usage text arrives in
    // the error string.
    QTest::newRow("help") << QStringList{"--help"} << "error:Usage: " << false;
}

void LaunchSettingsTest::options()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, seasonShift);
    QFETCH(bool, frozen);
    QString error;
    const auto settings = LaunchSettings::parse(QStringList{QStringLiteral("/usr/bin/brisquel")} + arguments, &error);
    if (seasonShift.startsWith(QLatin1String("error:"))) {
        QVERIFY(!settings);
        // mid(6) cuts the "error:" marker off the column and leaves the expected start of the
        // message.
        QVERIFY2(error.startsWith(seasonShift.mid(6)), qPrintable(error));
        return;
    }
    // QVERIFY2 leaves the test function on failure, so the dereferences below are reached only
    // with a parsed value.
    QVERIFY2(settings, qPrintable(error));
    QCOMPARE(settings->seasonShift, seasonShift);
    QCOMPARE(settings->freezeClock, frozen);
}

void LaunchSettingsTest::relaunchOptions_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("relaunch");
    QTest::newRow("from the launcher") << QStringList{} << QStringList{};
    // The clock options, the script and the launch info belong to one start and are dropped with
    // their values. What stays is rewritten as --name=value, while the flag --verbose has no value
    // to join.
    QTest::newRow("a test's start")
            << QStringList{"--data-server", "http://127.0.0.1:8080", "--store-dir", "/tmp/s", "--now", "2015-04-08T10:00:00Z",
                           "--freeze-clock", "--script", "/tmp/run.txt", "--launch-info", "results", "--verbose"}
            << QStringList{"--data-server=http://127.0.0.1:8080", "--store-dir=/tmp/s", "--verbose"};
    // Both spellings are mixed on purpose in the input: --yr-base already has its equals sign, the
    // others have separate values, and all come out joined. "AND 5" stays one argument despite its
    // space.
    QTest::newRow("every other option")
            << QStringList{"--yr-base=http://y/", "--radar-base", "http://r/", "--analytics-collector", "http://a/",
                           "--locale-dir", "/l", "--screen", "480x854", "--dpi", "160", "--platform-version", "AND 5",
                           "--season-shift", "none"}
            << QStringList{"--yr-base=http://y/", "--radar-base=http://r/", "--analytics-collector=http://a/",
                           "--locale-dir=/l", "--screen=480x854", "--dpi=160", "--platform-version=AND 5",
                           "--season-shift=none"};
    // A relative folder is resolved against the current directory at parse time, so that the
    // option still names the same folder if the next start happens elsewhere.
    QTest::newRow("a folder from here") << QStringList{"--store-dir", "store"}
                                        << QStringList{"--store-dir=" + QDir::current().absoluteFilePath("store")};
}

void LaunchSettingsTest::relaunchOptions()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, relaunch);
    QString error;
    const auto settings = LaunchSettings::parse(QStringList{QStringLiteral("/usr/bin/brisquel")} + arguments, &error);
    QVERIFY2(settings, qPrintable(error));
    QCOMPARE(settings->relaunchOptions, relaunch);
    // The app reads them back as they were.
    const auto again = LaunchSettings::parse(QStringList{QStringLiteral("/usr/bin/brisquel")} + relaunch, &error);
    // Parsing the result must give the same list again, so repeated relaunches neither lose nor
    // alter an option.
    QVERIFY2(again, qPrintable(error));
    QCOMPARE(again->relaunchOptions, relaunch);
}

QTEST_GUILESS_MAIN(LaunchSettingsTest)
#include "test_launch_settings.moc"
