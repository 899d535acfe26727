// The session forecasts' rain risk across app starts on one store: a new download is compared
// with the one it replaces, a forecast served from the store keeps comparing with the download
// before it, and the forecast of another circuit is no previous forecast.
#include "E2eRun.h"

#include <QJsonArray>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

namespace {

// The Americas weekend (practice 10 April, race 12 April 2015, Austin at UTC-5): practice in the
// hour-by-hour forecast, qualifying and race in the day forecast.
const QString kFirst = QStringLiteral("2015-04-09T10:00:00Z");
const QString kSecond = QStringLiteral("2015-04-09T11:00:00Z");   // the cache is stale: a new download
const QString kFresh = QStringLiteral("2015-04-09T11:10:00Z");    // the cache is fresh: no download
const QString kOffline = QStringLiteral("2015-04-09T12:00:00Z");  // stale, and the download fails
const QString kArgentina = QStringLiteral("2015-04-14T10:00:00Z"); // the next weekend is another circuit

struct SessionRisk {
    QJsonValue risk;
    QJsonValue previous;
    QString trend;
};

/// The three session forecasts of the home panel, left to right.
QList<SessionRisk> sessionRisks(const QJsonObject &dump)
{
    QList<QJsonObject> cells;
    for (const QJsonValue &v : dump.value(QStringLiteral("items")).toArray()) {
        if (v.toObject().value(QStringLiteral("name")).toString() == QLatin1String("sessionForecast"))
            cells.append(v.toObject());
    }
    std::sort(cells.begin(), cells.end(), [](const QJsonObject &a, const QJsonObject &b) {
        return a.value(QStringLiteral("x")).toDouble() < b.value(QStringLiteral("x")).toDouble();
    });
    QList<SessionRisk> risks;
    for (const QJsonObject &cell : cells) {
        risks.append({cell.value(QStringLiteral("rainRisk")), cell.value(QStringLiteral("previousRainRisk")),
                      cell.value(QStringLiteral("rainTrend")).toString()});
    }
    return risks;
}

QString expectedTrend(const QJsonValue &risk, const QJsonValue &previous)
{
    if (risk.isNull() || previous.isNull() || risk.toInt() == previous.toInt())
        return QStringLiteral("none");
    return risk.toInt() > previous.toInt() ? QStringLiteral("up") : QStringLiteral("down");
}

/// Starts the app once on `store` against a stand-in with `serverArgs` and returns its dump.
QJsonObject homeDump(const QString &store, const QString &now, const QStringList &serverArgs = {})
{
    DataServer server(pinnedServerArgs(now) + serverArgs);
    if (!server.isRunning())
        return {};
    const AppRun run = runApp({QStringLiteral("wait finishedLoading 30000"), QStringLiteral("wait idle 30000"),
                               QStringLiteral("dump DUMP"), QStringLiteral("quit")},
                              pinnedAppArgs(server, store, now, QStringLiteral("480x800")));
    if (run.exitCode != 0)
        qWarning().noquote() << run.errorOutput;
    return run.dump;
}

int arrows(const QJsonObject &dump, const QString &trend)
{
    int n = 0;
    for (const QJsonValue &v : dump.value(QStringLiteral("items")).toArray())
        n += v.toObject().value(QStringLiteral("name")).toString() == QStringLiteral("rainTrend_") + trend;
    return n;
}

} // namespace

class RainRiskTest : public QObject {
    Q_OBJECT
private slots:
    void riskFollowsAChangedForecast();
};

void RainRiskTest::riskFollowsAChangedForecast()
{
    QTemporaryDir store;

    const QList<SessionRisk> first = sessionRisks(homeDump(store.path(), kFirst));
    QCOMPARE(first.size(), 3);
    for (const SessionRisk &s : first) {
        QVERIFY(s.risk.isDouble());
        QVERIFY(s.previous.isNull());
        QCOMPARE(s.trend, QStringLiteral("none"));
    }

    // Another revision of the stand-in's weather: the same places, other rain.
    const QJsonObject secondDump = homeDump(store.path(), kSecond, {QStringLiteral("--forecast-revision"), QStringLiteral("5")});
    const QList<SessionRisk> second = sessionRisks(secondDump);
    QCOMPARE(second.size(), 3);
    int moved = 0;
    QHash<QString, int> trends;
    for (int i = 0; i < 3; ++i) {
        QVERIFY(second[i].risk.isDouble());
        QCOMPARE(second[i].previous, first[i].risk);
        QCOMPARE(second[i].trend, expectedTrend(second[i].risk, second[i].previous));
        moved += second[i].trend != QLatin1String("none");
        ++trends[second[i].trend];
    }
    QVERIFY2(moved > 0, "the changed forecast moves at least one session's risk");
    QCOMPARE(arrows(secondDump, QStringLiteral("up")), trends.value(QStringLiteral("up")));
    QCOMPARE(arrows(secondDump, QStringLiteral("down")), trends.value(QStringLiteral("down")));

    // Served from the store, fresh or because the download failed: still against the download
    // before the stored one.
    for (const auto &[now, args] : {std::pair{kFresh, QStringList{}},
                                    std::pair{kOffline, QStringList{QStringLiteral("--fault"),
                                                                    QStringLiteral("/forecastCache/=status:503")}}}) {
        const QList<SessionRisk> cached = sessionRisks(homeDump(store.path(), now, args));
        QCOMPARE(cached.size(), 3);
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(cached[i].risk, second[i].risk);
            QCOMPARE(cached[i].previous, second[i].previous);
            QCOMPARE(cached[i].trend, second[i].trend);
        }
    }

    // The next weekend's circuit: its first download has nothing to compare with.
    const QJsonObject other = homeDump(store.path(), kArgentina, {QStringLiteral("--forecast-revision"), QStringLiteral("5")});
    const QList<SessionRisk> argentina = sessionRisks(other);
    QCOMPARE(argentina.size(), 3);
    for (const SessionRisk &s : argentina) {
        QVERIFY(s.previous.isNull());
        QCOMPARE(s.trend, QStringLiteral("none"));
    }
    QCOMPARE(other["store"]["previousDayforecastCache"]["value"].toString(), QString());
}

QTEST_GUILESS_MAIN(RainRiskTest)
#include "test_rain_risk.moc"
