#pragma once

#include <QDateTime>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

namespace brisquel {

/// The build settings and desktop overrides the app starts with. Empty addresses mean the
/// embedded default: the app starts its own stand-in data server and uses it for all three.
struct LaunchSettings {
    QUrl dataServer;              ///< base of the maker's data server, ending in "/"
    QUrl yrBase;                  ///< base of the forecast service, ending in "/"
    QUrl radarBase;               ///< base of the radar image service, ending in "/"
    QUrl analyticsCollector;      ///< where analytics hits go; empty: log only
    QString storeDir;             ///< where the store files live; empty: the app data folder
    QString localeDir;            ///< folder of the interface catalogues; empty: the bundled one
    std::optional<QDateTime> now; ///< the moment the clock starts at
    QSize screen{480, 800};       ///< full-screen size in pixels
    int dpi = 240;
    QString platformVersion = QStringLiteral("AND 4.4.2 Brisquel desktop");
    QString launchInfo;           ///< as if started from a notification ("results", "reminder")
    QString script;               ///< automation script to run
    /// Push messages through the desktop's resident client `brisquel-pushd` (a desktop start);
    /// otherwise the app holds the push channel itself and only records notifications.
    bool residentPushClient = false;
    QString seasonShift;          ///< --season-shift for the embedded data server; empty: its default
    bool freezeClock = false;     ///< the clock stands still at `now`
    bool verbose = false;         ///< a log line for every event, dialog and analytics hit
    /// The options given, as "--name=value" (paths made absolute), that a click on a notification
    /// starts the app with again: all but the script, the launch information and the clock's.
    QStringList relaunchOptions;

    bool usesEmbeddedServer() const { return dataServer.isEmpty(); }

    /// Parses the command line; on an error returns nullopt and sets `error`.
    static std::optional<LaunchSettings> parse(const QStringList &arguments, QString *error);
};

} // namespace brisquel
