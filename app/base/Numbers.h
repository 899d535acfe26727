#pragma once

#include <QString>

namespace brisquel {

/// Rounding half up: floor(x + 0.5), so 36.5 gives 37 and -8.5 gives -8.
double roundHalfUp(double x);
/// round(x * 10^decimals) / 10^decimals with halves rounded up: 2.25 -> 2.3, -2.25 -> -2.2.
double roundDecimal(double x, int decimals);
/// A number in its shortest decimal form: no trailing zeros, no exponent ("2.748", "10", "-8").
QString shortestDecimal(double x);
/// Reads a decimal text as the documents write it ("5.5", also "5,5"); `fallback` when it is not a number.
double parseDecimal(const QString &text, double fallback = 0);

} // namespace brisquel
