#pragma once

namespace brisquel {

/// Fixed unit factors. Each function takes a value in the first unit of its name and returns it
/// in the second; the forecasts arrive metric and only the display converts.
class UnitConverter {
public:
    /// kilometres -> miles
    static constexpr double kilometersToMiles(double x) { return x * 0.621371192; }
    /// miles -> kilometres
    static constexpr double milesToKilometers(double x) { return x * 1.609344; }
    /// kilometres -> nautical miles
    static constexpr double kilometersToNauticalMiles(double x) { return x * 0.539956803; }
    /// miles -> nautical miles
    static constexpr double milesToNauticalMiles(double x) { return x * 0.868976242; }
    /// nautical miles -> kilometres
    static constexpr double nauticalMilesToKilometers(double x) { return x * 1.852; }
    /// nautical miles -> miles
    static constexpr double nauticalMilesToMiles(double x) { return x * 1.15077945; }
    /// metres -> feet
    static constexpr double metersToFeet(double x) { return x * 3.2808399; }
    /// feet -> metres
    static constexpr double feetToMeters(double x) { return x * 0.3048; }
    /// metres -> yards
    static constexpr double metersToYards(double x) { return x * 1.0936133; }
    /// yards -> metres
    static constexpr double yardsToMeters(double x) { return x * 0.9144; }
    /// centimetres -> inches
    static constexpr double centimetersToInches(double x) { return x * 0.393700787; }
    /// inches -> centimetres
    static constexpr double inchesToCentimeters(double x) { return x * 2.54; }
    /// kilograms -> pounds
    static constexpr double kilogramsToPounds(double x) { return x * 2.20462262; }
    /// kilograms -> stone
    static constexpr double kilogramsToStone(double x) { return x * 0.157473044; }
    /// pounds -> kilograms
    static constexpr double poundsToKilograms(double x) { return x * 0.45359237; }
    /// pounds -> stone
    static constexpr double poundsToStone(double x) { return x * 0.0714285714; }
    /// stone -> pounds
    static constexpr double stoneToPounds(double x) { return x * 14; }
    /// stone -> kilograms
    static constexpr double stoneToKilograms(double x) { return x * 6.35029318; }
    /// grams -> ounces
    static constexpr double gramsToOunces(double x) { return x * 0.0352739619; }
    /// ounces -> grams
    static constexpr double ouncesToGrams(double x) { return x * 28.3495231; }
    /// km/h -> knots
    static constexpr double kilometersPerHourToKnots(double x) { return x * 0.539956803; }
    /// km/h -> mph
    static constexpr double kilometersPerHourToMilesPerHour(double x) { return x * 0.621371192; }
    /// mph -> knots
    static constexpr double milesPerHourToKnots(double x) { return x * 0.868976242; }
    /// mph -> km/h
    static constexpr double milesPerHourToKilometersPerHour(double x) { return x * 1.609344; }
    /// knots -> km/h
    static constexpr double knotsToKilometersPerHour(double x) { return x * 1.852; }
    /// knots -> mph
    static constexpr double knotsToMilesPerHour(double x) { return x * 1.15077945; }
    /// litres -> US gallons
    static constexpr double litersToGallons(double x) { return x * 0.264172052; }
    /// US gallons -> litres
    static constexpr double gallonsToLiters(double x) { return x * 3.78541178; }
    /// cubic feet -> cubic metres
    static constexpr double cubicFeetToCubicMeters(double x) { return x * 0.0283168466; }
    /// cubic metres -> cubic feet
    static constexpr double cubicMetersToCubicFeet(double x) { return x * 35.3146667; }
    /// kilowatts -> horsepower
    static constexpr double kilowattsToHorsepower(double x) { return x * 1.34102209; }
    /// horsepower -> kilowatts
    static constexpr double horsepowerToKilowatts(double x) { return x * 0.745699872; }

    /// degrees Fahrenheit -> degrees Celsius
    static constexpr double fahrenheitToCelsius(double x) { return (x - 32) / 1.8; }
    /// degrees Fahrenheit -> kelvin
    static constexpr double fahrenheitToKelvin(double x) { return (x + 459.67) / 1.8; }
    /// degrees Celsius -> degrees Fahrenheit
    static constexpr double celsiusToFahrenheit(double x) { return x * 1.8 + 32; }
    /// degrees Celsius -> kelvin
    static constexpr double celsiusToKelvin(double x) { return x + 273.15; }
    /// kelvin -> degrees Celsius
    static constexpr double kelvinToCelsius(double x) { return x - 273.15; }
    /// kelvin -> degrees Fahrenheit
    static constexpr double kelvinToFahrenheit(double x) { return x * 1.8 - 459.67; }
};

} // namespace brisquel
