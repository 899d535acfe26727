#include "weather/Forecast.h"

#include "app/base/AppRoot.h"
#include "app/base/Numbers.h"
#include "platform/XmlReading.h"
#include "schedule/EventTimes.h"
#include "weather/ForecastRules.h"

#include <QSet>
#include <QXmlStreamReader>
#include <QtDebug>

#include <algorithm>
#include <cmath>
#include <functional>

namespace brisquel {

namespace {

/// Reads the parts of a forecast the app uses in one streaming pass, keeping the paths' rules: under
/// the document element only the first `location` and its first `timezone`, the first `forecast`
/// and its first `tabular` count; every `time` of that table is a period, and of a period's
/// children the first of each name. No tree is built, so a long document costs its periods only.
class ForecastReader {
public:
    using PeriodSink = std::function<void(const ForecastPeriod &)>;

    ForecastReader(const QString &text, PeriodSink sink) : m_xml(text), m_sink(std::move(sink))
    {
        m_xml.setNamespaceProcessing(false); // names as written, prefix and all
    }

    /// False for malformed text or nesting deeper than kMaxXmlDepth.
    bool read()
    {
        while (!m_xml.atEnd()) {
            const QXmlStreamReader::TokenType token = m_xml.readNext();
            if (token == QXmlStreamReader::StartElement)
                startElement();
            else if (token == QXmlStreamReader::EndElement)
                endElement();
        }
        return !m_xml.hasError();
    }
    std::optional<int> utcOffsetMinutes() const { return m_offset; }
    QString timeZoneId() const { return m_zoneId; }

private:
    void startElement()
    {
        const QString name = m_xml.qualifiedName().toString();
        // Whether no earlier sibling has this name: the element a path step takes.
        const bool first = m_siblingNames.isEmpty() || !m_siblingNames.last().contains(name);
        if (!m_siblingNames.isEmpty())
            m_siblingNames.last().insert(name);
        m_siblingNames.append(QSet<QString>());
        const int depth = int(m_siblingNames.size());
        if (depth > kMaxXmlDepth) {
            m_xml.raiseError(QStringLiteral("elements nested deeper than %1").arg(kMaxXmlDepth));
            return;
        }
        const QXmlStreamAttributes attributes = m_xml.attributes();
        if (depth == 2) {
            m_inLocation = first && name == QLatin1String("location");
            m_inForecast = first && name == QLatin1String("forecast");
        } else if (depth == 3 && m_inLocation && first && name == QLatin1String("timezone")) {
            bool ok = false;
            const int minutes = attributes.value(QLatin1String("utcoffsetMinutes")).trimmed().toInt(&ok);
            m_offset = ok ? std::optional<int>(minutes) : std::nullopt;
            m_zoneId = attributes.value(QLatin1String("id")).trimmed().toString();
        } else if (depth == 3) {
            m_inTabular = m_inForecast && first && name == QLatin1String("tabular");
        } else if (depth == 4 && m_inTabular && name == QLatin1String("time")) {
            m_period = ForecastPeriod();
            m_period->from = attributes.value(QLatin1String("from")).toString();
            m_period->to = attributes.value(QLatin1String("to")).toString();
        } else if (depth == 5 && m_period && first) {
            readPeriodChild(name, attributes);
        }
    }

    void endElement()
    {
        if (m_siblingNames.size() == 4 && m_period) {
            m_sink(*m_period);
            m_period.reset();
        }
        m_siblingNames.removeLast();
    }

    void readPeriodChild(const QString &name, const QXmlStreamAttributes &attributes)
    {
        const auto value = [&attributes](const char *attribute) {
            return attributes.value(QLatin1String(attribute)).toString();
        };
        ForecastPeriod &p = *m_period;
        if (name == QLatin1String("symbol")) {
            p.symbolName = value("name");
        } else if (name == QLatin1String("precipitation")) {
            p.precipitation = value("value");
            if (attributes.hasAttribute(QLatin1String("maxvalue")))
                p.maxPrecipitation = value("maxvalue");
        } else if (name == QLatin1String("windDirection")) {
            p.windDirectionDeg = value("deg");
        } else if (name == QLatin1String("windSpeed")) {
            p.windSpeedMps = value("mps");
            p.windSpeedName = value("name");
        } else if (name == QLatin1String("temperature")) {
            p.temperature = value("value");
        }
    }

    QXmlStreamReader m_xml;
    PeriodSink m_sink;
    QList<QSet<QString>> m_siblingNames; ///< per open element, the names of its children so far
    bool m_inLocation = false, m_inForecast = false, m_inTabular = false;
    std::optional<ForecastPeriod> m_period;
    std::optional<int> m_offset;
    QString m_zoneId;
};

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

bool ForecastPeriod::hasRain() const
{
    return periodHasRain(rainMm(), maxRainMm());
}

ForecastDocument ForecastDocument::parse(const QString &text)
{
    ForecastDocument doc;
    doc.text = text;
    int leftOut = 0;
    int cut = 0;
    QList<ForecastPeriod> periods;
    ForecastReader reader(text, [&](const ForecastPeriod &period) {
        if (periods.size() == kMaxForecastPeriods)
            ++cut;
        else if (isPhysical(period))
            periods.append(period);
        else
            ++leftOut;
    });
    if (!reader.read())
        return doc;
    doc.parsed = true;
    doc.utcOffsetMinutes = reader.utcOffsetMinutes();
    doc.timeZoneId = reader.timeZoneId();
    doc.periods = std::move(periods);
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

QList<bool> ForecastDocument::rainFlags() const
{
    QList<bool> flags;
    flags.reserve(periods.size());
    for (const ForecastPeriod &p : periods)
        flags.append(p.hasRain());
    return flags;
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
