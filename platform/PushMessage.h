#pragma once

#include <QHash>
#include <QString>

#include <optional>

namespace brisquel {

/// A push message of the notification service: eight fields joined by "|" in the order id,
/// count, title, message, type, info, picture address, link address.
struct PushMessage {
    static constexpr int kFieldCount = 8;

    QString id, count, title, message, type, info, picture, link;

    /// Nothing when the text has fewer than eight fields; a "|" beyond the seventh belongs to
    /// the link address.
    static std::optional<PushMessage> parse(const QString &text);
    QString text() const;
    /// The fields by name ("id", "count", "title", "message", "type", "info", "picture", "link").
    QHash<QString, QString> data() const;
};

/// The data of the notification that started the app, from its launch argument: a whole push
/// message, or a bare info value ("results") as a desktop start gives it. Empty for no argument.
QHash<QString, QString> launchDataFromArgument(const QString &argument);

/// File names of the icon a client shows for a message: one of the six notification icons by
/// type (0 umbrella, 1 calendar, 2 cloud, 3 finish, 4 start lights, 5 stopwatch; anything else:
/// the calendar) and one of the eleven count icons ("0" to "9", anything else "!").
int notificationIconIndex(const QString &type);
int countIconIndex(const QString &count);

} // namespace brisquel
