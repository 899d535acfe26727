/*
 * Turns metric values into display texts or numbers according to the two stored unit choices.
 * unitValue() picks a helper by the kind's name; the helper converts, rounds in its own way and
 * appends the label from prefUnitLabel(). Conversion and label test the same setting, so number
 * and unit agree. Only "degree" follows the degree choice; the other kinds follow the speed
 * choice.
 */
#include "weather/Units.h"

#include "app/base/Numbers.h"
#include "weather/UnitConverter.h"

namespace brisquel {

namespace {

std::optional<QString> storedText(const StoreValue &v)
{
    return v.isAbsent() ? std::nullopt : std::optional<QString>(v.toText());
}

// Goes by the stored type, not by whether a conversion would work: the text "21" is not a number
// here. That lets ownText() keep a text such as "21.50" with its last zero.
bool isNumber(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return true;
    default:
        return false;
    }
}

/// The value as the caller wrote it: a text as it stands, a number in its shortest form.
QString ownText(const QVariant &value)
{
    return isNumber(value) ? shortestDecimal(value.toDouble()) : value.toString();
}

/// The value as a number; an empty or unreadable text counts as 0.
double asNumber(const QVariant &value)
{
    return isNumber(value) ? value.toDouble() : parseDecimal(value.toString(), 0);
}

QVariant textOrNumber(double number, const QString &label, bool returnAsNumber)
{
    return returnAsNumber ? QVariant(number) : QVariant(shortestDecimal(number) + label);
}

// Celsius is passed on unrounded, Fahrenheit is rounded to a whole degree: 21 gives 69.8 and so
// "70°F".
QVariant degree(const UnitSettings &s, const QVariant &celsius, bool returnAsNumber)
{
    const QString label = prefUnitLabel(s, QStringLiteral("degree"));
    if (!s.fahrenheit())
        return returnAsNumber ? QVariant(asNumber(celsius)) : QVariant(ownText(celsius) + label);
    return textOrNumber(roundHalfUp(UnitConverter::celsiusToFahrenheit(asNumber(celsius))), label,
                        returnAsNumber);
}

// Both units are rounded to one decimal, so here even a metric text is parsed and written anew.
// 100 km/h becomes 62.137 and then "62.1mp/h".
QVariant speed(const UnitSettings &s, const QVariant &kmh, bool returnAsNumber)
{
    const double value = s.imperial() ? UnitConverter::kilometersToMiles(asNumber(kmh))
                                      : asNumber(kmh);
    return textOrNumber(roundDecimal(value, 1), prefUnitLabel(s, QStringLiteral("speed")),
                        returnAsNumber);
}

// Miles are rounded to three decimals: 5 km gives 3.10686 and so "3.107miles".
QString length(const UnitSettings &s, const QVariant &km)
{
    const QString label = prefUnitLabel(s, QStringLiteral("length"));
    if (!s.imperial())
        return ownText(km) + label;
    return shortestDecimal(roundDecimal(UnitConverter::kilometersToMiles(asNumber(km)), 3)) + label;
}

QString windspeed(const UnitSettings &s, const QVariant &mps)
{
    const QString label = prefUnitLabel(s, QStringLiteral("windspeed"));
    if (!s.imperial())
        return ownText(mps) + label;
    // The factor for metres to feet serves here because both speeds are per second: 6.2 m/s gives
    // 20.34 and so "20ft/s".
    return shortestDecimal(roundHalfUp(UnitConverter::metersToFeet(asNumber(mps)))) + label;
}

} // namespace

UnitSettings UnitSettings::fromStored(const StoreValue &degreeUnit, const StoreValue &speedUnit)
{
    return {storedText(degreeUnit), storedText(speedUnit)};
}

QVariant unitValue(const UnitSettings &settings, const QString &type, const QVariant &value,
                   bool returnAsNumber)
{
    if (type == QLatin1String("degree"))
        return degree(settings, value, returnAsNumber);
    if (type == QLatin1String("speed"))
        return speed(settings, value, returnAsNumber);
    if (type == QLatin1String("length"))
        return length(settings, value);
    if (type == QLatin1String("windspeed"))
        return windspeed(settings, value);
    // An unknown kind is no error; the names are compared exactly, so "Degree" ends up here too.
    return value;
}

QString prefUnitLabel(const UnitSettings &settings, const QString &type)
{
    if (type == QLatin1String("degree"))
        return settings.fahrenheit() ? QStringLiteral("°F") : QStringLiteral("°C");
    if (type == QLatin1String("speed"))
        return settings.imperial() ? QStringLiteral("mp/h") : QStringLiteral("km/h");
    if (type == QLatin1String("length"))
        return settings.imperial() ? QStringLiteral("miles") : QStringLiteral("km");
    if (type == QLatin1String("windspeed"))
        return settings.imperial() ? QStringLiteral("ft/s") : QStringLiteral("m/s");
    return {};
}

} // namespace brisquel
