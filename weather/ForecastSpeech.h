#pragma once

#include "weather/ForecastRules.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace brisquel {

class AppRoot;
struct ForecastPeriod;

/// A shown value with its unit as a screen reader should read it: the number, a blank, the
/// unit ("21°C" reads "21 °C", "8.8m/s" reads "8.8 m/s").
QString spokenQuantity(const QString &shown);

/// What one session forecast shows, in the values it draws.
struct SessionSpeech {
    QString sessionName;     ///< "Race"
    QString day;             ///< full weekday name of the start in the shown zone, "Sunday"
    QString time;            ///< "14:00"
    bool trackTime = true;   ///< times are the track's (else the user's own zone)
    QString temperature;     ///< as shown, "21°C"
    QString wind;            ///< translated wind description, "Fresh breeze"
    QString windSpeed;       ///< as shown, "8.8m/s"
    std::optional<int> rainRisk;
    std::optional<int> previousRainRisk;
    QString notAvailable;    ///< the not-available text; empty while a period is shown
    bool lowerCaseWind = true; ///< the wind description starts in lower case mid-sentence
};

/// "Race, Sunday 14:00 track time: 21 °C, fresh breeze 8.8 m/s, rain risk 100 %, up from 0 %".
QString sessionSpeech(const Translate &tr, const SessionSpeech &s);

/// One block of a forecast chart as it draws it: its label (an hour, "14:00", or a day and
/// hour), its rain in mm and the temperature as shown.
struct ChartBlockSpeech {
    QString label;
    double rainMm = 0;
    double temperature = 0;
    QString temperatureText;
};

/// A block's label as read: its hour ("14:00"), after the full day name in the day mode
/// ("Sunday 14:00"); `fullDayNames` start on Sunday.
QString spokenBlockLabel(ForecastMode mode, const QDateTime &start, const QStringList &fullDayNames);

/// A period's block as a chart draws it, with the temperature in the user's unit.
ChartBlockSpeech blockSpeech(const AppRoot &root, const ForecastPeriod &period, const QString &label);

/// The hourly chart: the hours with rain and their amounts, then the warmest and the coldest
/// hour ("Rain at 15:00 1.2 mm, 16:00 0.4 mm. Warmest 14:00 at 23 °C, coldest 10:00 at 17 °C.").
/// The rain covers the bars, the temperatures the curve.
QString hourChartSpeech(const Translate &tr, const QList<ChartBlockSpeech> &bars,
                        const QList<ChartBlockSpeech> &curve);

/// One day of the ten-day chart: its label as drawn ("Today", "Sunday 12-4"), its lowest and
/// highest temperature as shown and its rain in mm.
struct DaySpeech {
    QString label;
    QString lowest;
    QString highest;
    double rainMm = 0;
};
/// Groups the chart's blocks by day label (a block without a label belongs to the day before).
QList<DaySpeech> daysOfWeekChart(const QList<ChartBlockSpeech> &blocks);
/// One sentence a day: "Today: 12 °C to 21 °C, rain 3.2 mm." or "... , dry.".
QString weekChartSpeech(const Translate &tr, const QList<DaySpeech> &days);

/// An amount in mm as a screen reader reads it: shortest decimal form, at most one decimal.
QString spokenMillimetres(double mm);

} // namespace brisquel
