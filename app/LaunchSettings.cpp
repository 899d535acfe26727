/*
 * Turns the command line into a checked LaunchSettings, or into a text for the user. parse() reads
 * the raw options, then validates them one group at a time and stops at the first error. Some
 * checks rest on earlier results: freezing the clock needs the parsed moment, and the season shift
 * needs to know whether a data server was given. At the end it builds the options for a later
 * relaunch and derives the service addresses that were left out.
 */
#include "app/LaunchSettings.h"

#include "dataserver/ServerOptions.h"

#include <QCommandLineParser>
#include <QFileInfo>

namespace brisquel {

namespace {

// Returns an empty QUrl for anything but a valid http or https address. The final slash matters
// when a relative path is resolved: from /data/ the path yr/ gives /data/yr/, while from /data it
// would give /yr/.
QUrl baseAddress(const QString &text)
{
    QString t = text.trimmed();
    if (!t.endsWith(QLatin1Char('/')))
        t += QLatin1Char('/');
    const QUrl url(t, QUrl::StrictMode);
    return url.isValid() && (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"))
            ? url : QUrl();
}

} // namespace

std::optional<LaunchSettings> LaunchSettings::parse(const QStringList &arguments, QString *error)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Brisquel: the weather of the next Grand Prix weekend."));
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Show this help."));
    const QCommandLineOption dataServer(QStringLiteral("data-server"), QStringLiteral("Base address of the data server."), QStringLiteral("URL"));
    const QCommandLineOption yrBase(QStringLiteral("yr-base"), QStringLiteral("Base address of the forecast service."), QStringLiteral("URL"));
    const QCommandLineOption radarBase(QStringLiteral("radar-base"), QStringLiteral("Base address of the radar image service."), QStringLiteral("URL"));
    const QCommandLineOption collector(QStringLiteral("analytics-collector"), QStringLiteral("Address usage analytics are sent to."), QStringLiteral("URL"));
    const QCommandLineOption storeDir(QStringLiteral("store-dir"), QStringLiteral("Folder of the local store files."), QStringLiteral("DIR"));
    const QCommandLineOption localeDir(QStringLiteral("locale-dir"), QStringLiteral("Folder of the interface catalogues, <code>/translation.po each."), QStringLiteral("DIR"));
    const QCommandLineOption now(QStringLiteral("now"), QStringLiteral("The moment the app takes as now (ISO 8601; without a zone it is UTC)."), QStringLiteral("ISO8601"));
    const QCommandLineOption screen(QStringLiteral("screen"), QStringLiteral("Screen size in pixels (default 480x800)."), QStringLiteral("WxH"));
    const QCommandLineOption dpi(QStringLiteral("dpi"), QStringLiteral("Screen dots per inch (default 240)."), QStringLiteral("N"));
    const QCommandLineOption platformVersion(QStringLiteral("platform-version"), QStringLiteral("Platform version text."), QStringLiteral("TEXT"));
    const QCommandLineOption launchInfo(QStringLiteral("launch-info"), QStringLiteral("Start as if from a notification."), QStringLiteral("VALUE"));
    const QCommandLineOption script(QStringLiteral("script"), QStringLiteral("Run an automation script."), QStringLiteral("FILE"));
    const QCommandLineOption seasonShift(QStringLiteral("season-shift"), QStringLiteral("Passed to the embedded data server: auto, none or DAYS (a whole number of weeks)."), QStringLiteral("auto|none|DAYS"));
    const QCommandLineOption freezeClock(QStringLiteral("freeze-clock"), QStringLiteral("The clock stands still at --now."));
    const QCommandLineOption verbose(QStringLiteral("verbose"), QStringLiteral("Log every event, dialog and analytics hit."));
    parser.addOptions({dataServer, yrBase, radarBase, collector, storeDir, localeDir, now, screen, dpi,
                       platformVersion, launchInfo, script, seasonShift, freezeClock, verbose, help});
    // Unlike process(), parse() neither prints nor exits, so the caller decides what to do with
    // the text. The first argument is taken as the program's name, not as an option.
    if (!parser.parse(arguments)) {
        *error = parser.errorText();
        return std::nullopt;
    }
    // A request for help also returns nullopt, with the help text in `error`, so the caller cannot
    // tell it from a mistake by the return value alone.
    if (parser.isSet(help)) {
        // Read before any application object exists, which would give the program's name.
        *error = parser.helpText().replace(QStringLiteral("<executable_name>"),
                                           QFileInfo(arguments.value(0)).fileName());
        return std::nullopt;
    }

    LaunchSettings s;
    // An option not given counts as success and leaves the target empty, which later code reads as
    // "use the default". A given but unusable address sets the error and returns false, and the ||
    // chain below then stops.
    const auto address = [&](const QCommandLineOption &o, QUrl *target) {
        if (!parser.isSet(o))
            return true;
        *target = baseAddress(parser.value(o));
        if (target->isEmpty())
            *error = QStringLiteral("--%1: not an http address: %2").arg(o.names().first(), parser.value(o));
        return !target->isEmpty();
    };
    if (!address(dataServer, &s.dataServer) || !address(yrBase, &s.yrBase)
        || !address(radarBase, &s.radarBase) || !address(collector, &s.analyticsCollector))
        return std::nullopt;
    // An option not given has an empty value here, which is what the settings use for their
    // default folder.
    s.storeDir = parser.value(storeDir);
    s.localeDir = parser.value(localeDir);
    if (parser.isSet(now)) {
        // Read as the stand-in server reads it, so that both clocks start at the same moment.
        const QDateTime moment = dataserver::parseMoment(parser.value(now));
        if (!moment.isValid()) {
            *error = QStringLiteral("--now: not an ISO 8601 moment: %1").arg(parser.value(now));
            return std::nullopt;
        }
        s.now = moment;
    }
    if (parser.isSet(screen)) {
        const QStringList wh = parser.value(screen).split(QLatin1Char('x'));
        // value() gives an empty string for a missing part and toInt() gives 0 for text that is no
        // number, so "480" and "480xabc" both fail the lower limit. The size check catches extra
        // parts, as in "480x854x2".
        const int w = wh.value(0).toInt(), h = wh.value(1).toInt();
        if (wh.size() != 2 || w < 100 || h < 100 || w > 4000 || h > 8000) {
            *error = QStringLiteral("--screen: expected WxH, for example 480x854");
            return std::nullopt;
        }
        s.screen = QSize(w, h);
    }
    if (parser.isSet(dpi)) {
        // Text that is no number becomes 0 and is refused by the range check.
        s.dpi = parser.value(dpi).toInt();
        if (s.dpi < 50 || s.dpi > 1000) {
            *error = QStringLiteral("--dpi: expected a number between 50 and 1000");
            return std::nullopt;
        }
    }
    if (parser.isSet(platformVersion))
        s.platformVersion = parser.value(platformVersion);
    s.launchInfo = parser.value(launchInfo);
    s.script = parser.value(script);
    s.residentPushClient = s.script.isEmpty(); // under a script nothing outside the app starts
    s.verbose = parser.isSet(verbose);
    s.freezeClock = parser.isSet(freezeClock);
    // Checked after --now has been read, since a clock that stands still needs a moment to stand
    // at.
    if (s.freezeClock && !s.now) {
        *error = QStringLiteral("--freeze-clock: needs --now");
        return std::nullopt;
    }
    if (parser.isSet(seasonShift)) {
        // Used only to validate the text; the server gets the text as it was typed. An error
        // message from this check goes straight into `error`.
        dataserver::ServerOptions checked;
        if (!dataserver::readSeasonShift(parser.value(seasonShift), &checked, error))
            return std::nullopt;
        // Relies on s.dataServer having been filled above.
        if (!s.usesEmbeddedServer()) {
            *error = QStringLiteral("--season-shift: only for the embedded data server, not with --data-server");
            return std::nullopt;
        }
        s.seasonShift = parser.value(seasonShift);
    }
    // The loop goes over pointers so that the two folder options can be recognised by their
    // address.
    for (const QCommandLineOption *o : {&dataServer, &yrBase, &radarBase, &collector, &storeDir, &localeDir, &screen,
                                        &dpi, &platformVersion, &seasonShift}) {
        if (!parser.isSet(*o))
            continue;
        const bool folder = o == &storeDir || o == &localeDir; // the click's app starts elsewhere
        // A relative folder is resolved against the current directory now, because the relaunched
        // app may have another one: "state" given in /home/me becomes /home/me/state.
        const QString value = folder ? QFileInfo(parser.value(*o)).absoluteFilePath() : parser.value(*o);
        // Name and value form one argument, so a value that starts with a dash is not taken for
        // another option. The two-argument arg() fills both places at once and leaves a "%1"
        // inside the value alone.
        s.relaunchOptions << QStringLiteral("--%1=%2").arg(o->names().first(), value);
    }
    if (s.verbose)
        s.relaunchOptions << QStringLiteral("--verbose");
    // Without a data server of its own choosing the app runs the stand-in one for every service.
    if (!s.dataServer.isEmpty()) {
        // Only addresses not given are derived, so an explicit one wins. Derived ones are not
        // among the relaunch options; the relaunched app works them out again from --data-server.
        // With no data server at all they stay as given or empty.
        if (s.yrBase.isEmpty())
            s.yrBase = s.dataServer.resolved(QUrl(QStringLiteral("yr/")));
        if (s.radarBase.isEmpty())
            s.radarBase = s.dataServer;
    }
    return s;
}

} // namespace brisquel
