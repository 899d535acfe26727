#pragma once

#include "ForecastProxy.h"
#include "HttpServer.h"
#include "MessageStream.h"
#include "NewsFeed.h"
#include "NotifyServices.h"
#include "Pictures.h"
#include "RadarService.h"
#include "RequestLog.h"
#include "ResultsService.h"
#include "Season.h"
#include "ServerClock.h"
#include "ServerOptions.h"

#include <QObject>

#include <memory>

namespace dataserver {

// The outside world of the app on 127.0.0.1: the season file, the forecast service
// and its caching proxy, the image folders, the team stream, the satellite image service, and
// whatever files the data folder holds.
class DataServer : public QObject
{
    Q_OBJECT
public:
    explicit DataServer(const ServerOptions &options, QObject *parent = nullptr);

    // Opens the log, reads the season file and listens; a message in error on failure.
    bool start(QString *error);
    QByteArray baseAddress() const; // "http://127.0.0.1:PORT/"
    int seasonShiftDays() const { return m_shiftDays; }
    NotifyServices &notifyServices() { return m_notify; }
    const RadarService &radar() const { return m_radar; }

private:
    void handle(const Request &request, const ReplyFunction &reply);
    Response answer(const Request &request, int *delayMs);
    Response route(const QByteArray &rawPath, const QByteArray &rawQuery);
    Response proxy(const QByteArray &rawQuery);
    Response forecast(const QString &relativePath) const;
    void loadSeason();
    bool loadResults(QString *error);

    ServerOptions m_options;
    ServerClock m_clock;
    RequestLog m_log;
    HttpServer *m_http;
    ProxyCache m_proxyCache;
    Pictures m_pictures;
    RadarService m_radar;
    NotifyServices m_notify;
    QByteArray m_seasonXml; // shifted, with "{base}" still in it; empty when DIR has none
    QList<SeasonPlace> m_seasonPlaces;
    ResultsService m_results;
    int m_currentSeason = 0; // the season file's season as served
    int m_shiftDays = 0;
    std::unique_ptr<MessageStream> m_stream; // made once the server's address is known
    std::unique_ptr<NewsFeed> m_news;        // likewise
};

} // namespace dataserver
