/*
 * Answers the app's HTTP requests on the loopback address from generated services and from the
 * data folder. Each request enters at handle(), which logs it and may delay the reply; answer()
 * turns away bad requests and applies the configured faults, and route() picks the service by
 * path. The proxy sends its target back through route() and caches the result. Plain GETs for
 * radar pictures leave this path early and are answered later. start() must succeed before
 * requests are handled, since it loads the season and creates the stream and news services that
 * route() uses unchecked.
 */
#include "DataServer.h"

#include "ForecastDocument.h"
#include "SafePath.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTimer>

namespace dataserver {

// These are compared with the result of safeRelativePath, so they carry no leading slash.
static const QString seasonPath = QStringLiteral("MotoGP/raceData_2015.xml");
static const QString proxyPath = QStringLiteral("forecastCache/f.php");
static const QString newsFeedPath = QStringLiteral("news/rss");
static const QString forecastBase = QStringLiteral("yr/");
static const QString streamPath = QStringLiteral("twitter/MototeamStream.php");
static const QString conversationPath = QStringLiteral("twitter/getConv.php");
// The stream's first message: the start of the (shifted) season year.
static const QDateTime streamEpoch(QDate(2015, 1, 1), QTime(0, 0), Qt::UTC);
static const QString radarPath = QStringLiteral("cgi-bin/WUBLAST");
static const QString resultsPath = QStringLiteral("scrapers/scraper.php");
static const QString circuitNamesPath = QStringLiteral("results/circuits.txt");

// m_notify is built from m_clock, so m_clock has to stay declared before it in the class: members
// are initialised in the order of their declaration, not of this list.
DataServer::DataServer(const ServerOptions &options, QObject *parent)
    : QObject(parent),
      m_options(options),
      m_clock(options.now),
      m_http(new HttpServer([this](const Request &request, ReplyFunction reply) { handle(request, reply); }, this)),
      m_pictures(options.dataDir),
      m_notify(m_clock)
{
}

bool DataServer::start(QString *error)
{
    // The order matters. The season comes before the results, which need its shifted dates, and
    // listening comes before everything that takes baseAddress(), because the address contains the
    // port in use.
    if (!m_log.open(m_options.logFile, error))
        return false;
    loadSeason();
    if (!loadResults(error) || !m_http->listen(m_options.port, error))
        return false;
    // The epoch moves by the same days as the season, so the messages keep their distance to the
    // race weekends.
    m_stream = std::make_unique<MessageStream>(streamEpoch.addDays(m_shiftDays), streamWeekends(m_seasonXml),
                                               baseAddress());
    m_news = std::make_unique<NewsFeed>(streamWeekends(m_seasonXml), baseAddress());
    return m_notify.start(m_options.stateFile, fillBase(m_seasonXml, baseAddress()), baseAddress(), error);
}

QByteArray DataServer::baseAddress() const
{
    return "http://127.0.0.1:" + QByteArray::number(m_http->port()) + '/';
}

void DataServer::loadSeason()
{
    QByteArray xml;
    // A data folder without a readable season file is no error: the XML stays empty, the shift
    // stays 0 and the server starts without a season.
    if (readFileUnder(m_options.dataDir, seasonPath, &xml) != FileRead::Ok)
        return;
    // With any other shift option the days stay 0. Auto also falls back to 0 when no shift can be
    // worked out.
    if (m_options.shift == ServerOptions::Shift::Days)
        m_shiftDays = m_options.shiftDays;
    else if (m_options.shift == ServerOptions::Shift::Auto)
        m_shiftDays = autoShiftDays(seasonWeekends(xml), m_clock.now().date()).value_or(0);
    m_seasonXml = shiftSeasonDates(xml, m_shiftDays);
    m_seasonPlaces = seasonPlaces(m_seasonXml);
}

// The tables are filled at the first results request: a server that is never asked for
// results (most tests) spends nothing on them. An import is read at once, so that a folder
// without classifications ends the start.
bool DataServer::loadResults(QString *error)
{
    QByteArray fileXml, names;
    // The file is read again because m_seasonXml is already shifted, and the results need both the
    // file's own dates and the served ones. A failed read leaves its array empty and is not
    // reported.
    readFileUnder(m_options.dataDir, seasonPath, &fileXml);
    readFileUnder(m_options.dataDir, circuitNamesPath, &names);
    const QList<QDate> fileDays = raceDays(fileXml), servedDays = raceDays(m_seasonXml);
    const QList<SeasonWeekend> fileSeason = seasonWeekends(fileXml);
    const QList<CircuitName> circuitNames = readCircuitNames(names);
    if (!m_results.open(error))
        return false;
    // Without races there is nothing to load, and the start still succeeds. This check also guards
    // the first() calls below; the served list holds the same races, only on shifted days.
    if (fileDays.isEmpty())
        return true;
    const int fileYear = fileDays.first().year();
    ServedSeasons served;
    served.currentSeason = servedDays.first().year();
    m_currentSeason = served.currentSeason;
    // A file whose first race is in 2015, shifted so that this race falls in 2024, gives an offset
    // of 9.
    served.yearOffset = served.currentSeason - fileYear;
    served.weekends = seasonWeekends(m_seasonXml);
    if (m_options.resultsDir.isEmpty()) {
        // The loader runs after this function has returned, so it captures the lists by value;
        // references to these locals would dangle.
        m_results.load([=] { return generatedWeekends(fileSeason, circuitNames, firstGeneratedSeason, fileYear); },
                       fileSeason, served);
        return true;
    }
    QList<ResultWeekend> imported;
    if (!importWeekends(m_options.resultsDir, circuitNames, fileYear, &imported, error))
        return false;
    m_results.load([imported] { return imported; }, fileSeason, served);
    return true;
}

// The class of a standings document path, "standings/MotoGP.json" and the like.
static std::optional<QString> standingsClass(const QString &path)
{
    if (path == QLatin1String("standings/MotoGP.json"))
        return QStringLiteral("MGP");
    if (path == QLatin1String("standings/Moto2.json") || path == QLatin1String("standings/Moto3.json"))
        return path.mid(10, 5);
    return std::nullopt;
}

void DataServer::handle(const Request &request, const ReplyFunction &reply)
{
    // A satellite picture may take a second to draw: it is answered when drawn, off this thread.
    if (request.method == "GET" && !request.parseError && !faultFor(m_options.faults, request.rawPath)
        && safeRelativePath(request.rawPath) == radarPath) {
        // Wraps the reply so that the log line is written when the picture is answered, with its
        // real status. The second function passes on the question whether the client is still
        // waiting.
        const ReplyFunction logged(
                [this, request, reply](const Response &response) {
                    m_log.write(m_clock.now(), request.method, request.target, response.status);
                    reply(response);
                },
                [reply] { return reply.clientWaiting(); });
        m_radar.answer(request.rawQuery, m_clock.now(), m_seasonPlaces, logged);
        return;
    }
    int delayMs = 0;
    const Response response = answer(request, &delayMs);
    m_log.write(m_clock.now(), request.method, request.target, response.status);
    // The request is logged at once and only the reply waits. The timer is tied to this object, so
    // a reply still pending when the server is destroyed is never run; reply and response are
    // captured by value because the caller's are gone by then.
    if (delayMs > 0)
        QTimer::singleShot(delayMs, this, [reply, response] { reply(response); });
    else
        reply(response);
}

static Response faultAnswer(const Fault &fault)
{
    Response response;
    switch (fault.mode) {
    case Fault::Mode::Status:
        return textResponse(fault.value, "fault: status " + QByteArray::number(fault.value));
    case Fault::Mode::Garbage:
        response.contentType = "application/octet-stream";
        response.body.resize(garbageBytes);
        // Fills whole 32-bit numbers: 2048 bytes are 512 of them. garbageBytes must stay a
        // multiple of 4, or the last bytes are left unfilled.
        QRandomGenerator::global()->fillRange(reinterpret_cast<quint32 *>(response.body.data()),
                                              garbageBytes / sizeof(quint32));
        return response;
    case Fault::Mode::Flood:
        // Megabytes to bytes: 3 becomes 3145728. The value is widened first, because the largest
        // one, 4096, gives 2^32 and does not fit an int.
        response.fillerBytes = qint64(fault.value) << 20;
        return response;
    default:
        return response; // empty: 200 without a body
    }
}

Response DataServer::answer(const Request &request, int *delayMs)
{
    // parseError doubles as the HTTP status of the refusal, 0 meaning that the request was read
    // properly.
    if (request.parseError)
        return textResponse(request.parseError, "bad request");
    if (request.method != "GET" && request.method != "HEAD") {
        Response response = textResponse(405, "only GET and HEAD");
        response.extraHeaders.append(qMakePair(QByteArray("Allow"), QByteArray("GET, HEAD")));
        return response;
    }
    const Fault *fault = faultFor(m_options.faults, request.rawPath);
    if (fault && replacesAnswer(*fault))
        return faultAnswer(*fault);
    Response response = route(request.rawPath, request.rawQuery);
    // The content is either in body or in a file on disk, so both sizes are halved. Integer
    // division rounds down: 1001 bytes become 500.
    if (fault && fault->mode == Fault::Mode::Truncate) {
        response.body.truncate(response.body.size() / 2);
        response.fileBytes /= 2;
    }
    if (fault && fault->mode == Fault::Mode::Delay)
        *delayMs = fault->value;
    return response;
}

static Response fileResponse(const QString &relativePath, const QByteArray &contents)
{
    Response response;
    response.contentType = contentTypeForName(relativePath.toUtf8());
    response.body = contents;
    return response;
}

// Small files are read at once; larger ones are sent from disk as the client reads them, so
// that clients which do not read cannot make the server hold whole files for each of them.
static Response servedFile(const QString &relativePath, const QString &file, qint64 size)
{
    constexpr qint64 readAtOnceBytes = 64 * 1024;
    QFile small(file);
    // A small file that cannot be opened here is not refused but falls through to the answer from
    // disk. The read is capped, so a file that has grown since it was measured cannot exceed the
    // limit.
    if (size <= readAtOnceBytes && small.open(QIODevice::ReadOnly))
        return fileResponse(relativePath, small.read(readAtOnceBytes));
    Response response = fileResponse(relativePath, QByteArray());
    response.file = file;
    response.fileBytes = size;
    return response;
}

Response DataServer::route(const QByteArray &rawPath, const QByteArray &rawQuery)
{
    // The order of the checks is the precedence. The services down to the season file win over
    // files of the same name in the data folder, while forecasts and pictures are generated only
    // when the folder has no such file.
    const std::optional<QString> path = safeRelativePath(rawPath);
    if (!path)
        return textResponse(404, "not found");
    if (*path == proxyPath)
        return proxy(rawQuery);
    if (*path == streamPath)
        return m_stream->streamAnswer(rawQuery, m_clock.now());
    if (*path == conversationPath)
        return m_stream->conversationPage(rawQuery, m_clock.now());
    if (path->startsWith(QLatin1String("teamstream/")) || *path == QLatin1String("teamstream"))
        return m_stream->streamPage(*path, m_clock.now());
    if (*path == newsFeedPath)
        return m_news->feed(rawQuery, m_clock.now());
    if (path->startsWith(QLatin1String("news/story/")))
        return m_news->article(*path, m_clock.now());
    // Reached by HEAD and by requests with a truncate or delay fault; here the picture is made
    // before the call returns.
    if (*path == radarPath)
        return m_radar.answer(rawQuery, m_clock.now(), m_seasonPlaces);
    // The notify services are offered every path that gets this far, and an empty result means
    // that the path is not theirs.
    if (const std::optional<Response> notify = m_notify.answer(*path, rawQuery))
        return *notify;
    if (*path == resultsPath)
        return m_results.answer(rawQuery, m_clock.now());
    if (const auto classCode = standingsClass(*path))
        return m_results.standings(*classCode, m_currentSeason, m_clock.now());
    // The address is filled in for each request, as the stored XML keeps its placeholder. Without
    // a loaded season the path is looked up like any other file.
    if (*path == seasonPath && !m_seasonXml.isEmpty())
        return fileResponse(*path, fillBase(m_seasonXml, baseAddress()));
    QString file;
    qint64 size = 0;
    switch (findFileUnder(m_options.dataDir, *path, &file, &size)) {
    case FileRead::Ok:
        return servedFile(*path, file, size);
    case FileRead::TooLarge:
        return textResponse(500, "file too large to serve");
    case FileRead::Unreadable:
        return textResponse(500, "file not readable");
    case FileRead::Missing:
        break;
    }
    if (path->startsWith(forecastBase))
        return forecast(*path);
    if (path->startsWith(QLatin1String("img/")) || path->startsWith(QLatin1String("news/tbn/"))) {
        const QByteArray png = m_pictures.picture(*path);
        if (!png.isEmpty())
            return fileResponse(*path, png);
    }
    return textResponse(404, "not found");
}

Response DataServer::forecast(const QString &relativePath) const
{
    // Drops the leading "yr/", so "yr/place/Spain/Jerez/forecast.xml" is parsed as
    // "place/Spain/Jerez/forecast.xml".
    const auto request = forecastRequestFor(relativePath.mid(forecastBase.size()));
    if (!request)
        return textResponse(404, "not found");
    ForecastPlace place = forecastPlaceFor(request->placePath, m_seasonPlaces);
    place.revision = m_options.forecastRevision;
    // The name ".xml" serves only to choose the content type.
    return fileResponse(QStringLiteral(".xml"), forecastDocument(place, request->kind, m_clock.now()));
}

Response DataServer::proxy(const QByteArray &rawQuery)
{
    const std::optional<QByteArray> target = proxiedTarget(rawQuery, m_http->port());
    if (!target)
        return textResponse(403, "only addresses of this server's forecast service are fetched");
    // One time is used for both the lookup and the store, so an entry's age counts from before the
    // answer was made.
    const QDateTime now = m_clock.now();
    if (const auto cached = m_proxyCache.find(*target, now))
        return *cached;
    const qsizetype question = target->indexOf('?');
    // "/yr/a?b=1" is split into the path "/yr/a" and the query "b=1". Calling route() directly
    // skips answer(), so a fault set on the target's own path has no effect here; only one on the
    // proxy's path does.
    const Response response = question < 0 ? route(*target, QByteArray())
                                           : route(target->left(question), target->mid(question + 1));
    // Only successes are cached, so a failed target is tried again at the next request.
    if (response.status == 200)
        m_proxyCache.store(*target, response, now);
    return response;
}

} // namespace dataserver
