#pragma once

#include "weather/Forecast.h"
#include "weather/ForecastRules.h"

#include <QDateTime>
#include <QString>
#include <QUrl>

#include <optional>

namespace brisquel {

/// Loader names of the two forecast downloads and their size estimates in bytes.
inline const QString kDayLoaderName = QStringLiteral("forecasts");
inline const QString kHourLoaderName = QStringLiteral("hourforecast");
constexpr qint64 kDayLoaderEstimateBytes = 23000;
constexpr qint64 kHourLoaderEstimateBytes = 11000;

/// Cache windows in milliseconds: the season file and the forecasts.
constexpr qint64 kRaceDataWindowMs = 86400000;  // 24 hours
constexpr qint64 kForecastWindowMs = 1800000;   // 30 minutes

/// Forecast service base, the race's yrnourl and the document name, joined as they stand.
QString dayDocumentAddress(const QString &yrBase, const QString &yrnourl);
QString hourDocumentAddress(const QString &yrBase, const QString &yrnourl);

/// The caching proxy's address for a document: data server base, "forecastCache/f.php?u=", then
/// the document address as it stands (its slashes and colon go out unencoded).
QUrl proxyRequestAddress(const QString &dataServerBase, const QString &documentAddress);

/// A downloaded forecast is taken when longer than 10 characters and a forecast its readers can
/// use (see ForecastDocument::isUsable): an error page, an empty table or periods without times
/// would replace a good cache with nothing to show.
bool isAcceptedDownload(const QString &text);
/// The document of a download that is taken, read once for all its later uses; none otherwise.
std::optional<ForecastDocument> acceptedDocument(const QString &text);
/// The completion step's check on the day document: longer than 30 characters.
bool passesCompletionCheck(const QString &text);

/// A cache stamp (milliseconds since the epoch) is fresh when present, not 0, not after `now` and
/// at most `windowMs` old at `now`; a missing or unreadable stamp is stale, and so is one from the
/// future (a clock set back, a store from another run), which would otherwise stay fresh forever.
bool isCacheFresh(std::optional<double> cacheTimeMs, const QDateTime &now, qint64 windowMs);

/// What the ten-day title bar says of a forecast shown from the store because its download
/// failed: "Forecast from N min ago" under an hour, "... h ago" under two days, "... days ago"
/// beyond, whole units rounded down; a missing or damaged stamp, or one after `now`, has no age to tell.
QString forecastAgeText(std::optional<double> cacheTimeMs, const QDateTime &now, const Translate &tr);

} // namespace brisquel
