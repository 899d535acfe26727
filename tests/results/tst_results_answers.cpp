// The results panels against answers the service should never send, from a small local
// responder: a body that is no array of objects gives each panel its unavailable form, and an
// answer longer than the client keeps is cut to the first rows, which the panels show as usual.
#include "FieldText.h"
#include "HttpResponder.h"
#include "SceneFixture.h"

#include "history/ui/weatherHistory_m.h"
#include "results/RaceHistory_m.h"
#include "results/ResultsClient.h"
#include "results/ResultsWidgets.h"
#include "results/Standings_m.h"
#include "results/TrackInfoPanel_m.h"
#include "schedule/RaceData.h"
#include "schedule/ui/PanelText.h"

#include <QGraphicsTextItem>

using namespace brisquel;
using brisquel::test::HttpResponder;
using brisquel::testing::SceneFixture;
using brisquel::testing::fieldText;

namespace {

/// A grand prix raced a fortnight before the fixture's clock: both seasons are asked for.
RaceWeekend jerez()
{
    return RaceData::parse(QStringLiteral(
                                   "<motogp><raceinfo><grandprix shortname='Jerez' circuit='Circuito de Jerez'>"
                                   "<gpDate start='2015-03-20' end='2015-03-22 23:59' offset='GMT+0100' offsetminutes='60'/>"
                                   "<session1 start='2015-03-20'/><session2 start='2015-03-21'/><session3 start='2015-03-22'/>"
                                   "<schedule fp1='09:55' fp2='14:05' fp3='09:55' fp4='13:30' q1='14:10' q2='14:35' "
                                   "wup='09:40' rac='14:00'/><gpinfo gpno='4'/></grandprix></raceinfo></motogp>"))
            .weekend(0);
}

/// `count` rows that carry every column any of the panels reads, numbered in their rider's name.
QByteArray manyRows(int count)
{
    QByteArray body = "[";
    for (int i = 0; i < count; ++i) {
        const QByteArray n = QByteArray::number(i);
        body += (i ? ",{" : "{") + QByteArray("\"season\":\"") + QByteArray::number(1000 + i)
            + "\",\"circuit\":\"Jerez\",\"session\":\"RAC\",\"pos\":\"" + n + "\",\"rider\":\"Rider " + n
            + "\",\"driver\":\"Rider " + n + "\",\"points\":\"" + n + "\",\"timegap\":\"+" + n + "\",\"timeGap\":\"+" + n
            + "\",\"dnf\":\"false\",\"conditions\":\"Dry\",\"humidity\":\"40\",\"airTemp\":\"21\",\"groundTemp\":\"33\""
              ",\"time\":\"1:39.0\",\"lap\":\"7\",\"date\":\"2014\"}";
    }
    return body + ']';
}

/// The item below `root` whose data(0) is `tag` (the tiled pictures carry one).
const QGraphicsItem *findItem(const QGraphicsItem *root, const char *tag)
{
    for (const QGraphicsItem *child : root->childItems()) {
        if (child->data(0).toString() == QLatin1String(tag))
            return child;
        if (const QGraphicsItem *found = findItem(child, tag))
            return found;
    }
    return nullptr;
}

} // namespace

class ResultsAnswersTest : public QObject {
    Q_OBJECT

    std::unique_ptr<SceneFixture> m_fixture;
    std::unique_ptr<HttpResponder> m_server;

    /// Every dataset and the standings document answer `body`.
    void serve(const QByteArray &body)
    {
        m_fixture = std::make_unique<SceneFixture>();
        m_server = std::make_unique<HttpResponder>();
        m_server->answer("/scrapers/scraper.php", {200, body});
        m_server->answer("/standings/MotoGP.json", {200, body});
        m_fixture->root.setDataServerBase(m_server->url("/"));
    }

    /// Places the panel and waits for its ready signal.
    template <typename Panel, typename Signal>
    std::unique_ptr<Panel> place(std::unique_ptr<Panel> panel, Signal ready)
    {
        QSignalSpy spy(panel.get(), ready);
        m_fixture->scene()->addItem(panel.get());
        if (!spy.wait(20000))
            qWarning("the panel did not report ready");
        return panel;
    }

    /// Opened from the track info on a season: the classification at once.
    std::unique_ptr<RaceHistory_m> raceHistory()
    {
        return place(std::make_unique<RaceHistory_m>(m_fixture->root, m_fixture->dialogs, 480, QStringLiteral("Jerez"),
                                                     QStringLiteral("RAC"), QStringLiteral("2013")),
                     &RaceHistory_m::HistoryReady);
    }
    std::unique_ptr<TrackInfoPanel_m> trackInfo()
    {
        return place(std::make_unique<TrackInfoPanel_m>(m_fixture->root, 480, jerez()), &TrackInfoPanel_m::trackInfoReady);
    }
    std::unique_ptr<Standings_m> standings()
    {
        return place(std::make_unique<Standings_m>(m_fixture->root, m_fixture->dialogs, 480,
                                                   m_server->url("/standings/MotoGP.json").toString(), QString(), QString()),
                     &Standings_m::tableShown);
    }
    std::unique_ptr<weatherHistory_m> weatherHistory()
    {
        return place(std::make_unique<weatherHistory_m>(m_fixture->root, m_fixture->dialogs, 480, QStringLiteral("Jerez")),
                     &weatherHistory_m::HistoryReady);
    }

private slots:
    void cleanup()
    {
        // Lists left open are closed, those whose OK waits for a choice with their first entry.
        while (m_fixture && (m_fixture->dialogs.pressButton(0)
                             || (m_fixture->dialogs.pick(0) && m_fixture->dialogs.pressButton(0)))) {
        }
        m_server.reset();
        m_fixture.reset();
    }

    void noArrayOfObjects_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("an object") << QByteArray(R"({"error":"no rows","rows":[{"rider":"A B"}]})");
        QTest::newRow("numbers") << QByteArray("[1,2,3]");
        QTest::newRow("texts") << QByteArray(R"(["Jerez","Assen"])");
        QTest::newRow("arrays of rows") << QByteArray(R"([[{"rider":"A B","pos":"1"}]])");
        QTest::newRow("null") << QByteArray("null");
        QTest::newRow("nested past the reader's depth") << QByteArray(3000, '[') + QByteArray(3000, ']');
        QTest::newRow("html") << QByteArray("<html><body>Service unavailable</body></html>");
    }

    // Each panel shows its unavailable form and opens no list.
    void noArrayOfObjects()
    {
        QFETCH(QByteArray, body);
        serve(body);

        const auto history = raceHistory();
        QVERIFY(history->showsNoHistory());
        QCOMPARE(history->rowCount(), 0);

        const auto info = trackInfo();
        QVERIFY(info->isBuilt());
        QVERIFY(info->touchSurfaces().isEmpty());
        QCOMPARE(fieldText(info.get(), "GPNo_txt"), QStringLiteral("4"));

        const auto table = standings();
        QCOMPARE(table->rowCount(), 0);
        QVERIFY(findNamedItem(table.get(), "riderHeader"));

        const auto weather = weatherHistory();
        QVERIFY(weather->showsUnavailable());
        QVERIFY(weather->tracks().isEmpty());
        QVERIFY(!m_fixture->dialogs.hasOpenDialog());
    }

    // Half as much again as the client keeps: each panel works on the first rows.
    void longAnswerIsCut()
    {
        serve(manyRows(kMaxResultRows * 3 / 2));
        QTest::ignoreMessage(QtInfoMsg, qPrintable(QStringLiteral("results: %1 rows past the first %2 cut")
                                                       .arg(kMaxResultRows / 2)
                                                       .arg(kMaxResultRows)));

        const auto history = raceHistory();
        QCOMPARE(history->rowCount(), kMaxResultRows);
        QCOMPARE(fieldText(history.get(), "rider_txt"), QStringLiteral("Rider 0"));

        const auto info = trackInfo();
        QCOMPARE(info->touchSurfaces(), (QStringList{"ts_conditions_mc", "ts_raceresults_mc", "ts_qualiresults_mc",
                                                     "ps_conditions_mc", "ps_raceresults_mc", "ps_qualiresults_mc"}));
        QCOMPARE(fieldText(info.get(), "res_3_txt"), QStringLiteral("RIDER 2"));

        // The rows kept fit one picture at full width, the points column included.
        const auto table = standings();
        QCOMPARE(table->rowCount(), kMaxResultRows);
        const QGraphicsItem *picture = findItem(table.get(), "standingsRows");
        QVERIFY(picture);
        QCOMPARE(picture->childrenBoundingRect().height(), qreal(kMaxResultRows * RowBand::kHeightPx));
        QVERIFY(picture->childrenBoundingRect().width() > 470);

        const auto weather = weatherHistory();
        QVERIFY(!weather->showsUnavailable());
        QCOMPARE(weather->seasons().size(), kMaxResultRows);
        QCOMPARE(weather->seasons().last(), QString::number(1000 + kMaxResultRows - 1));
        QCOMPARE(weather->tracks().size(), kMaxResultRows);

        // From the menu the circuits come as a list of at most the bound.
        RaceHistory_m menuOpening(m_fixture->root, m_fixture->dialogs, 480);
        m_fixture->scene()->addItem(&menuOpening);
        QVERIFY(QTest::qWaitFor([this] { return m_fixture->dialogs.hasOpenDialog(); }, 10000));
        QCOMPARE(m_fixture->dialogs.dialogs().last().items.size(), kMaxResultRows);
    }
};

QTEST_MAIN(ResultsAnswersTest)
#include "tst_results_answers.moc"
