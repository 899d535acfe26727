/*
 * Builds the request addresses for the two forecast documents, decides whether a downloaded text
 * may be used, and judges how old a stored one is. The functions keep no state: the current time
 * and the translation are passed in, so the same arguments give the same answer.
 */
#include "weather/ForecastFeed.h"

#include "weather/Forecast.h"

#include <cmath>

namespace brisquel {

QString dayDocumentAddress(const QString &yrBase, const QString &yrnourl)
{
    return yrBase + yrnourl + QStringLiteral("forecast.xml");
}

QString hourDocumentAddress(const QString &yrBase, const QString &yrnourl)
{
    return yrBase + yrnourl + QStringLiteral("forecast_hour_by_hour.xml");
}

QUrl proxyRequestAddress(const QString &dataServerBase, const QString &documentAddress)
{
    // The proxy reads `u` raw; tolerant parsing keeps ":" and "/" of the query as they are.
    return QUrl(dataServerBase + QStringLiteral("forecastCache/f.php?u=") + documentAddress,
                QUrl::TolerantMode);
}

// Costs a full parse whose result is dropped; a caller that needs the document as well should call
// acceptedDocument instead.
bool isAcceptedDownload(const QString &text)
{
    return acceptedDocument(text).has_value();
}

std::optional<ForecastDocument> acceptedDocument(const QString &text)
{
    if (text.size() <= 10)
        return std::nullopt;
    ForecastDocument document = ForecastDocument::parse(text);
    if (!document.isUsable())
        return std::nullopt;
    return document;
}

bool passesCompletionCheck(const QString &text)
{
    return text.size() > 30;
}

bool isCacheFresh(std::optional<double> cacheTimeMs, const QDateTime &now, qint64 windowMs)
{
    if (!cacheTimeMs || *cacheTimeMs == 0)
        return false;
    // NaN compares false, so an unreadable stamp is stale too.
    const double nowMs = double(now.toMSecsSinceEpoch());
    // Both ends count as fresh: with a window of 1800000, a stamp exactly 30 minutes old passes
    // and one a millisecond older does not.
    return *cacheTimeMs >= nowMs - double(windowMs) && *cacheTimeMs <= nowMs;
}

QString forecastAgeText(std::optional<double> cacheTimeMs, const QDateTime &now, const Translate &tr)
{
    constexpr qint64 minuteMs = 60000, hourMs = 60 * minuteMs, dayMs = 24 * hourMs;
    // A damaged stamp (not a number, 0 or before the epoch) tells no age either.
    const bool readable = cacheTimeMs && std::isfinite(*cacheTimeMs) && *cacheTimeMs > 0;
    // The stamp is converted only once known to be finite, and -1 sends an unreadable one down the
    // same path as a future one.
    const qint64 ageMs = readable ? now.toMSecsSinceEpoch() - qint64(*cacheTimeMs) : -1;
    if (ageMs < 0)
        return tr(QStringLiteral("Forecast of unknown age"));
    if (ageMs < hourMs)
        return tr(QStringLiteral("Forecast from %1 min ago")).arg(ageMs / minuteMs);
    // Hours run up to 47, so the day count starts at 2 and the plural wording fits.
    if (ageMs < 2 * dayMs)
        return tr(QStringLiteral("Forecast from %1 h ago")).arg(ageMs / hourMs);
    return tr(QStringLiteral("Forecast from %1 days ago")).arg(ageMs / dayMs);
}

} // namespace brisquel
