/*
 * Maps a notification's info string to a screen and its two analytics names by exact,
 * case-sensitive comparison; an empty or unfamiliar string yields nullopt, so the caller must test
 * the result before using it.
 */
#include "app/NotificationLaunch.h"

namespace brisquel {

std::optional<NotificationLaunch> notificationLaunch(const QString &info)
{
    if (info == QLatin1String("results"))
        return NotificationLaunch{NotificationLaunch::Screen::RaceHistory, QStringLiteral("RaceHistory"), QStringLiteral("RaceHistory_viaNotification")};
    if (info == QLatin1String("reminder"))
        return NotificationLaunch{NotificationLaunch::Screen::TeamStream, QStringLiteral("TeamStream (notification)"),
                                  QStringLiteral("TeamStream_viaNotification")};
    return std::nullopt;
}

} // namespace brisquel
