// The standings panel against the stand-in's standings documents, and its empty forms.
#include "SceneFixture.h"

#include "platform/DownloadQueue.h"
#include "results/Standings_m.h"
#include "schedule/RaceData.h"
#include "schedule/ui/PanelText.h"

#include <QGraphicsItemGroup>
#include <QGraphicsTextItem>
#include <QImage>
#include <QPainter>

using namespace brisquel;
using brisquel::testing::SceneFixture;

class StandingsPanelTest : public QObject {
    Q_OBJECT

    std::unique_ptr<SceneFixture> m_fixture;
    std::unique_ptr<Standings_m> m_panel;
    qsizetype m_requestsBefore = 0;

    void open(const QString &motogp, const QString &moto2, const QString &moto3)
    {
        m_panel.reset();
        if (!m_fixture) {
            m_fixture = std::make_unique<SceneFixture>();
            QVERIFY(m_fixture->startServer());
        }
        m_requestsBefore = m_fixture->requestedPaths().filter("/standings/").size();
        const auto url = [&](const QString &path) {
            return path.isEmpty() ? QString() : m_fixture->root.dataServerBase().resolved(QUrl(path)).toString();
        };
        m_panel = std::make_unique<Standings_m>(m_fixture->root, m_fixture->dialogs, 480, url(motogp), url(moto2), url(moto3));
        QSignalSpy shown(m_panel.get(), &Standings_m::tableShown);
        m_fixture->scene()->addItem(m_panel.get());
        QVERIFY(shown.wait(20000));
    }

    QString selectorHtml() const
    {
        auto *title = qobject_cast<QGraphicsTextItem *>(findNamedItem(m_panel.get(), "classButton_txt"));
        return title ? title->toHtml() : QString();
    }

    void choose(int entry)
    {
        m_fixture->tap(findNamedItem(m_panel.get(), "classSelector")->sceneBoundingRect().center());
        QVERIFY(m_fixture->dialogs.hasOpenDialog());
        const DialogRecord list = m_fixture->dialogs.dialogs().last();
        QCOMPARE(list.items, (QStringList{"MotoGP", "Moto2", "Moto3"}));
        QCOMPARE(list.buttons, QStringList{"OK"});
        QVERIFY(!list.cancelable);
        QCOMPARE(list.current, int(list.items.indexOf(m_panel->shownClass()))); // the shown class marked
        if (entry >= 0)
            QVERIFY(m_fixture->dialogs.pick(entry));
        QVERIFY(m_fixture->dialogs.pressButton(0));
    }

private slots:
    void cleanup()
    {
        m_panel.reset();
        // Lists left open are closed, those whose OK waits for a choice with their first entry.
        while (m_fixture && (m_fixture->dialogs.pressButton(0)
                             || (m_fixture->dialogs.pick(0) && m_fixture->dialogs.pressButton(0)))) {
        }
    }

    // The clock stands after Qatar: three tables of the season so far, MotoGP first.
    void tablesOfTheThreeClasses()
    {
        open("standings/MotoGP.json", "standings/Moto2.json", "standings/Moto3.json");
        QCOMPARE(m_panel->shownClass(), QStringLiteral("MotoGP"));
        QCOMPARE(m_panel->rowCount(), 20);
        QVERIFY(selectorHtml().contains("font-weight:900;\">MotoGP</span>"));
        auto *header = findNamedItem(m_panel.get(), "pointsHeader");
        QVERIFY(header);
        // The rows are shown as a tiled picture, not as live texts.
        QVERIFY(!findNamedItem(m_panel.get(), "driver_txt"));
        choose(2);
        QCOMPARE(m_panel->shownClass(), QStringLiteral("Moto3"));
        QCOMPARE(m_panel->rowCount(), 28);
        QVERIFY(selectorHtml().contains("font-weight:900;\">Moto3</span>"));
        choose(-1); // closed without a choice: as it was
        QCOMPARE(m_panel->shownClass(), QStringLiteral("Moto3"));
        QCOMPARE(m_fixture->requestedPaths().filter("/standings/").size() - m_requestsBefore, 3); // no further downloads
    }

    void missingOrBrokenDocumentsShowNoRows()
    {
        open("standings/MotoGP.json", QString(), "no/such/file.json");
        QCOMPARE(m_fixture->requestedPaths().filter("/standings/").size() - m_requestsBefore, 1);
        choose(1);
        QCOMPARE(m_panel->shownClass(), QStringLiteral("Moto2"));
        QCOMPARE(m_panel->rowCount(), 0);
        QVERIFY(findNamedItem(m_panel.get(), "riderHeader"));
        choose(2);
        QCOMPARE(m_panel->rowCount(), 0);
        m_panel->display_drivers(QString());
        QCOMPARE(m_panel->shownClass(), QStringLiteral("Moto3"));
    }

    // The rows are drawn in strips as they show: a screen drawn piece by piece, in any order,
    // is the table drawn whole, and every row shows.
    void rowsDrawnAsTheyShow()
    {
        open("standings/MotoGP.json", "standings/Moto2.json", "standings/Moto3.json");
        choose(2);
        QCOMPARE(m_panel->rowCount(), 28);
        const QRectF table(0, Standings_m::kHeaderY + 30, Standings_m::kWidthPx, 28 * 36);
        const auto draw = [&](const QRectF &area) {
            QImage image(area.size().toSize(), QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            QPainter painter(&image);
            m_fixture->scene()->render(&painter, QRectF(QPointF(), area.size()), m_panel->mapRectToScene(area));
            return image;
        };
        QImage pieces(table.size().toSize(), QImage::Format_ARGB32_Premultiplied);
        pieces.fill(Qt::transparent);
        {
            QPainter painter(&pieces);
            for (const qreal from : {700.0, 0.0, 350.0}) { // the bottom first, then the top
                const QRectF piece(0, from, table.width(), std::min<qreal>(350, table.height() - from));
                painter.drawImage(piece.topLeft(), draw(piece.translated(table.topLeft())));
            }
        }
        const QImage whole = draw(table);
        // The panel's gradient rounds by a step where it is drawn from another origin; the rows
        // themselves are the same to the pixel.
        int largestStep = 0;
        for (int y = 0; y < whole.height(); ++y) {
            for (int x = 0; x < whole.width(); ++x) {
                const QRgb a = pieces.pixel(x, y), b = whole.pixel(x, y);
                largestStep = std::max({largestStep, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                        std::abs(qBlue(a) - qBlue(b)), std::abs(qAlpha(a) - qAlpha(b))});
            }
        }
        QVERIFY2(largestStep <= 1, qPrintable(QStringLiteral("pixels differ by %1").arg(largestStep)));
        // Every row shows its rider's name: white ink in the rider column over the dark band.
        const auto hasName = [&](int row) {
            for (int y = row * 36 + 6; y < row * 36 + 30; ++y) {
                for (int x = 64; x < 300; ++x) {
                    if (qGray(whole.pixel(x, y)) > 200 && qAlpha(whole.pixel(x, y)) > 200)
                        return true;
                }
            }
            return false;
        };
        for (int row = 0; row < 28; ++row)
            QVERIFY2(hasName(row), qPrintable(QStringLiteral("row %1").arg(row)));
    }

    void dragOnTheSelectorOpensNothing()
    {
        open("standings/MotoGP.json", QString(), QString());
        const QPointF at = findNamedItem(m_panel.get(), "classSelector")->sceneBoundingRect().center();
        m_fixture->drag(at, at + QPointF(0, 31));
        QVERIFY(!m_fixture->dialogs.hasOpenDialog());
    }
};

QTEST_MAIN(StandingsPanelTest)
#include "tst_standings_panel.moc"
