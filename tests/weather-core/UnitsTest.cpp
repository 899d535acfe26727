/*
 * Checks the conversion and labelling of temperatures, speeds and lengths under the stored unit
 * settings, then the bare factors of UnitConverter. Table columns of type QVariant carry an absent
 * setting as a null value, which stored() turns into an empty optional before the call. The degree
 * kind answers to the first setting; the speed, windspeed and length kinds answer to the second.
 */
#include "weather/UnitConverter.h"
#include "weather/Units.h"

#include <QTest>

using namespace brisquel;

namespace {

/// A stored key as the table writes it: a null QVariant is an absent key.
std::optional<QString> stored(const QVariant &v)
{
    return v.isNull() ? std::nullopt : std::optional<QString>(v.toString());
}

} // namespace

class UnitsTest : public QObject {
    Q_OBJECT

private slots:
    void unitValue_data()
    {
        QTest::addColumn<QVariant>("degreeUnit");
        QTest::addColumn<QVariant>("speedUnit");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<bool>("asNumber");
        QTest::addColumn<QVariant>("expected");
        const QVariant absent;
        const QVariant c("c"), f("f"), k("k"), m("m");

        // 20 × 9 / 5 + 32 = 68. The exact key "c" gives Celsius; an absent key or another text,
        // even "C", falls to Fahrenheit.
        QTest::newRow("absent degree key is Fahrenheit") << absent << k << "degree" << QVariant("20") << false << QVariant("68°F");
        // Text that needs no conversion is passed on as written, so "21.0" keeps its zero; going
        // through a number would give 21.
        QTest::newRow("Celsius text unchanged") << c << k << "degree" << QVariant("21.0") << false << QVariant("21.0°C");
        QTest::newRow("Celsius as number") << c << k << "degree" << QVariant("21.0") << true << QVariant(21.0);
        QTest::newRow("Celsius of a number") << c << k << "degree" << QVariant(21.5) << false << QVariant("21.5°C");
        // -22.5 becomes -8.5 and must round up to -8, where rounding away from zero would give -9.
        // In the next row 2.5 becomes 36.5 and then 37.
        QTest::newRow("Fahrenheit half rounds up, negative") << f << k << "degree" << QVariant("-22.5") << false << QVariant("-8°F");
        QTest::newRow("Fahrenheit half rounds up") << f << k << "degree" << QVariant("2.5") << false << QVariant("37°F");
        QTest::newRow("Fahrenheit of zero") << f << k << "degree" << QVariant("0") << false << QVariant("32°F");
        QTest::newRow("Fahrenheit as number") << f << k << "degree" << QVariant("-22.5") << true << QVariant(-8.0);
        QTest::newRow("any other degree key is Fahrenheit") << QVariant("C") << k << "degree" << QVariant(20) << false << QVariant("68°F");
        // Empty input depends on the unit: Celsius puts the empty text before the sign, while
        // Fahrenheit computes with it as 0 and gets 32.
        QTest::newRow("empty temperature, Celsius") << c << k << "degree" << QVariant("") << false << QVariant("°C");
        QTest::newRow("empty temperature, Fahrenheit") << f << k << "degree" << QVariant("") << false << QVariant("32°F");

        // Each imperial kind has its own rounding: 3.4 m/s is about 11.15 ft/s and goes to a whole
        // number, 4.423 km is about 2.7483 miles and keeps three decimals, 100 km/h is about
        // 62.137 and keeps one.
        QTest::newRow("imperial wind speed") << c << m << "windspeed" << QVariant("3.4") << false << QVariant("11ft/s");
        QTest::newRow("imperial length") << c << m << "length" << QVariant("4.423") << false << QVariant("2.748miles");
        QTest::newRow("imperial length of one km") << c << m << "length" << QVariant(1) << false << QVariant("0.621miles");
        QTest::newRow("imperial speed") << c << m << "speed" << QVariant("100") << false << QVariant("62.1mp/h");
        QTest::newRow("imperial speed as number") << c << m << "speed" << QVariant("100") << true << QVariant(62.1);
        // 12.25 is exact in binary, so this is a true tie, and it goes up; formatting that rounds
        // ties to even would give 12.2.
        QTest::newRow("metric speed rounds to one decimal") << c << k << "speed" << QVariant("12.25") << false << QVariant("12.3km/h");
        QTest::newRow("metric speed shortest form") << c << k << "speed" << QVariant("10") << false << QVariant("10km/h");
        QTest::newRow("metric speed as number") << c << k << "speed" << QVariant("12.25") << true << QVariant(12.3);
        QTest::newRow("metric wind speed unchanged") << c << k << "windspeed" << QVariant("3.4") << false << QVariant("3.4m/s");
        QTest::newRow("metric length unchanged") << c << k << "length" << QVariant("4.420") << false << QVariant("4.420km");
        // The default for speed runs the other way from the one for temperature: "m" is imperial,
        // and an absent or unknown key is metric.
        QTest::newRow("other speed key is metric") << c << QVariant("M") << "windspeed" << QVariant("3.4") << false << QVariant("3.4m/s");
        QTest::newRow("absent speed key is metric") << c << absent << "length" << QVariant("4.423") << false << QVariant("4.423km");
        // The number flag is ignored for lengths and wind speeds, so a caller asking for a number
        // gets text with its unit.
        QTest::newRow("length has no number form") << c << m << "length" << QVariant("4.423") << true << QVariant("2.748miles");
        QTest::newRow("wind speed has no number form") << c << k << "windspeed" << QVariant("3.4") << true << QVariant("3.4m/s");

        QTest::newRow("unknown kind returns the value") << c << m << "pressure" << QVariant("1012.3") << false << QVariant("1012.3");
        QTest::newRow("unknown kind keeps a number") << f << m << "" << QVariant(7) << true << QVariant(7);
    }
    void unitValue()
    {
        QFETCH(QVariant, degreeUnit);
        QFETCH(QVariant, speedUnit);
        QFETCH(QString, type);
        QFETCH(QVariant, value);
        QFETCH(bool, asNumber);
        QFETCH(QVariant, expected);
        // The namespace is spelled out because the slot of the same name hides the function inside
        // the class.
        const QVariant actual = brisquel::unitValue({stored(degreeUnit), stored(speedUnit)}, type, value, asNumber);
        // QVariant can call an int and a double of the same value equal, so the types are compared
        // on their own.
        QCOMPARE(actual.typeId(), expected.typeId());
        QCOMPARE(actual, expected);
    }

    void prefUnitLabel_data()
    {
        QTest::addColumn<QVariant>("degreeUnit");
        QTest::addColumn<QVariant>("speedUnit");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("expected");
        const QVariant absent;
        QTest::newRow("degree, absent key") << absent << absent << "degree" << "°F";
        QTest::newRow("degree, c") << QVariant("c") << absent << "degree" << "°C";
        QTest::newRow("degree, f") << QVariant("f") << absent << "degree" << "°F";
        QTest::newRow("speed, absent key") << absent << absent << "speed" << "km/h";
        QTest::newRow("speed, m") << absent << QVariant("m") << "speed" << "mp/h";
        QTest::newRow("length, k") << absent << QVariant("k") << "length" << "km";
        QTest::newRow("length, m") << absent << QVariant("m") << "length" << "miles";
        QTest::newRow("windspeed, k") << absent << QVariant("k") << "windspeed" << "m/s";
        QTest::newRow("windspeed, m") << absent << QVariant("m") << "windspeed" << "ft/s";
        // A kind without a label gives empty text, even with both settings present.
        QTest::newRow("unknown") << QVariant("c") << QVariant("m") << "timeZoneT" << "";
    }
    void prefUnitLabel()
    {
        QFETCH(QVariant, degreeUnit);
        QFETCH(QVariant, speedUnit);
        QFETCH(QString, type);
        QFETCH(QString, expected);
        QCOMPARE(brisquel::prefUnitLabel({stored(degreeUnit), stored(speedUnit)}, type), expected);
    }

    void settingsFromStore()
    {
        const UnitSettings absent = UnitSettings::fromStored(StoreValue{}, StoreValue{});
        QCOMPARE(absent.degreeUnit, std::nullopt);
        // With nothing stored the defaults are mixed: Fahrenheit for temperature, metric for speed
        // and length.
        QVERIFY(absent.fahrenheit());
        QVERIFY(!absent.imperial());
        const UnitSettings stored = UnitSettings::fromStored(StoreValue::text("c"), StoreValue::text("m"));
        QVERIFY(!stored.fahrenheit());
        QVERIFY(stored.imperial());
    }

    void converterFactors_data()
    {
        QTest::addColumn<double>("actual");
        QTest::addColumn<double>("expected");
        // The expected values pin the factors to the digits written here. A more exact miles
        // factor would give 62.1371192237 for 100 km, which is about 2e-8 away and fails the limit
        // of 1e-9.
        QTest::newRow("km to miles") << UnitConverter::kilometersToMiles(100) << 62.1371192;
        QTest::newRow("miles to km") << UnitConverter::milesToKilometers(1) << 1.609344;
        QTest::newRow("m to ft") << UnitConverter::metersToFeet(10) << 32.808399;
        QTest::newRow("nmi to mi") << UnitConverter::nauticalMilesToMiles(1) << 1.15077945;
        QTest::newRow("in to cm") << UnitConverter::inchesToCentimeters(1) << 2.54;
        QTest::newRow("C to F") << UnitConverter::celsiusToFahrenheit(100) << 212.0;
        QTest::newRow("F to C") << UnitConverter::fahrenheitToCelsius(-40) << -40.0;
        QTest::newRow("F to K") << UnitConverter::fahrenheitToKelvin(32) << 273.15;
        QTest::newRow("K to F") << UnitConverter::kelvinToFahrenheit(0) << -459.67;
        QTest::newRow("C to K") << UnitConverter::celsiusToKelvin(-273.15) << 0.0;
        QTest::newRow("stone to lb") << UnitConverter::stoneToPounds(2) << 28.0;
        QTest::newRow("oz to g") << UnitConverter::ouncesToGrams(1) << 28.3495231;
        QTest::newRow("knots to km/h") << UnitConverter::knotsToKilometersPerHour(10) << 18.52;
        QTest::newRow("gal to l") << UnitConverter::gallonsToLiters(1) << 3.78541178;
        QTest::newRow("m3 to ft3") << UnitConverter::cubicMetersToCubicFeet(1) << 35.3146667;
        QTest::newRow("hp to kW") << UnitConverter::horsepowerToKilowatts(1) << 0.745699872;
    }
    void converterFactors()
    {
        QFETCH(double, actual);
        QFETCH(double, expected);
        // 17 significant digits identify a double, so the failure text shows differences that a
        // shorter form would hide.
        QVERIFY2(qAbs(actual - expected) < 1e-9, qPrintable(QString::number(actual, 'g', 17)));
    }
};

QTEST_GUILESS_MAIN(UnitsTest)
#include "UnitsTest.moc"
