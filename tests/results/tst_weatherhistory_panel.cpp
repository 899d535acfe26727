// The weather history panel against the stand-in's weather rows: the session kinds and their
// lists, the choices, the charts and the unavailable form.
#include "SceneFixture.h"

#include "history/ui/WeatherHistoryRules.h"
#include "history/ui/weatherHistory_m.h"
#include "platform/DownloadQueue.h"
#include "schedule/ui/PanelText.h"

#include <QGraphicsTextItem>

using namespace brisquel;
using brisquel::testing::SceneFixture;

namespace {

/// A column's values as the charts take them, unconverted.
QList<double> chartValues(const QList<ResultRow> &rows, const QString &column)
{
    QList<double> values;
    for (const SeasonValue &v : seasonValues(rows, column, [](double value) { return value; }))
        values << v.value;
    return values;
}

} // namespace

// A test calls open(), which builds server, scene and panel, then reads the panel with texts() and
// works it with chooseFrom(). Members are destroyed in reverse order, so the spy goes first, the
// panel next and the fixture they depend on last. Keep m_fixture declared above the other two.
class WeatherHistoryPanelTest : public QObject {
    Q_OBJECT

    std::unique_ptr<SceneFixture> m_fixture;
    bool m_faulty = false;
    std::unique_ptr<weatherHistory_m> m_panel;
    std::unique_ptr<QSignalSpy> m_ready;

    // Builds a fresh fixture and panel and waits up to 20 seconds for the first HistoryReady. The
    // faults are given to the server as it starts, so they are in place before the panel exists.
    // An empty `degreeUnit` saves nothing and leaves the setting as the fixture has it.
    void open(const QString &track, const QList<dataserver::Fault> &faults = {}, const QString &degreeUnit = QStringLiteral("c"))
    {
        // The old panel has to go while its fixture still lives: it was built on that fixture's
        // root and dialogs, and a QGraphicsScene deletes the items still in it, which m_panel
        // would then delete a second time.
        m_ready.reset();
        m_panel.reset();
        m_fixture = std::make_unique<SceneFixture>();
        QVERIFY(m_fixture->startServer(faults));
        if (!degreeUnit.isEmpty())
            m_fixture->root.saveLocalItem(QStringLiteral("degreeUnit"), StoreValue::text(degreeUnit));
        m_panel = std::make_unique<weatherHistory_m>(m_fixture->root, m_fixture->dialogs, 480, track);
        // The spy is in place before wait() runs the event loop. wait() answers true just for a
        // signal that comes while it runs.
        m_ready = std::make_unique<QSignalSpy>(m_panel.get(), &weatherHistory_m::HistoryReady);
        m_panel->setPos(4, 0);
        m_fixture->scene()->addItem(m_panel.get());
        QVERIFY(m_ready->wait(20000));
    }

    // Walks the item tree level by level from the panel's children and collects the plain text of
    // the text items with this name. Texts on one level keep their child order, which matters
    // where several titles are compared as a list. Visibility isn't looked at, and no match gives
    // an empty list.
    QStringList texts(const QString &name) const
    {
        QStringList out;
        const QList<QGraphicsItem *> items = m_panel->childItems();
        QList<QGraphicsItem *> queue = items;
        while (!queue.isEmpty()) {
            QGraphicsItem *item = queue.takeFirst();
            if (auto *text = dynamic_cast<QGraphicsTextItem *>(item); text && text->objectName() == name)
                out.append(text->toPlainText());
            queue += item->childItems();
        }
        return out;
    }

    // Decoded, so that tests can look for a session list such as ('RAC') with its quotes and
    // brackets. Empty when no weather request has gone out.
    QString lastWeatherRequest() const
    {
        const QStringList requests = m_fixture->requestedPaths().filter(QStringLiteral("MGP_weatherHistory_"));
        return requests.isEmpty() ? QString() : QUrl::fromPercentEncoding(requests.last().toLatin1());
    }

    void chooseFrom(const char *bar, const QString &entry)
    {
        m_fixture->tap(findNamedItem(m_panel.get(), QLatin1String(bar))->sceneBoundingRect().center());
        QVERIFY(m_fixture->dialogs.hasOpenDialog());
        const DialogRecord list = m_fixture->dialogs.dialogs().last();
        QCOMPARE(list.buttons, (QStringList{"OK", "Cancel"}));
        QVERIFY(m_fixture->dialogs.pick(int(list.items.indexOf(entry))));
        // The count is taken before the press because the signal may come while pressButton() is
        // still running, where QSignalSpy::wait() would miss it.
        const int before = m_ready->size();
        QVERIFY(m_fixture->dialogs.pressButton(0));
        QVERIFY(QTest::qWaitFor([&] { return m_ready->size() > before; }, 20000));
    }

private slots:
    void cleanup()
    {
        m_ready.reset();
        m_panel.reset();
    }

    void sessionKinds()
    {
        QCOMPARE(weatherSessionLabels(), (QStringList{"Race", "FP1", "FP2", "FP3", "FP4", "QP"}));
        QCOMPARE(weatherSessionList("QP"), QStringLiteral("('Q','Q1', 'QP')"));
        QCOMPARE(weatherSessionLabel("('RAC')"), QStringLiteral("Race"));
        QCOMPARE(*weatherHistory("Le_Mans", "('FP2')").c, QStringLiteral("circuit like '%Le_Mans%' and session in ('FP2')"));
        // The five rows hold a number, a word, an empty text, another number and no airTemp at
        // all; the three without a number drop out, leaving 21 and 19.5.
        const QList<ResultRow> rows{{{"airTemp", "21"}}, {{"airTemp", "n/a"}}, {{"airTemp", ""}}, {{"airTemp", "19.5"}}, {}};
        QCOMPARE(chartValues(rows, "airTemp"), (QList<double>{21, 19.5})); // never drawn as zero
    }

    // Jerez is raced on 3 May: ten past seasons of race weather, then qualifying on request.
    void raceWeatherThenAnotherSession()
    {
        open(QStringLiteral("Jerez"));
        const qsizetype circuitsBefore = m_fixture->requestedPaths().filter("MGP_Tracklist").size();
        QVERIFY(lastWeatherRequest().contains("session in ('RAC')"));
        QCOMPARE(m_panel->seasons().size(), 10);
        QCOMPARE(texts("trackLabel"), QStringList{"Track: Jerez"});
        QCOMPARE(texts("sessionLabel"), QStringList{"Session: Race"});
        QCOMPARE(texts("title_txt"), (QStringList{"Air temperature history 2005 to 2014 in °C",
                                                  "Ground temperature history 2005 to 2014 in °C",
                                                  "Relative humidity history 2005 to 2014 in %",
                                                  "Weather conditions history 2005 to 2014"}));
        chooseFrom("selectSession", "QP");
        QVERIFY(lastWeatherRequest().contains("session in ('Q','Q1', 'QP')"));
        QCOMPARE(texts("sessionLabel"), QStringList{"Session: QP"});
        QCOMPARE(m_panel->seasons().size(), 10); // QP until 2012, Q1 from 2013
        QCOMPARE(m_panel->tracks().size(), 18);
        chooseFrom("selectTrack", "Losail");
        QCOMPARE(m_panel->track(), QStringLiteral("Losail"));
        QCOMPARE(m_panel->seasons().size(), 11); // 2015 is raced
        QCOMPARE(m_fixture->requestedPaths().filter("MGP_Tracklist").size() - circuitsBefore, 2); // asked again, taken once
    }

    void fahrenheitTitles()
    {
        open(QStringLiteral("Assen"), {}, QStringLiteral("f"));
        // value() gives an empty text when a title is missing, so the check fails instead of
        // reading past the list. Titles 0 and 1 are air and ground temperature, the two charts
        // with a degree unit.
        QVERIFY(texts("title_txt").value(0).endsWith(QStringLiteral("°F")));
        QVERIFY(texts("title_txt").value(1).endsWith(QStringLiteral("°F")));
    }

    void unavailable_data()
    {
        QTest::addColumn<QString>("track");
        QTest::addColumn<QString>("fault");
        QTest::newRow("circuit without history") << "Nowhere" << "";
        QTest::newRow("garbage") << "Jerez" << "garbage";
        QTest::newRow("server error") << "Jerez" << "status:500";
    }

    void unavailable()
    {
        QFETCH(QString, track);
        QFETCH(QString, fault);
        QList<dataserver::Fault> faults;
        QString error;
        // The row's fault is joined to the path, as in "/scrapers/=status:500". An empty fault
        // adds nothing, so the first row depends on the track name alone.
        if (!fault.isEmpty())
            faults.append(*dataserver::parseFault("/scrapers/=" + fault, &error));
        open(track, faults);
        QVERIFY(m_panel->showsUnavailable());
        QCOMPARE(texts("unavailable_txt"), QStringList{"Weather History unavailable for this selection"});
        QVERIFY(texts("title_txt").isEmpty());
        QCOMPARE(texts("sessionLabel"), QStringList{"Session: Race"});
    }
};

QTEST_MAIN(WeatherHistoryPanelTest)
#include "tst_weatherhistory_panel.moc"
