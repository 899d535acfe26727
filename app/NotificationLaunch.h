#pragma once

#include <QString>

#include <optional>

namespace brisquel {

/// The screen a notification that started the app opens after start-up: the slide-menu entry
/// whose panel it is, and what usage analytics hears of it.
struct NotificationLaunch {
    int menuNumber;
    QString pageView;
    QString eventLabel;
};

/// "results" opens race history, "reminder" the team stream; any other info nothing.
std::optional<NotificationLaunch> notificationLaunch(const QString &info);

} // namespace brisquel
