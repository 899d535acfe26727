/*
 * Rounds numbers and converts them to and from decimal text; roundDecimal() builds on
 * roundHalfUp(), the others stand alone.
 */
#include "app/base/Numbers.h"

#include <QLocale>

#include <cmath>

namespace brisquel {

double roundHalfUp(double x)
{
    return std::floor(x + 0.5);
}

double roundDecimal(double x, int decimals)
{
    const double scale = std::pow(10.0, decimals);
    // Scaling can leave 2.25 * 10 a hair below 22.5; nudging by a relative epsilon keeps halves halves.
    const double scaled = x * scale;
    return roundHalfUp(scaled + std::abs(scaled) * 1e-12) / scale;
}

QString shortestDecimal(double x)
{
    if (x == 0)
        return QStringLiteral("0"); // also turns -0 into 0
    // Fixed notation keeps exponents out, and digits past the tenth decimal are rounded away, so a
    // tiny negative such as -1e-12 can trim down to "-0", which the return turns into "0".
    QString s = QString::number(x, 'f', 10);
    if (s.contains(QLatin1Char('.'))) {
        while (s.endsWith(QLatin1Char('0')))
            s.chop(1);
        if (s.endsWith(QLatin1Char('.')))
            s.chop(1);
    }
    return s == QLatin1String("-0") ? QStringLiteral("0") : s;
}

double parseDecimal(const QString &text, double fallback)
{
    bool ok = false;
    QString t = text.trimmed();
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    const double v = t.toDouble(&ok);
    return ok && std::isfinite(v) ? v : fallback;
}

} // namespace brisquel
