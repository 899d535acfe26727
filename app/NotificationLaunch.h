#pragma once

#include <QString>

#include <optional>

namespace brisquel {

/// The screen a notification that started the app opens after start-up, and what usage
/// analytics hears of it.
struct NotificationLaunch {
    enum class Screen { RaceHistory, TeamStream };
    Screen screen;
    QString pageView;
    QString eventLabel;
};

/// "results" opens race history, "reminder" the team stream; any other info nothing.
std::optional<NotificationLaunch> notificationLaunch(const QString &info);

} // namespace brisquel
