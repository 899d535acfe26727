// The track info panel against the stand-in server's generated results: which boxes a grand
// prix gets, the empty forms, and what its taps ask for.
#include "FieldText.h"
#include "SceneFixture.h"
#include "../SourceTree.h"

#include "platform/DownloadQueue.h"
#include "platform/PoCatalogue.h"
#include "results/TrackInfoPanel_m.h"
#include "schedule/RaceData.h"
#include "schedule/ui/PanelText.h"

#include <QGraphicsPixmapItem>
#include <QGraphicsTextItem>

using namespace brisquel;
using brisquel::testing::SceneFixture;
using brisquel::testing::fieldText;

// Builds the track info panel in a real scene against a local server and checks what it shows,
// what it requests and what its touch surfaces emit. A fixture holding server, scene and root is
// shared between tests and replaced only when a test needs faulty answers or has left such a
// server behind. Most tests pass a weekend of the served season to a helper that places the panel
// and waits until it is ready, then look up boxes and fields by object name. The declaration lets
// an event be read back out of a recorded signal.
Q_DECLARE_METATYPE(brisquel::ButtonHelperEvent)

namespace {

struct Opened {
    std::unique_ptr<TrackInfoPanel_m> panel;
    bool ready = false;
};

// Looks at direct children only, and skips items that are no QGraphicsObject, as these have no
// object name. The result keeps the order of childItems, on which the tests rely when they take
// index 0 for the current season.
QList<QGraphicsObject *> boxes(const QGraphicsItem *panel, const QString &name)
{
    QList<QGraphicsObject *> found;
    for (QGraphicsItem *child : panel->childItems()) {
        if (QGraphicsObject *object = child->toGraphicsObject(); object && object->objectName() == name)
            found.append(object);
    }
    return found;
}

} // namespace

class TrackInfoPanelTest : public QObject {
    Q_OBJECT

    std::unique_ptr<SceneFixture> m_fixture;
    // Read from the fixture's own server and parsed again with each new fixture, so the tests take
    // their weekends from the same season file that is served.
    RaceData m_season;

    // Tells whether the present server was started with faults; if so, the next call without
    // faults has to replace it.
    bool m_faulty = false;

    /// One server serves the tests that want it whole; one with faults is made for its test.
    void startWith(const QList<dataserver::Fault> &faults = {})
    {
        // The running server is kept only if it is whole and a whole one is wanted. A call with
        // faults makes a new one each time, even after another faulty one.
        if (m_fixture && !m_faulty && faults.isEmpty())
            return;
        m_faulty = !faults.isEmpty();
        m_fixture = std::make_unique<SceneFixture>();
        QVERIFY(m_fixture->startServer(faults));
        m_season = RaceData::parse(m_fixture->fetch(QStringLiteral("/MotoGP/raceData_2015.xml")));
        QVERIFY(m_season.isValid());
    }

    // The caller owns the panel although the scene holds it too: deleting a graphics item takes it
    // out of its scene, so the panel has to go before the fixture does.
    std::unique_ptr<TrackInfoPanel_m> open(const RaceWeekend &weekend)
    {
        auto panel = std::make_unique<TrackInfoPanel_m>(m_fixture->root, 480, weekend);
        // The spy is set up before the panel enters the scene, because entering it starts the
        // downloads.
        QSignalSpy ready(panel.get(), &TrackInfoPanel_m::trackInfoReady);
        panel->setPos(4, 0);
        m_fixture->scene()->addItem(panel.get());
        // A timeout only warns, since QVERIFY returns without a value and cannot be used in a
        // function that has to return one. The caller's own checks then fail on the unfinished
        // panel.
        if (!ready.wait(20000))
            qWarning("no trackInfoReady");
        return panel;
    }

private slots:
    void initTestCase() { BRISQUEL_REQUIRE_FIXTURE("dataserver/data/MotoGP/raceData_2015.xml"); }
    // Runs before each test and each data row, so a server left with faults by the previous row is
    // replaced by a whole one.
    void init() { startWith(); }

    // Losail is raced (the clock stands in April 2015): both seasons, every box.
    void racedGrandPrixHasBothSeasons()
    {
        // The fixture's list of requests grows across tests, so only the difference to this count
        // belongs to the panel opened here.
        const qsizetype requestsBefore = m_fixture->requestedPaths().filter("/scrapers/scraper.php").size();
        auto panel = open(m_season.weekend(0));
        QVERIFY(panel->isBuilt());
        QCOMPARE(panel->touchSurfaces(), (QStringList{"ts_conditions_mc", "ts_raceresults_mc", "ts_qualiresults_mc",
                                                      "ps_conditions_mc", "ps_raceresults_mc", "ps_qualiresults_mc"}));
        const auto titles = boxes(panel.get(), "ti_yearresults_title");
        QCOMPARE(titles.size(), 2);
        // The current season comes first, so index 0 means 2015 and index 1 means 2014 in the
        // title and record boxes.
        QCOMPARE(fieldText(titles[0], "prevSeason_txt"), QStringLiteral("2015 RESULTS:"));
        QCOMPARE(fieldText(titles[1], "prevSeason_txt"), QStringLiteral("2014 RESULTS:"));
        const auto records = boxes(panel.get(), "ti_yearresults_records");
        QCOMPARE(records.size(), 2);
        QCOMPARE(fieldText(records[0], "fastlap_txt"), QStringLiteral("Fastest lap(race)"));
        QCOMPARE(fieldText(records[1], "fastlap_txt"), QStringLiteral("Fastest lap"));
        QVERIFY(fieldText(records[0], "rec_1_lapseason_txt").startsWith(QStringLiteral("lap ")));
        // The season file's lap record of Losail and its holder's second name.
        QCOMPARE(fieldText(records[0], "rec_2_time_txt"), m_season.weekend(0).laprecord);
        QCOMPARE(fieldText(records[0], "rec_2_txt"), QStringLiteral("Stoner"));
        const auto top3 = boxes(panel.get(), "ti_yearresults_top3");
        // Two boxes for each of the two seasons, race and qualifying; the first is the race of the
        // current season.
        QCOMPARE(top3.size(), 4);
        QVERIFY(fieldText(top3[0], "res_1_time_txt").contains(QLatin1Char('\''))); // the winner's race time
        // Comparing the text with its own capitals checks the spelling without tying the test to a
        // rider's name.
        QCOMPARE(fieldText(top3[0], "res_1_txt"), fieldText(top3[0], "res_1_txt").toUpper());
        const auto conditions = boxes(panel.get(), "ti_yearresults_conditions");
        QVERIFY(fieldText(conditions[0], "humidity_txt").endsWith(QLatin1Char('%')));
        QVERIFY(fieldText(conditions[0], "airtemp_txt").front().isDigit());
        // The boxes stand one below the other; the drawing closes the panel.
        qreal bottom = 0;
        // Walks the boxes in child order and carries the lower edge along: each must start at or
        // below the end of the one before. The last edge is used again for the drawing.
        for (QGraphicsItem *child : panel->childItems()) {
            if (child->toGraphicsObject() && child->toGraphicsObject()->objectName().startsWith("ti_")) {
                QVERIFY(child->y() >= bottom);
                bottom = child->y() + child->boundingRect().height();
            }
        }
        const auto items = panel->childItems();
        // The drawing is found by its data entry, since the lookup by object name works for
        // graphics objects only.
        const auto image = std::find_if(items.begin(), items.end(),
                                        [](QGraphicsItem *i) { return i->data(0).toString() == "trackImage"; });
        QVERIFY(image != items.end());
        QCOMPARE((*image)->boundingRect().width(), 470.0);
        QVERIFY((*image)->y() >= bottom);
        QCOMPARE(m_fixture->requestedPaths().filter("/scrapers/scraper.php").size() - requestsBefore, 12);
    }

    // The condition and lap words of both seasons through the catalogue, as the weather history
    // says them: German in German.
    void conditionsAndLapsAreTranslated()
    {
        PoCatalogue *catalogue = m_fixture->root.translator();
        catalogue->setLocaleDirectory(qEnvironmentVariable("BRISQUEL_SOURCE_DIR") + QStringLiteral("/locale"));
        catalogue->load(QStringLiteral("de"));
        // Loading finishes later, through the event loop, so the code is polled; a panel opened
        // too early could still get English words.
        QTRY_COMPARE(catalogue->loadedCode(), QStringLiteral("de"));
        auto panel = open(m_season.weekend(0));
        const auto conditions = boxes(panel.get(), "ti_yearresults_conditions");
        QCOMPARE(conditions.size(), 2);
        // The weather is whatever the served history says, so any of the three German words will
        // do; an English word fails.
        for (QGraphicsObject *box : conditions)
            QVERIFY2(QStringList({"Trocken", "Nass", "Gemischt"}).contains(fieldText(box, "condition_txt")),
                     qPrintable(fieldText(box, "condition_txt")));
        const auto records = boxes(panel.get(), "ti_yearresults_records");
        QCOMPARE(records.size(), 2);
        for (QGraphicsObject *box : records) {
            const QString lap = fieldText(box, "rec_1_lapseason_txt");
            // The field holds either a lap number with its word or a bare season such as 2014,
            // which needs no translation; the limit of 200 tells them apart.
            QVERIFY2(lap.startsWith(QStringLiteral("Runde ")) || lap.toInt() > 200, qPrintable(lap));
        }
        // The catalogue belongs to the shared fixture, so English has to be restored for the tests
        // that follow, which compare English texts.
        catalogue->load(QStringLiteral("en"));
        QTRY_COMPARE(catalogue->loadedCode(), QStringLiteral("en"));
    }

    // The Americas are not raced yet: only the previous season.
    void grandPrixAheadShowsThePreviousSeason()
    {
        auto panel = open(m_season.weekend(1));
        QCOMPARE(panel->touchSurfaces(), (QStringList{"ps_conditions_mc", "ps_raceresults_mc", "ps_qualiresults_mc"}));
        QCOMPARE(boxes(panel.get(), "ti_yearresults_title").size(), 1);
        QCOMPARE(boxes(panel.get(), "ti_yearresults_records").size(), 1);
    }

    void newCircuitShowsFactsOnly()
    {
        RaceWeekend weekend = m_season.weekend(2);
        // Only the copy's short name changes, to one without results on the server. The circuit's
        // full name stays, so the heading can still be checked.
        weekend.shortname = QStringLiteral("Nowhere Ring");
        auto panel = open(weekend);
        QVERIFY(panel->isBuilt());
        QVERIFY(panel->touchSurfaces().isEmpty());
        QVERIFY(boxes(panel.get(), "ti_yearresults_title").isEmpty());
        QVERIFY(boxes(panel.get(), "ti_yearresults_records").isEmpty());
        QCOMPARE(panel->circuitKey(), QStringLiteral("Nowhere_Ring"));
        QCOMPARE(fieldText(panel.get(), "trackName_txt"), weekend.circuit.toUpper());
    }

    // Each mode spoils the answer in another way, but the panel must look the same after all of
    // them.
    void brokenAnswersAreEmpty_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::newRow("garbage") << "garbage";
        QTest::newRow("empty") << "empty";
        QTest::newRow("server error") << "status:500";
        QTest::newRow("cut in half") << "truncate";
    }

    void brokenAnswersAreEmpty()
    {
        QFETCH(QString, mode);
        QString error;
        // The fault covers the addresses under /scrapers/ alone, so the season file still arrives
        // and startWith can parse it.
        const auto fault = dataserver::parseFault("/scrapers/=" + mode, &error);
        QVERIFY2(fault, qPrintable(error));
        startWith({*fault});
        auto panel = open(m_season.weekend(0));
        QVERIFY(panel->isBuilt());
        QVERIFY(panel->touchSurfaces().isEmpty());
        QVERIFY(boxes(panel.get(), "ti_yearresults_records").isEmpty());
        // Facts from the season file do not depend on the results, so the grand prix number still
        // shows.
        QCOMPARE(fieldText(panel.get(), "GPNo_txt"), QStringLiteral("1"));
    }

    void tapsAskForHistory()
    {
        auto panel = open(m_season.weekend(0));
        QSignalSpy requests(panel.get(), &TrackInfoPanel_m::historyRequest);
        // Taps are given in scene coordinates, and the item is looked up anew for each name; the
        // name must exist, as the result is used unchecked.
        const auto centre = [&](const QString &name) { return findNamedItem(panel.get(), name)->sceneBoundingRect().center(); };

        m_fixture->tap(centre("ts_raceresults_mc"));
        m_fixture->tap(centre("ps_qualiresults_mc"));
        m_fixture->tap(centre("ps_conditions_mc"));
        QCOMPARE(requests.size(), 3);
        const auto event = [&](int i) { return requests.at(i).at(0).value<ButtonHelperEvent>(); };
        QCOMPARE(event(0).type, ButtonHelperEvent::HISTORY_REQUEST);
        // The season follows the surface: ts_ asks for 2015 and ps_ for 2014. Qualifying is asked
        // for as "Q results", not by a session code, and the weather request names the track
        // without a season.
        QCOMPARE(event(0).values, (QVariantMap{{"track", "Losail"}, {"session", "RAC"}, {"season", 2015}}));
        QCOMPARE(event(1).values, (QVariantMap{{"track", "Losail"}, {"session", "Q results"}, {"season", 2014}}));
        QCOMPARE(event(2).type, ButtonHelperEvent::WEATHERHISTORY_REQUEST);
        QCOMPARE(event(2).values, (QVariantMap{{"track", "Losail"}}));

        // A finger that moves 6 px does nothing, and the shading goes.
        QGraphicsObject *surface = findNamedItem(panel.get(), "ts_qualiresults_mc");
        const QPointF at = surface->sceneBoundingRect().center();
        m_fixture->press(at);
        // Rendered while the finger is down, to have the shaded picture for comparison after the
        // release.
        const QImage pressed = m_fixture->render(800);
        m_fixture->release(at + QPointF(0, 6));
        QCOMPARE(requests.size(), 3);
        QVERIFY(pressed != m_fixture->render(800));

        // The selection bar does not ask for history; its tap reaches the root's navigation
        // instead.
        m_fixture->tap(centre("selectionBar_ts"));
        QCOMPARE(m_fixture->root.navigationCalls().last(), QStringLiteral("buttonClick 4"));
    }

    void leavingIsSafeAtAnyTime()
    {
        // The panel has not been in a scene, so leave must cope with downloads that were not
        // started.
        TrackInfoPanel_m(m_fixture->root, 480, m_season.weekend(0)).leave(); // never placed
        // Does not use open(), which would wait until the panel is ready; here it has to be left
        // while its queue is still running.
        auto panel = std::make_unique<TrackInfoPanel_m>(m_fixture->root, 480, m_season.weekend(0));
        m_fixture->scene()->addItem(panel.get());
        QVERIFY(panel->queue()->isRunning());
        panel->leave();
        // A second call must do no harm, since the queue has already been stopped.
        panel->leave();
        QVERIFY(!panel->queue()->isRunning());
        // Gives answers still on their way time to arrive; none of them may build the panel after
        // it was left.
        QTest::qWait(200);
        QVERIFY(!panel->isBuilt());
    }
};

QTEST_MAIN(TrackInfoPanelTest)
#include "tst_trackinfo_panel.moc"
