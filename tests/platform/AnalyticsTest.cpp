/*
 * Checks that page views and events are kept in the order of the calls, and that they are also
 * posted as JSON when a collector address is given. Each test builds its own Analytics: one with
 * an empty address, one with a local responder and one with a port where nobody listens. hits() is
 * filled in the first and last case alike, so the list doesn't depend on a successful post.
 */
#include "platform/Analytics.h"

#include "HttpResponder.h"
#include "platform/Log.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QScopeGuard>
#include <QTcpServer>
#include <QTest>

using namespace brisquel;
using brisquel::test::HttpResponder;

class AnalyticsTest : public QObject {
    Q_OBJECT
private slots:
    void hitsAreRecordedInOrder();
    void hitsArePostedToCollector();
    void deadCollectorChangesNothing();
};

void AnalyticsTest::hitsAreRecordedInOrder()
{
    Analytics analytics(QStringLiteral("UA-1234-5"), QUrl());
    // Without a collector the hits go to the event log, which a verbose run shows.
    setVerboseLog(true);
    // A failing QCOMPARE returns from the function at once; the guard still turns the verbose log
    // off for the tests that follow.
    const auto quiet = qScopeGuard([] { setVerboseLog(false); });
    // An expected message that never appears fails the test, so these two lines also check that
    // both hits are logged.
    QTest::ignoreMessage(QtInfoMsg, QRegularExpression(QStringLiteral("^analytics .*\"pageview\"")));
    QTest::ignoreMessage(QtInfoMsg, QRegularExpression(QStringLiteral("^analytics .*\"Error\"")));
    analytics.pageview(QStringLiteral("Brisquel 1.82 PlayStore"));
    analytics.event(QStringLiteral("Brisquel"), QStringLiteral("Error"), QStringLiteral("forecasts not loaded"));
    QCOMPARE(analytics.account(), QStringLiteral("UA-1234-5"));
    QCOMPARE(analytics.hits().size(), 2);
    QCOMPARE(analytics.hits().at(0).type, QStringLiteral("pageview"));
    QCOMPARE(analytics.hits().at(0).page, QStringLiteral("Brisquel 1.82 PlayStore"));
    const Analytics::Hit &event = analytics.hits().at(1);
    QCOMPARE(event.type, QStringLiteral("event"));
    QCOMPARE(event.category, QStringLiteral("Brisquel"));
    QCOMPARE(event.action, QStringLiteral("Error"));
    QCOMPARE(event.label, QStringLiteral("forecasts not loaded"));
}

void AnalyticsTest::hitsArePostedToCollector()
{
    HttpResponder collector;
    collector.answer("/collect", {204, {}});
    Analytics analytics(QStringLiteral("UA-1234-5"), collector.url("/collect"));
    analytics.pageview(QStringLiteral("Settings"));
    analytics.event(QStringLiteral("Brisquel"), QStringLiteral("Button"), QStringLiteral("Share"));
    // The posts are sent from the event loop, so the test polls until both have arrived.
    QTRY_COMPARE(collector.requests().size(), 2);

    QList<QJsonObject> bodies;
    for (const auto &request : collector.requests()) {
        QCOMPARE(request.method, QByteArray("POST"));
        bodies << QJsonDocument::fromJson(request.body).object();
    }
    // The two posts may arrive in either order. Sorting by type, descending, puts "pageview"
    // before "event".
    std::sort(bodies.begin(), bodies.end(), [](const QJsonObject &a, const QJsonObject &b) {
        return a.value(QStringLiteral("type")).toString() > b.value(QStringLiteral("type")).toString();
    });
    // Whole objects are compared, so a surplus field fails just like a missing one.
    QCOMPARE(bodies.at(0), (QJsonObject{{"account", "UA-1234-5"}, {"type", "pageview"}, {"page", "Settings"}}));
    QCOMPARE(bodies.at(1), (QJsonObject{{"account", "UA-1234-5"}, {"type", "event"}, {"category", "Brisquel"},
                                        {"action", "Button"}, {"label", "Share"}}));
}

void AnalyticsTest::deadCollectorChangesNothing()
{
    quint16 port = 0;
    {
        // The system picks a free port, and leaving the block closes the server again. The address
        // is then valid but refuses connections.
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost);
        port = probe.serverPort();
    }
    Analytics analytics(QStringLiteral("UA-1"), QUrl(QStringLiteral("http://127.0.0.1:%1/collect").arg(port)));
    analytics.pageview(QStringLiteral("Upcoming"));
    QTest::qWait(200); // the refused connection comes and goes
    analytics.event(QStringLiteral("Brisquel"), QStringLiteral("Page"), QStringLiteral("Upcoming"));
    QTest::qWait(200);
    QCOMPARE(analytics.hits().size(), 2);
    QCOMPARE(analytics.hits().at(1).label, QStringLiteral("Upcoming"));
}

QTEST_GUILESS_MAIN(AnalyticsTest)
#include "AnalyticsTest.moc"
