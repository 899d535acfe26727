#include "weather/Forecast.h"

#include "app/base/AppRoot.h"
#include "app/base/Numbers.h"
#include "platform/XmlReading.h"
#include "schedule/EventTimes.h"

#include <QDomDocument>
#include <QDomElement>
#include <QtDebug>

#include <algorithm>
#include <cmath>

namespace brisquel {

namespace {

QString childAttribute(const QDomElement &parent, const QString &child, const QString &attribute)
{
    return parent.firstChildElement(child).attribute(attribute);
}

std::optional<QString> optionalAttribute(const QDomElement &element, const QString &attribute)
{
    return element.hasAttribute(attribute) ? std::optional<QString>(element.attribute(attribute))
                                           : std::nullopt;
}

ForecastPeriod periodFrom(const QDomElement &time)
{
    ForecastPeriod p;
    p.from = time.attribute(QStringLiteral("from"));
    p.to = time.attribute(QStringLiteral("to"));
    p.symbolName = childAttribute(time, QStringLiteral("symbol"), QStringLiteral("name"));
    const QDomElement rain = time.firstChildElement(QStringLiteral("precipitation"));
    p.precipitation = rain.attribute(QStringLiteral("value"));
    p.maxPrecipitation = optionalAttribute(rain, QStringLiteral("maxvalue"));
    p.windDirectionDeg = childAttribute(time, QStringLiteral("windDirection"), QStringLiteral("deg"));
    const QDomElement wind = time.firstChildElement(QStringLiteral("windSpeed"));
    p.windSpeedMps = wind.attribute(QStringLiteral("mps"));
    p.windSpeedName = wind.attribute(QStringLiteral("name"));
    p.temperature = childAttribute(time, QStringLiteral("temperature"), QStringLiteral("value"));
    return p;
}

/// Whether a value the document writes lies in the physical range of its kind. An absent value
/// reads as 0 or empty and passes; NaN, infinities, numbers beyond any weather and text that is
/// no number do not.
bool withinRange(const QString &text, double low, double high)
{
    if (text.trimmed().isEmpty())
        return true;
    const double value = parseDecimal(text, std::nan(""));
    return value >= low && value <= high; // false for NaN
}

/// A period whose values could all be measured somewhere on earth.
bool isPhysical(const ForecastPeriod &p)
{
    return withinRange(p.temperature, -100, 70)                  // degrees Celsius
            && withinRange(p.windSpeedMps, 0, 150)               // metres per second
            && withinRange(p.windDirectionDeg, 0, 360)           // degrees
            && withinRange(p.precipitation, 0, 2000)             // millimetres in one period
            && withinRange(p.maxPrecipitation.value_or(QString()), 0, 2000);
}

std::optional<int> locationOffsetMinutes(const QDomElement &root)
{
    const QString text = root.firstChildElement(QStringLiteral("location"))
                                 .firstChildElement(QStringLiteral("timezone"))
                                 .attribute(QStringLiteral("utcoffsetMinutes"))
                                 .trimmed();
    bool ok = false;
    const int minutes = text.toInt(&ok);
    return ok ? std::optional<int>(minutes) : std::nullopt;
}

QDateTime periodTime(const AppRoot &root, const QString &text, int raceOffsetMinutes)
{
    const QDateTime wallClock = parseWallClock(text);
    if (!wallClock.isValid())
        return {};
    return root.unit(QStringLiteral("timeZoneT"), QVariant(wallClock), raceOffsetMinutes).toDateTime();
}

} // namespace

double ForecastPeriod::rainMm() const
{
    return parseDecimal(precipitation, 0);
}

std::optional<double> ForecastPeriod::maxRainMm() const
{
    return maxPrecipitation ? std::optional<double>(parseDecimal(*maxPrecipitation, 0)) : std::nullopt;
}

ForecastDocument ForecastDocument::parse(const QString &text)
{
    ForecastDocument doc;
    doc.text = text;
    QDomDocument dom;
    if (!readXmlDocument(text, dom))
        return doc;
    doc.parsed = true;
    const QDomElement root = dom.documentElement();
    doc.utcOffsetMinutes = locationOffsetMinutes(root);
    const QDomElement tabular = root.firstChildElement(QStringLiteral("forecast"))
                                        .firstChildElement(QStringLiteral("tabular"));
    int leftOut = 0;
    int cut = 0;
    for (QDomElement time = tabular.firstChildElement(QStringLiteral("time")); !time.isNull();
         time = time.nextSiblingElement(QStringLiteral("time"))) {
        if (doc.periods.size() == kMaxForecastPeriods) {
            ++cut;
            continue;
        }
        const ForecastPeriod period = periodFrom(time);
        if (isPhysical(period))
            doc.periods.append(period);
        else
            ++leftOut;
    }
    // A value outside its range counts as missing: such a period is never shown or drawn.
    if (leftOut > 0)
        qInfo().noquote() << "forecast:" << leftOut << "periods with values outside their range left out";
    if (cut > 0)
        qInfo().noquote() << "forecast:" << cut << "periods past the first" << kMaxForecastPeriods << "cut";
    return doc;
}

bool ForecastDocument::isUsable() const
{
    return std::any_of(periods.cbegin(), periods.cend(), [](const ForecastPeriod &p) {
        return parseWallClock(p.from).isValid() && parseWallClock(p.to).isValid();
    });
}

QDateTime periodStart(const AppRoot &root, const ForecastPeriod &p, int raceOffsetMinutes)
{
    return periodTime(root, p.from, raceOffsetMinutes);
}

QDateTime periodEnd(const AppRoot &root, const ForecastPeriod &p, int raceOffsetMinutes)
{
    return periodTime(root, p.to, raceOffsetMinutes);
}

} // namespace brisquel
