#include "weather/ForecastFeed.h"

#include "weather/Forecast.h"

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

bool isAcceptedDownload(const QString &text)
{
    return text.size() > 10 && ForecastDocument::parse(text).isUsable();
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
    return *cacheTimeMs >= nowMs - double(windowMs) && *cacheTimeMs <= nowMs;
}

} // namespace brisquel
