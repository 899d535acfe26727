// The desktop command line: how its options are read and which ones are refused.
#include "app/LaunchSettings.h"

#include <QtTest>

using brisquel::LaunchSettings;

class LaunchSettingsTest : public QObject {
    Q_OBJECT
private slots:
    void now_data();
    void now();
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
    QTest::newRow("not a moment") << "next tuesday" << QDateTime();
}

void LaunchSettingsTest::now()
{
    QFETCH(QString, text);
    QFETCH(QDateTime, utc);
    QString error;
    const auto settings = LaunchSettings::parse({QStringLiteral("brisquel"), QStringLiteral("--now"), text}, &error);
    QCOMPARE(settings.has_value(), utc.isValid());
    if (settings)
        QCOMPARE(settings->now->toUTC(), utc);
    else
        QVERIFY(error.startsWith(QStringLiteral("--now")));
}

QTEST_GUILESS_MAIN(LaunchSettingsTest)
#include "test_launch_settings.moc"
