/*
 * Turns a forecast path into a place and a kind of forecast, and writes the matching weather
 * document as XML. A caller parses the path with forecastRequestFor(), completes the place from
 * the season with forecastPlaceFor(), and passes it with the current time to forecastDocument().
 * That function works in the place's own wall-clock time, lays out the periods with periodStarts()
 * and has the weather of each one computed hour by hour.
 */
#include "ForecastDocument.h"

#include <QXmlStreamWriter>

namespace dataserver {

std::optional<ForecastRequest> forecastRequestFor(const QString &pathUnderBase)
{
    static const QString dayName = QStringLiteral("forecast.xml");
    static const QString hourName = QStringLiteral("forecast_hour_by_hour.xml");
    ForecastRequest request;
    QString name;
    // The slash is part of the match, so the whole file name has to fit: "myforecast.xml" is
    // refused.
    if (pathUnderBase.endsWith(QLatin1Char('/') + hourName)) {
        request.kind = ForecastKind::Hour;
        name = hourName;
    } else if (pathUnderBase.endsWith(QLatin1Char('/') + dayName)) {
        name = dayName;
    } else {
        return std::nullopt;
    }
    // The trailing slash stays: "place/Spain/Jerez/forecast.xml" gives "place/Spain/Jerez/".
    // forecastPlaceFor() compares this form with the season's places.
    request.placePath = pathUnderBase.chopped(name.size());
    // "place/" is 6 characters long, so a path that names no place behind it is refused.
    if (!request.placePath.startsWith(QLatin1String("place/")) || request.placePath.size() <= 6)
        return std::nullopt;
    return request;
}

static QString readableSegment(const QStringList &segments, qsizetype index)
{
    // A missing segment gives an empty text, but a negative index is not caught: the path must
    // have at least one segment, which the "place/" check in forecastRequestFor() ensures.
    return index < segments.size() ? QString(segments[index]).replace(QLatin1Char('_'), QLatin1Char(' ')) : QString();
}

ForecastPlace forecastPlaceFor(const QString &placePath, const QList<SeasonPlace> &season)
{
    ForecastPlace place;
    place.placePath = placePath;
    const QStringList segments = placePath.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    place.name = readableSegment(segments, segments.size() - 1);
    place.country = readableSegment(segments, 1);
    // Only an exact match of the path supplies coordinates and offset. Any other place keeps the
    // defaults of ForecastPlace and still gets a forecast.
    for (const SeasonPlace &weekend : season) {
        if (weekend.yrnourl == placePath) {
            place.latitudeDeg = weekend.latitudeDeg;
            place.longitudeDeg = weekend.longitudeDeg;
            place.offsetMinutes = weekend.offsetMinutes;
            break;
        }
    }
    return place;
}

QList<QDateTime> periodStarts(ForecastKind kind, const QDateTime &localNow)
{
    const int stepHours = kind == ForecastKind::Day ? dayPeriodHours : 1;
    const int count = kind == ForecastKind::Day ? dayPeriodCount : hourPeriodCount;
    // Integer division rounds down to the start of the running period, so the first period
    // contains the present. With steps of 6 hours, 14:35 gives 14 / 6 * 6 = 12; with steps of 1 it
    // gives 14.
    const int firstHour = localNow.time().hour() / stepHours * stepHours;
    // UTC here only marks a time without daylight-saving jumps; the value is the place's wall
    // clock. In the host's own zone, adding seconds could skip or repeat an hour.
    const QDateTime first(localNow.date(), QTime(firstHour, 0), Qt::UTC);
    QList<QDateTime> starts;
    for (int i = 0; i < count; ++i)
        starts.append(first.addSecs(qint64(i) * stepHours * 3600));
    return starts;
}

namespace {

const QString wallClockFormat = QStringLiteral("yyyy-MM-ddTHH:mm:ss");

QString amount(double mm)
{
    return mm == 0 ? QStringLiteral("0") : QString::number(mm, 'f', 1);
}

// The fixed-offset zone id of the tz database ("Etc/GMT-3" is three hours east).
QString zoneId(int offsetMinutes)
{
    // The "Etc" zones exist for whole hours only. For an offset such as 330 minutes the id is just
    // a stand-by, and utcoffsetMinutes in the document still gives the real offset.
    if (offsetMinutes % 60 != 0)
        return QStringLiteral("UTC");
    // The sign is turned round, as these ids count west as positive: 180 minutes give "Etc/GMT-3"
    // and -300 give "Etc/GMT+5". A minus comes with the number itself, so only the plus is added.
    const int hours = -offsetMinutes / 60;
    return hours == 0 ? QStringLiteral("Etc/GMT") : QStringLiteral("Etc/GMT%1%2").arg(hours > 0 ? "+" : "").arg(hours);
}

void writeLocation(QXmlStreamWriter &xml, const ForecastPlace &place)
{
    xml.writeStartElement(QStringLiteral("location"));
    xml.writeTextElement(QStringLiteral("name"), place.name);
    xml.writeTextElement(QStringLiteral("type"), QStringLiteral("Populated place"));
    xml.writeTextElement(QStringLiteral("country"), place.country);
    xml.writeEmptyElement(QStringLiteral("timezone"));
    xml.writeAttribute(QStringLiteral("id"), zoneId(place.offsetMinutes));
    xml.writeAttribute(QStringLiteral("utcoffsetMinutes"), QString::number(place.offsetMinutes));
    // A second "location" element nested in the first. Attributes go to the element written last,
    // so they must follow it directly.
    xml.writeEmptyElement(QStringLiteral("location"));
    xml.writeAttribute(QStringLiteral("latitude"), QString::number(place.latitudeDeg, 'f', 4));
    xml.writeAttribute(QStringLiteral("longitude"), QString::number(place.longitudeDeg, 'f', 4));
    xml.writeEndElement();
}

void writeSun(QXmlStreamWriter &xml, const ForecastPlace &place, QDate today)
{
    const double noon = solarNoonLocalHours(place.longitudeDeg, place.offsetMinutes);
    // Sunrise and sunset lie half the daylight on either side of solar noon: noon at 13.5 with 14
    // hours of light gives 06:30 and 20:30. A result outside 0 to 24 hours moves to the
    // neighbouring date.
    const double halfDayHours = daylightHours(place.latitudeDeg, today) / 2;
    const QDateTime midnight(today, QTime(0, 0), Qt::UTC);
    xml.writeEmptyElement(QStringLiteral("sun"));
    xml.writeAttribute(QStringLiteral("rise"),
                       midnight.addSecs(qint64((noon - halfDayHours) * 3600)).toString(wallClockFormat));
    xml.writeAttribute(QStringLiteral("set"),
                       midnight.addSecs(qint64((noon + halfDayHours) * 3600)).toString(wallClockFormat));
}

void writePeriod(QXmlStreamWriter &xml, const ForecastPlace &place, ForecastKind kind, const QDateTime &from)
{
    const int hours = kind == ForecastKind::Day ? dayPeriodHours : 1;
    const Site site{forecastSeed(place.placePath, place.revision), place.latitudeDeg, place.longitudeDeg, place.offsetMinutes};
    QList<Weather> hourly;
    // A long period is combined from the same hourly values that the hourly document uses, so the
    // two describe the same weather. Each hour passes its own date, which also holds for a period
    // that runs past midnight.
    for (int h = 0; h < hours; ++h) {
        const QDateTime hour = from.addSecs(h * 3600);
        hourly.append(hourWeather(site, hour.date(), hour.time().hour()));
    }
    const Weather weather = combineHours(hourly);
    // Daylight is judged at the middle of the period: 15.0 for six hours from 12:00, 12.5 for a
    // single hour. Dividing by 2.0 keeps the half hour.
    const bool daylight = isDaylight(place.latitudeDeg, place.longitudeDeg, place.offsetMinutes, from.date(),
                                     from.time().hour() + hours / 2.0);
    const Symbol symbol = symbolFor(weather, hours, daylight);
    const CompassPoint direction = compassPoint(weather.windDirectionDeg);

    xml.writeStartElement(QStringLiteral("time"));
    xml.writeAttribute(QStringLiteral("from"), from.toString(wallClockFormat));
    xml.writeAttribute(QStringLiteral("to"), from.addSecs(hours * 3600).toString(wallClockFormat));
    // The number of the period within the day, counted from 0: with periods of 6 hours, 18:00 is
    // period 3.
    if (kind == ForecastKind::Day)
        xml.writeAttribute(QStringLiteral("period"), QString::number(from.time().hour() / dayPeriodHours));
    xml.writeEmptyElement(QStringLiteral("symbol"));
    xml.writeAttribute(QStringLiteral("number"), QString::number(symbol.number));
    xml.writeAttribute(QStringLiteral("numberEx"), QString::number(symbol.numberEx));
    xml.writeAttribute(QStringLiteral("name"), symbol.name);
    xml.writeAttribute(QStringLiteral("var"), symbol.var);
    xml.writeEmptyElement(QStringLiteral("precipitation"));
    xml.writeAttribute(QStringLiteral("value"), amount(weather.precipitationMm));
    // A period whose maximum is 0 gets the value alone, without a range.
    if (weather.precipitationMaxMm > 0) {
        xml.writeAttribute(QStringLiteral("minvalue"), amount(weather.precipitationMinMm));
        xml.writeAttribute(QStringLiteral("maxvalue"), amount(weather.precipitationMaxMm));
    }
    xml.writeEmptyElement(QStringLiteral("windDirection"));
    xml.writeAttribute(QStringLiteral("deg"), QString::number(weather.windDirectionDeg, 'f', 1));
    xml.writeAttribute(QStringLiteral("code"), direction.code);
    xml.writeAttribute(QStringLiteral("name"), direction.name);
    xml.writeEmptyElement(QStringLiteral("windSpeed"));
    xml.writeAttribute(QStringLiteral("mps"), QString::number(weather.windSpeedMps, 'f', 1));
    xml.writeAttribute(QStringLiteral("name"), beaufortName(weather.windSpeedMps));
    xml.writeEmptyElement(QStringLiteral("temperature"));
    xml.writeAttribute(QStringLiteral("unit"), QStringLiteral("celsius"));
    xml.writeAttribute(QStringLiteral("value"), QString::number(qRound(weather.temperatureC)));
    xml.writeEmptyElement(QStringLiteral("pressure"));
    xml.writeAttribute(QStringLiteral("unit"), QStringLiteral("hPa"));
    xml.writeAttribute(QStringLiteral("value"), QString::number(weather.pressureHpa, 'f', 1));
    xml.writeEndElement();
}

} // namespace

QByteArray forecastDocument(const ForecastPlace &place, ForecastKind kind, const QDateTime &nowUtc)
{
    // Shifts the UTC time by the place's offset and keeps the UTC mark, as periodStarts() expects.
    // At 22:30 UTC with 120 minutes it is 00:30 on the next day, and the sun times and periods
    // then use that date.
    const QDateTime localNow = QDateTime(nowUtc.toUTC().date(), nowUtc.toUTC().time(), Qt::UTC)
                                   .addSecs(qint64(place.offsetMinutes) * 60);
    QByteArray out;
    QXmlStreamWriter xml(&out);
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("weatherdata"));
    writeLocation(xml, place);
    xml.writeStartElement(QStringLiteral("meta"));
    xml.writeTextElement(QStringLiteral("lastupdate"), localNow.toString(wallClockFormat));
    xml.writeTextElement(QStringLiteral("nextupdate"), localNow.addSecs(6 * 3600).toString(wallClockFormat));
    xml.writeEndElement();
    writeSun(xml, place, localNow.date());
    xml.writeStartElement(QStringLiteral("forecast"));
    xml.writeStartElement(QStringLiteral("tabular"));
    for (const QDateTime &from : periodStarts(kind, localNow))
        writePeriod(xml, place, kind, from);
    // These two close "tabular" and "forecast"; writeEndDocument() closes "weatherdata", which is
    // still open.
    xml.writeEndElement();
    xml.writeEndElement();
    xml.writeEndDocument();
    return out;
}

} // namespace dataserver
