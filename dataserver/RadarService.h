#pragma once

#include "HttpMessage.h"
#include "HttpServer.h"
#include "RadarScene.h"
#include "Season.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPoint>
#include <QString>
#include <QThreadPool>

#include <optional>
#include <variant>

// The satellite image service "cgi-bin/WUBLAST": the map of the area around a point, and the
// five frames of the loop over it, frame 0 the newest.
namespace dataserver {

constexpr int radarMaxSidePx = 2000;
constexpr double radarMaxRadiusKm = 1000;
constexpr int radarFrameCount = 5;

struct RadarRequest {
    RadarArea area;
    RadarLayer layer = RadarLayer::Infrared;
    std::optional<int> frame; // none: the background map
    bool borders = false;
    bool timeLabel = false;
    QPoint timeLabelAt{5, 15};
};

// Reads the query (still percent-encoded): lat, lon, radius (km), width, height and key are
// required; frame (0 to 4), borders, timelabel, timelabel.x and timelabel.y are read when
// present, anything else is ignored. An error text for every value out of its range.
std::variant<RadarRequest, QString> parseRadarQuery(const QByteArray &rawQuery);

// The site whose weather the frames show: the season weekend at that point (the forecast
// generator's own place), or a place of its own for any other point.
Site radarSite(double latitudeDeg, double longitudeDeg, const QList<SeasonPlace> &season);

// "2015-04-12 13:40 UTC"
QString radarTimeLabel(const QDateTime &momentUtc);

class RadarService
{
public:
    RadarService();
    ~RadarService();
    RadarService(const RadarService &) = delete;
    RadarService &operator=(const RadarService &) = delete;

    // Answers a query: a PNG, or 400 with the reason.
    Response answer(const QByteArray &rawQuery, const QDateTime &nowUtc, const QList<SeasonPlace> &season);
    // The same through `reply`, for a server on an event loop: a refusal or a cached picture at
    // once; a picture to draw is drawn on a thread of its own, one at a time in the order asked,
    // so that no request holds the loop for the second a large one takes, and not at all when
    // its client has gone by its turn.
    void answer(const QByteArray &rawQuery, const QDateTime &nowUtc, const QList<SeasonPlace> &season,
                const ReplyFunction &reply);
    int drawings() const { return m_drawings; } // pictures drawn, not taken from the cache
    int skipped() const { return m_skipped; }   // not drawn: their clients had gone

private:
    struct Drawing {
        RadarRequest request;
        QString key;
        QDateTime nowUtc;
        QList<SeasonPlace> season;
        ReplyFunction reply;
    };
    void drawNext();
    void keep(const QString &key, const QByteArray &png);
    QByteArray picture(const RadarRequest &request, const QDateTime &nowUtc, const QList<SeasonPlace> &season);

    // Drawn pictures by their request and slot, the oldest dropped past a total size.
    QHash<QString, QByteArray> m_cache;
    QList<QString> m_order;
    qsizetype m_cachedBytes = 0;
    int m_drawings = 0;
    int m_skipped = 0;
    QList<Drawing> m_waiting;
    bool m_drawing = false;
    QObject m_context;   // receives each finished drawing on the server's thread
    QThreadPool m_drawer; // one thread; last, so that it ends first
};

} // namespace dataserver
