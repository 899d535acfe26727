/*
 * Answers radar picture requests: parses the query, looks in a cache of finished PNGs and draws
 * what is not there. One answer draws on the calling thread; the other queues the request for
 * drawNext, which hands one drawing at a time to m_drawer and gets the result back through
 * m_context. The queue, the cache and m_drawing are touched only outside the worker's part, so
 * they have no lock. Both ways share parseRadarQuery, cacheKey, picture and keep, and so give the
 * same picture for the same key.
 */
#include "RadarService.h"

#ifdef BRISQUEL_DATASERVER_ART
#include "art/RadarArt.h"
#endif

#include <QUrlQuery>
#include <cmath>

namespace dataserver {

namespace {

// 64 MiB, counted over the PNG data alone; the keys are not included.
constexpr qsizetype maxCachedBytes = 64 * 1024 * 1024;
// A season point matches when it lies this close (degrees) to the requested one.
constexpr double samePointDeg = 1e-4;

// An absent or empty value fails the conversion and gives nothing. The finite check is needed for
// NaN, which compares false with both bounds and would otherwise pass.
std::optional<double> number(const QUrlQuery &query, const QString &key, double low, double high)
{
    bool ok = false;
    const double value = query.queryItemValue(key, QUrl::FullyDecoded).toDouble(&ok);
    if (!ok || !std::isfinite(value) || value < low || value > high)
        return std::nullopt;
    return value;
}

std::optional<int> whole(const QUrlQuery &query, const QString &key, int low, int high)
{
    bool ok = false;
    const int value = query.queryItemValue(key, QUrl::FullyDecoded).toInt(&ok);
    if (!ok || value < low || value > high)
        return std::nullopt;
    return value;
}

std::optional<RadarLayer> layerFor(const QString &key)
{
    if (key == QLatin1String("sat_ir4") || key == QLatin1String("sat_ir4_bottom"))
        return RadarLayer::Infrared;
    if (key == QLatin1String("sat_vis") || key == QLatin1String("sat_vis_bottom"))
        return RadarLayer::Visible;
    return std::nullopt;
}

// A key holds what the picture depends on in the request. The background has no time in its key,
// so it stays valid from slot to slot. A frame is keyed by its slot's start and not its number:
// frame 0 asked for at 12:05 and frame 1 at 12:15 both mean 12:00 and share one entry.
QString cacheKey(const RadarRequest &request, const QDateTime &nowUtc)
{
    const RadarArea &area = request.area;
    QString key = QStringLiteral("%1,%2,%3,%4x%5,b%6").arg(area.latitudeDeg, 0, 'g', 10).arg(area.longitudeDeg, 0, 'g', 10)
                          .arg(area.radiusKm, 0, 'g', 10).arg(area.sizePx.width()).arg(area.sizePx.height())
                          .arg(int(request.borders));
    if (request.frame) {
        key += QStringLiteral(",l%1,t%2,%3@%4,%5").arg(int(request.layer))
                       .arg(radarFrameTime(nowUtc, *request.frame).toSecsSinceEpoch())
                       .arg(int(request.timeLabel)).arg(request.timeLabelAt.x()).arg(request.timeLabelAt.y());
    }
    return key;
}

// picture returns empty data when it has nothing to show, and that becomes a 503 here instead of
// an empty image.
Response pngAnswer(const QByteArray &png)
{
    if (png.isEmpty())
        return textResponse(503, "this server draws no pictures");
    Response response;
    response.contentType = "image/png";
    response.body = png;
    return response;
}

} // namespace

// Returns either a request whose numbers are all within range or the text for a 400 answer. The
// drawing relies on these bounds: a width of 0 would divide by zero in kmPerPx, and the sides set
// how much memory a scene takes.
std::variant<RadarRequest, QString> parseRadarQuery(const QByteArray &rawQuery)
{
    const QUrlQuery query(QString::fromUtf8(rawQuery));
    RadarRequest request;
    const auto lat = number(query, QStringLiteral("lat"), -90, 90);
    const auto lon = number(query, QStringLiteral("lon"), -180, 180);
    const auto radius = number(query, QStringLiteral("radius"), 0.1, radarMaxRadiusKm);
    const auto width = whole(query, QStringLiteral("width"), 1, radarMaxSidePx);
    const auto height = whole(query, QStringLiteral("height"), 1, radarMaxSidePx);
    const auto layer = layerFor(query.queryItemValue(QStringLiteral("key")));
    if (!lat || !lon)
        return QStringLiteral("lat must lie in -90..90 and lon in -180..180");
    if (!radius)
        return QStringLiteral("radius must lie in 0.1..1000 km");
    if (!width || !height)
        return QStringLiteral("width and height must be whole numbers of 1..2000 px");
    if (!layer)
        return QStringLiteral("key must be sat_ir4, sat_ir4_bottom, sat_vis or sat_vis_bottom");
    request.area = {*lat, *lon, *radius, QSize(*width, *height)};
    request.layer = *layer;
    // Without a frame item the field stays empty, which picture takes as a wish for the background
    // map. A frame that is present but unusable is an error and does not fall back to the
    // background.
    if (query.hasQueryItem(QStringLiteral("frame"))) {
        request.frame = whole(query, QStringLiteral("frame"), 0, radarFrameCount - 1);
        if (!request.frame)
            return QStringLiteral("frame must be 0..4");
    }
    request.borders = query.queryItemValue(QStringLiteral("borders")) == QLatin1String("1");
    request.timeLabel = query.queryItemValue(QStringLiteral("timelabel")) == QLatin1String("1");
    const auto labelX = whole(query, QStringLiteral("timelabel.x"), 0, radarMaxSidePx);
    const auto labelY = whole(query, QStringLiteral("timelabel.y"), 0, radarMaxSidePx);
    // whole gives nothing both for an absent item and for a bad one, so presence is tested apart:
    // absent coordinates get the defaults 5 and 15, bad ones are refused.
    if ((query.hasQueryItem(QStringLiteral("timelabel.x")) && !labelX)
        || (query.hasQueryItem(QStringLiteral("timelabel.y")) && !labelY))
        return QStringLiteral("timelabel.x and timelabel.y must be whole numbers of 0..2000");
    request.timeLabelAt = QPoint(labelX.value_or(5), labelY.value_or(15));
    return request;
}

Site radarSite(double latitudeDeg, double longitudeDeg, const QList<SeasonPlace> &season)
{
    for (const SeasonPlace &place : season) {
        if (std::abs(place.latitudeDeg - latitudeDeg) < samePointDeg && std::abs(place.longitudeDeg - longitudeDeg) < samePointDeg)
            return {placeSeed(place.yrnourl), place.latitudeDeg, place.longitudeDeg, place.offsetMinutes};
    }
    const QString point = QStringLiteral("%1,%2").arg(latitudeDeg, 0, 'f', 4).arg(longitudeDeg, 0, 'f', 4);
    return {placeSeed(point), latitudeDeg, longitudeDeg, 0};
}

// Converted first, so that the fixed suffix is true whatever time zone the moment is held in.
QString radarTimeLabel(const QDateTime &momentUtc)
{
    return momentUtc.toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm")) + QStringLiteral(" UTC");
}

// A single thread, so queued drawings do not run side by side.
RadarService::RadarService()
{
    m_drawer.setMaxThreadCount(1);
}

// A running drawing uses this object, so the destructor waits for it to end; one that has not
// started is dropped by clear.
RadarService::~RadarService()
{
    m_drawer.clear();
    m_drawer.waitForDone();
}

Response RadarService::answer(const QByteArray &rawQuery, const QDateTime &nowUtc, const QList<SeasonPlace> &season)
{
    const auto parsed = parseRadarQuery(rawQuery);
    if (const QString *error = std::get_if<QString>(&parsed))
        return textResponse(400, error->toUtf8());
    const RadarRequest &request = std::get<RadarRequest>(parsed);
    const QString key = cacheKey(request, nowUtc);
    QByteArray png = m_cache.value(key);
    if (png.isEmpty()) {
        png = picture(request, nowUtc, season);
        keep(key, png);
    }
    return pngAnswer(png);
}

void RadarService::answer(const QByteArray &rawQuery, const QDateTime &nowUtc, const QList<SeasonPlace> &season,
                          const ReplyFunction &reply)
{
    const auto parsed = parseRadarQuery(rawQuery);
    if (const QString *error = std::get_if<QString>(&parsed)) {
        reply(textResponse(400, error->toUtf8()));
        return;
    }
    const RadarRequest &request = std::get<RadarRequest>(parsed);
    const QString key = cacheKey(request, nowUtc);
    // A cached picture is answered at once, ahead of the requests still in the queue.
    if (const QByteArray png = m_cache.value(key); !png.isEmpty()) {
        reply(pngAnswer(png));
        return;
    }
    m_waiting.append({request, key, nowUtc, season, reply});
    drawNext();
}

void RadarService::drawNext()
{
    // Requests that need no drawing are answered in this loop. It ends when the queue is empty or
    // a drawing has started, and the finished drawing calls drawNext again for the rest.
    while (!m_drawing && !m_waiting.isEmpty()) {
        Drawing next = m_waiting.takeFirst();
        if (!next.reply.clientWaiting()) {
            ++m_skipped;
            next.reply(textResponse(503, "not drawn: the client has gone")); // logged, not sent
            continue;
        }
        // The second look pays off when several clients asked for the same picture before it was
        // ready: the first has it drawn, the others get it from here.
        if (const QByteArray png = m_cache.value(next.key); !png.isEmpty()) { // drawn for an earlier client
            next.reply(pngAnswer(png));
            continue;
        }
        m_drawing = true;
        // Only picture runs on the worker thread. The lambda holds its own copy of the request,
        // since next ends with this pass of the loop.
        m_drawer.start([this, next] {
            const QByteArray png = picture(next.request, next.nowUtc, next.season);
            // Queued to the thread of m_context, where the members may be changed. m_drawing must
            // be cleared before drawNext, or its loop would not run, and keep comes first so that
            // a waiting request for the same key finds the picture.
            QMetaObject::invokeMethod(&m_context, [this, next, png] {
                m_drawing = false;
                keep(next.key, png);
                next.reply(pngAnswer(png));
                drawNext();
            }, Qt::QueuedConnection);
        });
    }
}

// Keeps a drawn picture, the oldest dropped past the cache's total size.
void RadarService::keep(const QString &key, const QByteArray &png)
{
    // An empty picture is neither counted nor cached, so the next request tries again.
    if (png.isEmpty())
        return;
    ++m_drawings;
    // Entries leave in the order they were stored; a cache hit does not renew them. With 60 MiB
    // held and 5 MiB to add, the oldest go until at most 59 MiB remain. The test for an empty
    // order ends the loop even for a picture larger than the whole limit.
    while (!m_order.isEmpty() && m_cachedBytes + png.size() > maxCachedBytes)
        m_cachedBytes -= m_cache.take(m_order.takeFirst()).size();
    m_cache.insert(key, png);
    m_order.append(key);
    m_cachedBytes += png.size();
}

#ifdef BRISQUEL_DATASERVER_ART
// The moment is rounded to its slot before anything is drawn, so every request within a slot gets
// the picture its cache key stands for. Borders appear only on the background, the time label only
// on frames.
QByteArray RadarService::picture(const RadarRequest &request, const QDateTime &nowUtc, const QList<SeasonPlace> &season)
{
    if (!request.frame)
        return radarBackgroundPng(request.area, art::Geography::system(), request.borders);
    const QDateTime moment = radarFrameTime(nowUtc, *request.frame);
    const Site site = radarSite(request.area.latitudeDeg, request.area.longitudeDeg, season);
    std::optional<TimeLabel> label;
    if (request.timeLabel)
        label = TimeLabel{radarTimeLabel(moment), request.timeLabelAt};
    return radarFramePng(radarScene(site, request.area, moment), request.layer, label);
}
#else
// Built without the drawing code, a valid request ends in pngAnswer's 503, while a bad query still
// gets its 400.
QByteArray RadarService::picture(const RadarRequest &, const QDateTime &, const QList<SeasonPlace> &)
{
    return QByteArray();
}
#endif

} // namespace dataserver
