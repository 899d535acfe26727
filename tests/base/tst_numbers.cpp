// Rounding and number printing shared by every displayed value.
#include "app/base/Numbers.h"

#include <QTest>

using namespace brisquel;

// QTest runs each slot once per row of the slot named the same plus _data. Column names and types
// set there must match the QFETCH calls, as a mismatch shows only at run time.
class NumbersTest : public QObject {
    Q_OBJECT
private slots:
    void rounding_data();
    void rounding();
    void printing_data();
    void printing();
    void parsing_data();
    void parsing();
};

void NumbersTest::rounding_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<double>("expected");
    QTest::newRow("half up") << 2.25 << 1 << 2.3;
    // Halves go towards plus infinity, not away from zero: -2.25 scales to -22.5, and the nearer
    // whole number upwards is -22, so -2.2.
    QTest::newRow("negative half towards zero") << -2.25 << 1 << -2.2;
    QTest::newRow("whole half up") << 36.5 << 0 << 37.0;
    QTest::newRow("negative whole half") << -8.5 << 0 << -8.0;
    QTest::newRow("speed one decimal") << 12.25 << 1 << 12.3;
    QTest::newRow("thousandths") << 2.7482 << 3 << 2.748;
    QTest::newRow("no change") << 10.0 << 1 << 10.0;
}

void NumbersTest::rounding()
{
    QFETCH(double, value);
    QFETCH(int, decimals);
    QFETCH(double, expected);
    // QCOMPARE compares doubles with a small relative tolerance, so the last binary digit of 12.3
    // doesn't matter.
    QCOMPARE(roundDecimal(value, decimals), expected);
}

void NumbersTest::printing_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("whole") << 10.0 << "10";
    QTest::newRow("trailing zeros dropped") << 2.7480 << "2.748";
    QTest::newRow("negative") << -8.0 << "-8";
    // -0.0 equals 0.0 in any comparison; only the printed text can show a stray minus sign.
    QTest::newRow("negative zero") << -0.0 << "0";
    QTest::newRow("no exponent") << 0.000125 << "0.000125";
    QTest::newRow("large") << 86400000.0 << "86400000";
}

void NumbersTest::printing()
{
    QFETCH(double, value);
    QFETCH(QString, text);
    QCOMPARE(shortestDecimal(value), text);
}

void NumbersTest::parsing_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("expected");
    QTest::newRow("point") << "5.5" << 5.5;
    QTest::newRow("decimal comma of older documents") << "5,5" << 5.5;
    QTest::newRow("blank padded") << " 3 " << 3.0;
    QTest::newRow("empty gives the fallback") << "" << 0.0;
    QTest::newRow("text gives the fallback") << "n/a" << 0.0;
    QTest::newRow("infinity is no number") << "inf" << 0.0;
}

void NumbersTest::parsing()
{
    QFETCH(QString, text);
    QFETCH(double, expected);
    QCOMPARE(parseDecimal(text), expected);
}

QTEST_GUILESS_MAIN(NumbersTest)
#include "tst_numbers.moc"
