#pragma once

#include <QString>
#include <QVariantMap>

namespace brisquel {

/// The request of the track info panel for a history screen. It does not bubble and cannot be
/// cancelled; a copy carries the same type and values.
struct ButtonHelperEvent {
    /// Open race results history; values: "track" (circuit key), "session" ("RAC" or
    /// "Q results"), "season" (year).
    static inline const QString HISTORY_REQUEST = QStringLiteral("HistoryRequest");
    /// Open weather history; values: "track".
    static inline const QString WEATHERHISTORY_REQUEST = QStringLiteral("WeatherHistoryRequest");

    QString type;
    QVariantMap values;
    int statusCode = 0; ///< present for callers that read it; never set

    static constexpr bool bubbles = false;
    static constexpr bool cancelable = false;

    friend bool operator==(const ButtonHelperEvent &, const ButtonHelperEvent &) = default;
};

} // namespace brisquel
