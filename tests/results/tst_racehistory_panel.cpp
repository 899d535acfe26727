// The race history panel against the stand-in server's generated results: its openings, the
// choice lists and their order, class changes and the no-history form.
#include "FieldText.h"
#include "SceneFixture.h"

#include "platform/DownloadQueue.h"
#include "results/RaceHistory_m.h"
#include "schedule/ui/PanelText.h"

#include <QGraphicsTextItem>

using namespace brisquel;
using brisquel::testing::SceneFixture;
using brisquel::testing::fieldText;

class RaceHistoryPanelTest : public QObject {
    Q_OBJECT

    std::unique_ptr<SceneFixture> m_fixture;
    bool m_faulty = false;
    std::unique_ptr<RaceHistory_m> m_panel;
    std::unique_ptr<QSignalSpy> m_ready;
    qsizetype m_dialogsBefore = 0;

    /// One server serves the tests that want it whole; one with faults is made for its test.
    void open(const QString &track, const QString &session, const QString &season,
              const QList<dataserver::Fault> &faults = {})
    {
        if (!m_fixture || m_faulty || !faults.isEmpty()) {
            m_fixture = std::make_unique<SceneFixture>();
            QVERIFY(m_fixture->startServer(faults));
            m_faulty = !faults.isEmpty();
        }
        m_dialogsBefore = m_fixture->dialogs.dialogs().size();
        m_panel = std::make_unique<RaceHistory_m>(m_fixture->root, m_fixture->dialogs, 480, track, session, season);
        m_ready = std::make_unique<QSignalSpy>(m_panel.get(), &RaceHistory_m::HistoryReady);
        m_panel->setPos(4, 0);
        m_fixture->scene()->addItem(m_panel.get());
    }

    /// Waits for the next open list and returns it.
    DialogRecord nextList()
    {
        const bool shown = QTest::qWaitFor([this] { return m_fixture->dialogs.hasOpenDialog(); }, 10000);
        return shown ? m_fixture->dialogs.dialogs().last() : DialogRecord{};
    }

    /// Picks `entry` of the open list (nothing when empty) and closes it with its one button.
    void choose(const QString &entry)
    {
        const DialogRecord list = nextList();
        QVERIFY2(list.open, "no list open");
        if (!entry.isEmpty())
            QVERIFY(m_fixture->dialogs.pick(int(list.items.indexOf(entry))));
        QVERIFY(m_fixture->dialogs.pressButton(0));
    }

    void waitReady(int count)
    {
        QVERIFY(QTest::qWaitFor([&] { return m_ready->size() >= count; }, 10000));
    }

private slots:
    void cleanup()
    {
        m_ready.reset();
        m_panel.reset(); // before the scene it is in goes
        // Lists left open are closed, those whose OK waits for a choice with their first entry.
        while (m_fixture && (m_fixture->dialogs.pressButton(0)
                             || (m_fixture->dialogs.pick(0) && m_fixture->dialogs.pressButton(0)))) {
        }
    }

    // From the menu for Losail, raced a week before the clock's day: its newest season is this one.
    void menuOpeningAsksForTheSession()
    {
        open(QStringLiteral("Losail"), QStringLiteral("RAC"), QString());
        const DialogRecord list = nextList();
        QCOMPARE(list.title, QStringLiteral("Losail - 2015"));
        QCOMPARE(list.buttons, QStringList{"OK"});
        QVERIFY(!list.cancelable);
        QVERIFY(list.items.contains("RAC") && list.items.contains("Q2") && list.items.contains("FP1"));
        QCOMPARE(m_ready->size(), 0);
        choose(QStringLiteral("RAC"));
        waitReady(1);
        QCOMPARE(m_panel->rowCount(), 20);
        QCOMPARE(fieldText(m_panel.get(), "sessionLabel"), QStringLiteral("Session: RAC"));
        QCOMPARE(fieldText(m_panel.get(), "trackLabel"), QStringLiteral("Track: Losail - 2015"));
        QCOMPARE(fieldText(m_panel.get(), "pos_txt"), QStringLiteral("1"));
        QVERIFY(findNamedItem(m_panel.get(), "row_19"));
        QVERIFY(!m_panel->isLoading());
        QCOMPARE(m_fixture->dialogs.dialogs().size(), m_dialogsBefore + 1);
    }

    // Nothing marked yet: OK waits for a choice; later lists mark the one made.
    void sessionListOffersOkOnlyWithAChoice()
    {
        open(QStringLiteral("Losail"), QStringLiteral("RAC"), QString());
        const DialogRecord list = nextList();
        QCOMPARE(list.current, -1);
        QVERIFY(list.choiceRequired);
        QVERIFY(!m_fixture->dialogs.pressButton(0));
        QVERIFY(m_fixture->dialogs.hasOpenDialog());
        choose(QStringLiteral("Q2"));
        waitReady(1);
        QCOMPARE(fieldText(m_panel.get(), "sessionLabel"), QStringLiteral("Session: Q2"));
        m_fixture->tap(findNamedItem(m_panel.get(), "selectSession")->sceneBoundingRect().center());
        const DialogRecord again = nextList();
        QCOMPARE(again.current, int(again.items.indexOf("Q2")));
        QVERIFY(m_fixture->dialogs.pressButton(0)); // the marked one kept
        waitReady(2);
        QCOMPARE(fieldText(m_panel.get(), "sessionLabel"), QStringLiteral("Session: Q2"));
        QCOMPARE(m_fixture->dialogs.dialogs().size(), m_dialogsBefore + 2);
    }

    void openingOnASeason_data()
    {
        QTest::addColumn<QString>("session");
        QTest::addColumn<QString>("season");
        QTest::addColumn<int>("rows");
        QTest::newRow("race") << "RAC" << "2014" << 20;
        QTest::newRow("qualifying before 2013") << "Q results" << "2012" << 20; // QP
        QTest::newRow("qualifying from 2013") << "Q results" << "2014" << 12;   // Q2
    }

    // From the track info panel: the classification at once, without any list.
    void openingOnASeason()
    {
        QFETCH(QString, session);
        QFETCH(QString, season);
        QFETCH(int, rows);
        open(QStringLiteral("Le_Mans"), session, season);
        waitReady(1);
        QCOMPARE(m_panel->rowCount(), rows);
        QCOMPARE(fieldText(m_panel.get(), "sessionLabel"), "Session: " + session);
        QCOMPARE(m_fixture->dialogs.dialogs().size(), m_dialogsBefore);
    }

    // A class change keeps circuit, season and session; a session the class lacks gives the
    // no-history form and no list.
    void classChangeKeepsTheChoice()
    {
        open(QStringLiteral("Jerez"), QStringLiteral("RAC"), QStringLiteral("2013"));
        waitReady(1);
        const QString motogpWinner = fieldText(m_panel.get(), "rider_txt");
        m_fixture->tap(findNamedItem(m_panel.get(), "classButton")->sceneBoundingRect().center());
        const DialogRecord classes = nextList();
        QCOMPARE(classes.items, (QStringList{"MotoGP", "Moto2", "Moto3"}));
        QCOMPARE(classes.title, QStringLiteral("Jerez - 2013"));
        choose(QStringLiteral("Moto3"));
        waitReady(2);
        QCOMPARE(m_panel->classCode(), QStringLiteral("Moto3"));
        QCOMPARE(m_panel->rowCount(), 28);
        QVERIFY(fieldText(m_panel.get(), "rider_txt") != motogpWinner);
        QVERIFY(fieldText(m_panel.get(), "classButton_txt").contains("Moto3"));

        m_fixture->tap(findNamedItem(m_panel.get(), "selectSession")->sceneBoundingRect().center());
        QVERIFY(nextList().items.contains("FP4"));
        choose(QStringLiteral("FP4"));
        waitReady(3);
        QCOMPARE(m_panel->session(), QStringLiteral("FP4"));
    }

    // Opened on the qualifying set from the track info, a class change asks for that set again.
    void classChangeKeepsTheOpeningSessionSet()
    {
        open(QStringLiteral("Jerez"), QStringLiteral("Q results"), QStringLiteral("2013"));
        waitReady(1);
        m_fixture->tap(findNamedItem(m_panel.get(), "classButton")->sceneBoundingRect().center());
        choose(QStringLiteral("Moto2"));
        waitReady(2);
        QVERIFY(!m_panel->showsNoHistory());
        QVERIFY(m_panel->rowCount() > 0);
        QCOMPARE(fieldText(m_panel.get(), "sessionLabel"), QStringLiteral("Session: Q results"));
        QVERIFY(fieldText(m_panel.get(), "classButton_txt").contains("Moto2"));
    }

    // A circuit picked while the new class's session list is on its way: the list of the new
    // choice is acted on, the stale table never shows, and the labels are those of the table.
    void newCircuitWhileTheClassSessionsAreOnTheirWay()
    {
        open(QString(), QStringLiteral("RAC"), QString());
        choose(QStringLiteral("Jerez"));
        choose(QStringLiteral("2013"));
        choose(QStringLiteral("RAC"));
        waitReady(1);
        m_fixture->tap(findNamedItem(m_panel.get(), "classButton")->sceneBoundingRect().center());
        choose(QStringLiteral("Moto2"));
        m_fixture->tap(findNamedItem(m_panel.get(), "selectTrack")->sceneBoundingRect().center());
        choose(QStringLiteral("Le Mans"));
        choose(QStringLiteral("2014"));
        QVERIFY(QTest::qWaitFor([this] { return !m_panel->isLoading(); }, 10000));
        QCOMPARE(fieldText(m_panel.get(), "trackLabel"), QStringLiteral("Track: Le Mans - 2014"));
        QCOMPARE(fieldText(m_panel.get(), "sessionLabel"), QStringLiteral("Session: RAC"));
        QVERIFY(fieldText(m_panel.get(), "classButton_txt").contains("Moto2"));
        QVERIFY(m_panel->rowCount() > 0);
        QTest::qWait(300);
        QCOMPARE(fieldText(m_panel.get(), "trackLabel"), QStringLiteral("Track: Le Mans - 2014"));
    }

    // With a session chosen, a new circuit and season load that session at once.
    void newCircuitKeepsTheSession()
    {
        open(QStringLiteral("Jerez"), QStringLiteral("RAC"), QStringLiteral("2013"));
        waitReady(1);
        m_fixture->tap(findNamedItem(m_panel.get(), "selectTrack")->sceneBoundingRect().center());
        const DialogRecord circuits = nextList();
        QCOMPARE(circuits.title, QStringLiteral("Choose Circuit"));
        QCOMPARE(circuits.items.size(), 18);
        choose(QStringLiteral("Phillip Island"));
        const DialogRecord seasons = nextList();
        QCOMPARE(seasons.title, QStringLiteral("Phillip Island"));
        QCOMPARE(seasons.items.first(), QStringLiteral("2014")); // 2015 is raced in October
        QCOMPARE(seasons.items.last(), QStringLiteral("2005"));
        choose(QStringLiteral("2010"));
        waitReady(2);
        QCOMPARE(fieldText(m_panel.get(), "trackLabel"), QStringLiteral("Track: Phillip Island - 2010"));
        QCOMPARE(m_panel->rowCount(), 20);
    }

    void failedClassificationIsTheEmptyForm()
    {
        QString error;
        open(QStringLiteral("Losail"), QStringLiteral("RAC"), QStringLiteral("2014"),
             {*dataserver::parseFault(QStringLiteral("/scrapers/=status:500"), &error)});
        waitReady(1);
        QVERIFY(m_panel->showsNoHistory());
        m_panel->leave();
        m_panel->leave();
    }

    void failedOrEmptyListShowsTheEmptyFormOnce_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::newRow("failed") << "/scrapers/=status:404";
        QTest::newRow("empty") << "/scrapers/=empty";
    }

    // From the menu: the season list never comes, and no empty list opens in its stead.
    void failedOrEmptyListShowsTheEmptyFormOnce()
    {
        QFETCH(QString, fault);
        QString error;
        open(QStringLiteral("Losail"), QStringLiteral("RAC"), QString(), {*dataserver::parseFault(fault, &error)});
        waitReady(1);
        QVERIFY(m_panel->showsNoHistory());
        QVERIFY(!m_panel->isLoading());
        QTest::qWait(300);
        QCOMPARE(m_fixture->dialogs.dialogs().size(), m_dialogsBefore);
        QCOMPARE(m_ready->size(), 1);
    }
};

QTEST_MAIN(RaceHistoryPanelTest)
#include "tst_racehistory_panel.moc"
