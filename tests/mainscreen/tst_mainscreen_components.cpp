// The main screen's components on real offscreen scenes: scrolling, tweens, the main viewport,
// the slide menu, the header, the calendar and the home panel against the stand-in server.
#include "SceneFixture.h"

#include "app/HeaderButtons.h"
#include "app/MainViewport.h"
#include "app/SlideMenu.h"
#include "app/base/ItemNames.h"
#include "app/base/ScreenHelpers.h"
#include "platform/DownloadQueue.h"
#include "platform/ScrollViewport.h"
#include "platform/Tween.h"
#include "schedule/NextRace.h"
#include "schedule/RaceData.h"
#include "schedule/ui/PanelText.h"
#include "schedule/ui/UpcomingPanel_m.h"
#include "schedule/ui/_calendarPanel.h"
#include "schedule/ui/gpHeader.h"
#include "weather/SessionZoomView.h"
#include "weather/sessionForecast.h"
#include "weather/weekForecaster.h"

#include <QGraphicsRectItem>
#include <QGraphicsSimpleTextItem>
#include <QGraphicsTextItem>
#include <QPointer>
#include <QtTest>

using namespace brisquel;
using brisquel::testing::SceneFixture;

namespace {

/// A block that counts the taps it receives.
class TapTarget : public QGraphicsRectItem {
public:
    // The parent is required, as the block is meant to lie within the content of a viewport.
    TapTarget(const QRectF &rect, QGraphicsItem *parent) : QGraphicsRectItem(rect, parent) {}
    int taps = 0;

protected:
    // Without accepting the press the item would never be sent the release that is counted.
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override { event->accept(); }
    // Does not look at the position, so a release after a small wobble counts as well.
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *) override { ++taps; }
};

/// A plain block of content `size` large.
QGraphicsRectItem *block(const QSizeF &size)
{
    auto *item = new QGraphicsRectItem(QRectF(QPointF(0, 0), size));
    // A pen would widen the bounding rectangle by half its width on each side, and the exact
    // scroll ranges expected below, such as 1000 - 300 = 700, would no longer hold.
    item->setPen(Qt::NoPen);
    return item;
}

/// What a label says: a text item's plain text or a single-line label's text; empty otherwise.
QString labelText(const QGraphicsItem *item)
{
    if (const auto *text = qgraphicsitem_cast<const QGraphicsTextItem *>(item))
        return text->toPlainText();
    // The first cast compares item type numbers, while this one also finds subclasses that have a
    // type number of their own.
    if (const auto *simple = dynamic_cast<const QGraphicsSimpleTextItem *>(item))
        return simple->text();
    return {};
}

QString textOf(const QGraphicsItem *root, const QString &name)
{
    const QGraphicsItem *field = findItemNamed(root, name);
    // A missing field gives a text that no test expects. With an empty one, a check for an empty
    // field would pass although the field is not there.
    return field ? labelText(field) : QStringLiteral("<missing %1>").arg(name);
}

/// Whether any two of the named text fields overlap (scene rectangles).
QString overlappingTexts(const QGraphicsItem *root)
{
    QList<QGraphicsItem *> fields;
    // Held in a std::function because the lambda calls itself, and captured by reference for the
    // same reason.
    const std::function<void(const QGraphicsItem *)> collect = [&](const QGraphicsItem *item) {
        for (QGraphicsItem *child : item->childItems()) {
            if (!labelText(child).isEmpty() && child->isVisible())
                fields.append(child);
            collect(child);
        }
    };
    collect(root);
    for (int i = 0; i < fields.size(); ++i) {
        for (int j = i + 1; j < fields.size(); ++j) {
            // Two pixels are taken off above and below, as the boxes of stacked lines may touch
            // without their letters doing so. Boxes from 0 to 20 and from 17 to 40 become 2 to 18
            // and 19 to 38, and pass.
            const QRectF a = fields[i]->sceneBoundingRect().adjusted(0, 2, 0, -2);
            const QRectF b = fields[j]->sceneBoundingRect().adjusted(0, 2, 0, -2);
            // The first pair found is returned as a text, so a failed comparison with an empty
            // string names the two fields.
            if (a.intersects(b))
                return labelText(fields[i]) + QStringLiteral(" / ") + labelText(fields[j]);
        }
    }
    return {};
}

void saveShot(const QImage &image, const QString &name)
{
    // Pictures are for looking at only: without the variable nothing is written, and a failed save
    // does not fail a test.
    const QString dir = qEnvironmentVariable("BRISQUEL_BINARY_DIR");
    if (!dir.isEmpty())
        image.save(dir + QStringLiteral("/") + name);
}

} // namespace

// A slot that needs a scene creates its own SceneFixture, so the store, server and scene are new
// each time. Items made with new are given to the scene, while panels on the stack are taken out
// of it before they go.
class MainScreenComponents : public QObject {
    Q_OBJECT
private slots:
    void scrollTapStaysTap();
    void scrollDragClampsAndSignals();
    void nestedViewportsShareAxes();
    void kineticFlickRunsOn_data();
    void kineticFlickRunsOn();
    void tweens();
    void mainViewportSizes_data();
    void mainViewportSizes();
    void mainViewportClearKeepsPanels();
    void scrollHintFollows();
    void slideMenuEntries_data();
    void slideMenuEntries();
    void slideMenuOpenClose();
    void slideMenuSwipe();
    void headerBar();
    void headerButtons();
    void calendarTilesAndFlags();
    void calendarLeftBeforeItsFlagsPlacesThemOnReturn();
    void calendarInTheMainViewport_data();
    void calendarInTheMainViewport();
    void homePanel_data();
    void homePanel();
    void homePanelZoomAndTap();
    void homeScreenRender_data();
    void homeScreenRender();
};

void MainScreenComponents::scrollTapStaysTap()
{
    SceneFixture f;
    auto *viewport = new ScrollViewport(ScrollViewport::Direction::Vertical, QSizeF(480, 300));
    // From here on the scene owns the viewport and deletes it together with its content.
    f.scene()->addItem(viewport);
    auto *content = block(QSizeF(480, 1000));
    auto *target = new TapTarget(QRectF(0, 0, 480, 100), content);
    viewport->setContent(content);
    QSignalSpy started(viewport, &ScrollViewport::scrollStarted);

    // The first tap makes no move at all, so it shows only that the viewport passes press and
    // release on to the item.
    f.tap(QPointF(100, 50));
    QCOMPARE(target->taps, 1);
    // A wobble within the drag threshold is still a tap.
    f.press(QPointF(100, 50));
    f.move(QPointF(104, 42));
    f.release(QPointF(104, 42));
    QCOMPARE(target->taps, 2);
    // Neither the taps nor the wobble of 8 px may announce a scroll or shift the content.
    QCOMPARE(started.count(), 0);
    QCOMPARE(viewport->scrollPosition(), 0.0);
    // A drag takes the touch away from the item.
    f.drag(QPointF(100, 90), QPointF(100, 30));
    // The release at the end of the drag must not reach the block, or each scroll would also count
    // as a tap.
    QCOMPARE(target->taps, 2);
    // The whole way of the finger counts, 90 - 30 = 60; the part used up by the threshold is not
    // lost.
    QCOMPARE(viewport->scrollPosition(), 60.0);
}

void MainScreenComponents::scrollDragClampsAndSignals()
{
    SceneFixture f;
    auto *viewport = new ScrollViewport(ScrollViewport::Direction::Vertical, QSizeF(480, 300));
    f.scene()->addItem(viewport);
    viewport->setContent(block(QSizeF(480, 1000)));
    // Content of 1000 in a frame of 300.
    QCOMPARE(viewport->maxScroll(), 700.0);
    QSignalSpy started(viewport, &ScrollViewport::scrollStarted);
    QSignalSpy changed(viewport, &ScrollViewport::scrollChanged);
    QSignalSpy ended(viewport, &ScrollViewport::scrollEnded);

    f.drag(QPointF(200, 100), QPointF(200, 250)); // downwards at the top: stays at 0
    QCOMPARE(viewport->scrollPosition(), 0.0);
    // The start is announced for a drag even when the position cannot change, so a listener may
    // get a start and an end with no scroll between them.
    QCOMPARE(started.count(), 1);
    // The end is waited for, as it need not come within the release itself.
    QTRY_COMPARE(ended.count(), 1);
    viewport->scrollTo(5000);
    // A target beyond the range is cut to the maximum, and the signal carries the cut value and
    // not the 5000 asked for.
    QCOMPARE(viewport->scrollPosition(), 700.0);
    QCOMPARE(changed.last().at(0).toReal(), 700.0);
    // Scrolling moves the content item itself, so its y is the negative scroll position.
    QCOMPARE(viewport->content()->y(), -700.0);
    // Content that shrinks is measured again and the position clamped.
    static_cast<QGraphicsRectItem *>(viewport->content())->setRect(0, 0, 480, 500);
    // The new height is taken in here: 500 - 300 leaves a range of 200, and the old position of
    // 700 is pulled back to it.
    viewport->refresh();
    QCOMPARE(viewport->scrollPosition(), 200.0);
}

void MainScreenComponents::nestedViewportsShareAxes()
{
    SceneFixture f;
    auto *outer = new ScrollViewport(ScrollViewport::Direction::Vertical, QSizeF(480, 300));
    f.scene()->addItem(outer);
    auto *content = block(QSizeF(480, 1000));
    auto *inner = new ScrollViewport(ScrollViewport::Direction::Horizontal, QSizeF(300, 100), content);
    // The inner viewport covers y 50 to 150, so both drags below start on it and have to be told
    // apart by direction alone.
    inner->setPos(0, 50);
    inner->setContent(block(QSizeF(1000, 100)));
    outer->setContent(content);

    // Goes 100 px sideways and 4 down. The larger part decides, and the small one must not move
    // the outer viewport.
    f.drag(QPointF(250, 100), QPointF(150, 104));
    QCOMPARE(inner->scrollPosition(), 100.0);
    QCOMPARE(outer->scrollPosition(), 0.0);
    // Starts on the inner viewport again but goes upwards, which that one cannot scroll, so the
    // outer viewport has to get the drag.
    f.drag(QPointF(150, 120), QPointF(154, 60));
    QCOMPARE(outer->scrollPosition(), 60.0);
    // The earlier sideways position must survive a drag that went to the outer viewport.
    QCOMPARE(inner->scrollPosition(), 100.0);
}

void MainScreenComponents::kineticFlickRunsOn_data()
{
    QTest::addColumn<int>("stillMs");
    QTest::addColumn<bool>("runsOn");
    // Let go right after the last move, the finger still has speed.
    QTest::newRow("let go moving") << 0 << true;
    // Held still before letting go, the finger ends the scroll where it rests.
    QTest::newRow("let go after holding still") << 200 << false;
}

void MainScreenComponents::kineticFlickRunsOn()
{
    QFETCH(int, stillMs);
    QFETCH(bool, runsOn);
    SceneFixture f;
    auto *viewport = new ScrollViewport(ScrollViewport::Direction::Vertical, QSizeF(480, 300));
    f.scene()->addItem(viewport);
    viewport->setContent(block(QSizeF(480, 3000)));
    QSignalSpy ended(viewport, &ScrollViewport::scrollEnded);
    f.press(QPointF(200, 280));
    for (int i = 1; i <= 10; ++i) {
        // The moves need real time between them, as a speed can only be worked out from distance
        // and time: 20 px per 5 ms or a little more.
        QTest::qWait(5);
        f.move(QPointF(200, 280 - 20 * i));
    }
    // After the pause the speed of the earlier moves must no longer count, although the finger has
    // travelled the same 200 px.
    if (stillMs > 0) {
        QTest::qWait(stillMs);
        f.move(QPointF(200, 80)); // a move event that does not move
    }
    f.release(QPointF(200, 80));
    const qreal atRelease = viewport->scrollPosition();
    QCOMPARE(atRelease, 200.0);
    // Checked directly after the release, without running the event loop, so the decision has to
    // be taken in the release itself.
    QCOMPARE(viewport->isScrolling(), runsOn);
    // Both cases have to report the end exactly once, whether or not the scroll ran on.
    QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, 3000);
    if (runsOn)
        QVERIFY(viewport->scrollPosition() > atRelease + 50);
    else
        QCOMPARE(viewport->scrollPosition(), atRelease);
    // The content leaves a range of 3000 - 300 = 2700, which running on must not exceed.
    QVERIFY(viewport->scrollPosition() <= viewport->maxScroll());
}

void MainScreenComponents::tweens()
{
    QObject target;
    target.setProperty("level", 0.0);
    // Running tweens are counted for the whole process, so the checks compare with the count at
    // the start and not with zero.
    const int before = Tween::running();
    bool done = false;
    Tween::to(&target, "level", 1.0, 50, Easing::ExpoOut, [&] { done = true; });
    QCOMPARE(Tween::running(), before + 1);
    QTRY_VERIFY(done);
    // The end value is set exactly, not left at the last step of the easing.
    QCOMPARE(target.property("level").toDouble(), 1.0);
    QCOMPARE(Tween::running(), before);

    // A second tween of the same property takes over; the first one's completion never runs.
    bool firstDone = false, secondDone = false;
    Tween::to(&target, "level", 5.0, 200, Easing::BackIn, [&] { firstDone = true; });
    Tween::to(&target, "level", -1.0, 50, Easing::Linear, [&] { secondDone = true; });
    QTRY_VERIFY(secondDone);
    // Together with the wait above this is longer than the 200 ms of the first tween, so its
    // completion would have run by now if it had only been overtaken and not stopped.
    QTest::qWait(250);
    QVERIFY(!firstDone);
    QCOMPARE(target.property("level").toDouble(), -1.0);

    QList<qreal> values;
    // The callback writes to a local list, so the test must not end before the tween has; the next
    // line waits for that.
    Tween::call([&](qreal v) { values.append(v); }, 0, 10, 40, Easing::Linear);
    QTRY_COMPARE(Tween::running(), before);
    QCOMPARE(values.last(), 10.0);
}

void MainScreenComponents::mainViewportSizes_data()
{
    // A backdrop is expected in one row only: a small screen, the size big, and both flags set.
    // The rows around it each change at least one of these.
    QTest::addColumn<QSize>("screen");
    QTest::addColumn<QString>("size");
    QTest::addColumn<bool>("backpaper");
    QTest::addColumn<bool>("endCall");
    QTest::addColumn<bool>("backdrop");
    // 480x800 at 240 dpi is a 3.9 inch screen; 320x480 at 240 dpi is small.
    QTest::newRow("big") << QSize(480, 800) << "big" << false << true << false;
    // The same size and flags as the backdrop row, but on a larger screen.
    QTest::newRow("big on 854") << QSize(480, 854) << "big" << true << true << false;
    QTest::newRow("small") << QSize(480, 800) << "small" << true << false << false;
    QTest::newRow("small screen backdrop") << QSize(320, 480) << "big" << true << true << true;
    QTest::newRow("small screen, pre call") << QSize(320, 480) << "big" << true << false << false;
    QTest::newRow("small screen, no backpaper") << QSize(320, 480) << "small" << false << true << false;
}

void MainScreenComponents::mainViewportSizes()
{
    QFETCH(QSize, screen);
    QFETCH(QString, size);
    QFETCH(bool, backpaper);
    QFETCH(bool, endCall);
    QFETCH(bool, backdrop);
    SceneFixture f(screen);
    auto *viewport = new MainViewport(f.root);
    f.scene()->addItem(viewport);
    // 64 is the height of the header, which the big size has to leave free at the top.
    viewport->setPos(0, 64);
    viewport->setSmallScreen(smallScreen(screen, 240));
    QCOMPARE(viewport->objectName(), QStringLiteral("_MainViewport"));
    QCOMPARE(viewport->contentArea()->objectName(), QStringLiteral("_contentContainer"));
    // The frame already has its small height before the first sizing call.
    QCOMPARE(viewport->frameSize(), QSizeF(9000, 286.55));
    viewport->toggleViewportSize(size, backpaper, endCall);
    // Taken from the stage and not from the screen row, since the stage's height need not equal
    // the screen's.
    const double height = size == QLatin1String("big") ? f.root.stageHeight() - 64 : 286.55;
    QCOMPARE(viewport->frameSize().height(), height);
    // For the one screen whose numbers are known the result is fixed as well, 800 - 64 = 736, so
    // an error in stageHeight cannot hide in the line above.
    if (screen == QSize(480, 800))
        QCOMPARE(height, size == QLatin1String("big") ? 736.0 : 286.55);
    QCOMPARE(viewport->backdrop() != nullptr, backdrop);
    if (backdrop) {
        QCOMPARE(viewport->backdrop()->boundingRect(), QRectF(0, 118, 480, 630));
        // The scene lists the items at a point from the topmost down, so the lower index belongs
        // to the item on top.
        QCOMPARE(viewport->backdrop()->scene(), f.scene());
        // Directly beneath the viewport, and gone again with the next plain sizing.
        QVERIFY(f.scene()->items(QPointF(10, 200)).indexOf(viewport)
                < f.scene()->items(QPointF(10, 200)).indexOf(viewport->backdrop()));
        viewport->toggleViewportSize(QStringLiteral("big"), false);
        // The pointer has to be null as well; if the backdrop only left the scene, a later sizing
        // could still refer to it.
        QVERIFY(!viewport->backdrop());
    }
}

void MainScreenComponents::mainViewportClearKeepsPanels()
{
    SceneFixture f;
    auto *viewport = new MainViewport(f.root);
    f.scene()->addItem(viewport);
    viewport->setPos(0, 64);
    // The test owns the panel. The viewport only shows it and must not delete it when cleared.
    std::unique_ptr<QGraphicsRectItem> kept(block(QSizeF(480, 1200)));
    viewport->place(kept.get(), 4);
    viewport->toggleViewportSize(QStringLiteral("big"), false);
    QVERIFY(viewport->shows(kept.get()));
    QCOMPARE(kept->pos(), QPointF(4, 0));
    // The height of the panel as placed, which is what the scroll range is worked out from.
    QCOMPARE(viewport->contentExtent(), 1200.0);
    viewport->scrollTo(300);
    // A pre call scrolls to the top.
    viewport->toggleViewportSize(QStringLiteral("big"), false, false);
    QCOMPARE(viewport->scrollPosition(), 0.0);
    viewport->clear();
    QVERIFY(!viewport->shows(kept.get()));
    // The panel is out of the scene but still exists, so it can be placed again, as happens below.
    QVERIFY(!kept->scene());
    QVERIFY(!viewport->shownPanel());
    viewport->place(kept.get(), 0);
    // Both queries must be understood together: shownPanel can be null while something is shown,
    // and shows tells the difference.
    QCOMPARE(viewport->shownPanel(), nullptr); // a plain rect is no graphics object
    QVERIFY(viewport->shows(kept.get()));
    // The panel is destroyed before the viewport, so it has to be taken out first, or the viewport
    // would keep a pointer to it.
    viewport->clear();
}

void MainScreenComponents::scrollHintFollows()
{
    SceneFixture f;
    auto *viewport = new MainViewport(f.root);
    f.scene()->addItem(viewport);
    viewport->setPos(0, 64);
    // Chosen to be 100 px taller than the frame of 736, so that a scroll of 50 is exactly half the
    // way.
    std::unique_ptr<QGraphicsRectItem> panel(block(QSizeF(480, 836)));
    viewport->place(panel.get(), 0);
    viewport->toggleViewportSize(QStringLiteral("big"), false);
    QGraphicsObject *hint = viewport->scrollHint();
    QCOMPARE(hint->objectName(), QStringLiteral("trackScroll_mc"));
    // Drags 50 px upwards. The hint is expected at full strength straight away, without fading in.
    f.drag(QPointF(200, 400), QPointF(200, 350));
    QCOMPARE(hint->opacity(), 1.0);
    QVERIFY(hint->isVisible());
    // 50 of 100 scrolled: halfway down (736 - 60).
    QCOMPARE(hint->scenePos().y(), 64 + 50 * 676.0 / 100);
    // The hint fades out by itself some time after the scroll.
    QTRY_COMPARE_WITH_TIMEOUT(hint->opacity(), 0.0, 3500);

    // Content that does not scroll leaves the hint alone; after loading it is hidden.
    viewport->clear();
    std::unique_ptr<QGraphicsRectItem> small(block(QSizeF(480, 700)));
    viewport->place(small.get(), 0);
    viewport->refresh();
    // With 700 px of content in 736 there is nothing to scroll, so the hint must stay hidden even
    // when it is asked to introduce itself.
    viewport->introduceScrollHint();
    QVERIFY(!hint->isVisible());
    viewport->clear();
}

void MainScreenComponents::slideMenuEntries_data()
{
    QTest::addColumn<QSize>("screen");
    QTest::addColumn<int>("settingsY");
    QTest::addColumn<int>("exitY");
    // Both positions are measured from the bottom of the stage, 104 and 52 px above it, so they
    // move by 54 with the taller screen.
    QTest::newRow("800") << QSize(480, 800) << 696 << 748;
    QTest::newRow("854") << QSize(480, 854) << 750 << 802;
}

void MainScreenComponents::slideMenuEntries()
{
    QFETCH(QSize, screen);
    QFETCH(int, settingsY);
    QFETCH(int, exitY);
    SceneFixture f(screen);
    auto *menu = new SlideMenu(f.root);
    f.scene()->addItem(menu);
    menu->loadMenuViewport();
    // Called twice on purpose: the second call must not add the entries again, as the count of 11
    // shows.
    menu->loadMenuViewport();
    QCOMPARE(menu->childItems().size(), 11);
    QCOMPARE(menu->objectName(), QStringLiteral("slide_menu"));
    QCOMPARE(menu->shader()->objectName(), QStringLiteral("menushader"));
    QCOMPARE(menu->entry(7)->objectName(), QStringLiteral("button7"));
    QCOMPARE(menu->entry(7)->y(), 64.0);
    // The numbers are names and not positions: entry 11 lies above entry 10, which stands with 12
    // at the bottom.
    QCOMPARE(menu->entry(11)->y(), 480.0);
    QCOMPARE(menu->entry(10)->y(), qreal(settingsY));
    QCOMPARE(menu->entry(12)->y(), qreal(exitY));
    // Before its first opening the menu waits 400 px to the left and hidden.
    QCOMPARE(menu->pos(), QPointF(-400, 0));
    QVERIFY(!menu->isVisible());
    QVERIFY(!menu->isOpen());
}

void MainScreenComponents::slideMenuOpenClose()
{
    SceneFixture f;
    auto *menu = new SlideMenu(f.root);
    f.scene()->addItem(menu);
    // The dimmed area is a separate item and has to follow half a step below the menu, so that it
    // covers the screen but not the drawer.
    menu->setZValue(50);
    QCOMPARE(menu->shader()->zValue(), 49.5);
    menu->loadMenuViewport();
    QSignalSpy chosen(menu, &SlideMenu::entryChosen);

    menu->menuHandler();
    QVERIFY(menu->isOpen());
    // The menu counts as open at once, while the slide to x 0 takes time and is waited for.
    QTRY_COMPARE(menu->x(), 0.0);
    QTRY_COMPARE(menu->shader()->opacity(), 1.0);
    // Opened by the button: the dimmed area does not close it.
    f.tap(QPointF(420, 400));
    // Gives a wrong closing time to finish, as the menu would still count as open while it slides
    // out.
    QTest::qWait(450);
    QVERIFY(menu->isOpen());
    // An entry tap reports its number ("Calendar" is 4, at y 324).
    f.tap(QPointF(100, 324 + 26));
    // Choosing an entry only reports it. The menu stays open, for the menuHandler call further
    // down has to be the one that closes it.
    QCOMPARE(chosen.count(), 1);
    QCOMPARE(chosen.first().at(0).toInt(), 4);
    // A slide off the entry sideways is no tap.
    f.press(QPointF(100, 64 + 26));
    f.release(QPointF(140, 64 + 26));
    QCOMPARE(chosen.count(), 1);

    menu->menuHandler();
    QTRY_VERIFY(!menu->isOpen());
    // After closing it rests at -340 and not at the first -400. Position and visibility are read
    // right after isOpen turns false, so this flag may only drop when the slide has ended.
    QCOMPARE(menu->x(), -340.0);
    QVERIFY(!menu->isVisible());
}

void MainScreenComponents::slideMenuSwipe()
{
    SceneFixture f;
    auto *menu = new SlideMenu(f.root);
    f.scene()->addItem(menu);
    menu->loadMenuViewport();
    // Lies on the stack, while the test function given below refers to it, so no swipe may be
    // handled after it has gone.
    QGraphicsRectItem chart(0, 0, 480, 200);
    f.scene()->addItem(&chart);
    menu->setWeekChartTest([&](QGraphicsItem *item) { return item == &chart; });

    // Over the week chart a rightward swipe leaves the menu closed.
    menu->handleSwipe(QPointF(20, 100), &chart);
    menu->handleMouseMove(QPointF(200, 100));
    menu->handleRelease(QPointF(200, 100));
    QVERIFY(!menu->isOpen());

    // Starts without an item. The first move is 51 px to the right and not enough; the second is
    // 101 px right and 49 down, and opens the menu.
    menu->handleSwipe(QPointF(99, 400), nullptr);
    menu->handleMouseMove(QPointF(150, 420));
    QVERIFY(!menu->isOpen());
    menu->handleMouseMove(QPointF(200, 449));
    // Opens during the move, before the finger is lifted.
    QVERIFY(menu->isOpen());
    menu->handleRelease(QPointF(200, 449));
    QTRY_COMPARE(menu->x(), 0.0);
    // The drawer itself takes a tap on its title band.
    f.tap(QPointF(170, 30));
    QTest::qWait(450);
    QVERIFY(menu->isOpen());
    // Opened by a swipe: a tap on the dimmed area closes it.
    f.tap(QPointF(420, 600));
    QTRY_VERIFY(!menu->isOpen());

    // A leftward swipe closes it too; moves after touch-up are not followed.
    menu->menuHandler();
    menu->handleSwipe(QPointF(300, 300), nullptr);
    menu->handleRelease(QPointF(300, 300));
    // Far enough left to close the menu if the swipe were still being followed, but the release
    // has ended it.
    menu->handleMouseMove(QPointF(100, 300));
    QTest::qWait(450);
    QVERIFY(menu->isOpen());
    menu->handleSwipe(QPointF(300, 300), nullptr);
    // 41 px to the left is enough to close, even with 50 px downwards.
    menu->handleMouseMove(QPointF(259, 350));
    QTRY_VERIFY(!menu->isOpen());
    chart.setParentItem(nullptr);
    // The scene must not keep an item that is on the stack.
    f.scene()->removeItem(&chart);
}

void MainScreenComponents::headerBar()
{
    SceneFixture f;
    auto *header = new gpHeader(f.root, f.stage.facts(), drawBrisquelLogo(64),
                                QStringLiteral("Brisquel"));
    // The layout happens on entering the scene, so the height is 0 until then and code that places
    // things below the header has to add it first.
    QCOMPARE(header->height(), 0.0);
    f.scene()->addItem(header);
    QCOMPARE(header->height(), 64.0);
    // The bar reaches 96 px past the stage on each side, 480 + 2 * 96 = 672.
    QCOMPARE(header->boundingRect(), QRectF(-96, 0, 672, 64));
    QCOMPARE(header->logoItem()->sceneBoundingRect(), QRectF(100, (64 - 22.5) / 2, 22.5, 22.5));
    QCOMPARE(header->titleField()->font().pixelSize(), 12);
    // The logo ends at 100 + 22.5, and the title follows 6 px after it.
    QCOMPARE(header->titleField()->x(), 128.5);

    DeviceFacts ios = f.stage.facts();
    ios.platformVersion = QStringLiteral("IOS 8.1");
    const QString longTitle = QStringLiteral("Brisquel MotoGP weather forecasts for every Grand Prix weekend");
    gpHeader other(f.root, ios, drawBrisquelLogo(64), longTitle);
    // This header never enters a scene, so the layout has to be started by hand.
    other.layout();
    QCOMPARE(other.height(), 45 * 1.5);
    QVERIFY(other.titleField()->font().pixelSize() < 12);
    // The font is reduced until the whole title fits into 216 px.
    QVERIFY(textWidthPx(longTitle, other.titleField()->font()) <= 216);
}

void MainScreenComponents::headerButtons()
{
    SceneFixture f;
    HeaderButton *menu = HeaderButton::menuButton();
    HeaderButton *share = HeaderButton::shareButton();
    f.scene()->addItem(menu);
    f.scene()->addItem(share);
    QCOMPARE(menu->objectName(), QStringLiteral("menuButton"));
    QCOMPARE(menu->pos(), QPointF(10, 22.15));
    QCOMPARE(share->objectName(), QStringLiteral("shareButton"));
    QCOMPARE(share->pos(), QPointF(430, 22.15));
    // The area that takes touches is larger than the drawn icon, at least 48 by 48, which is a
    // usual minimum for a finger.
    QVERIFY(menu->sceneBoundingRect().width() >= 48 && menu->sceneBoundingRect().height() >= 48);
    // The larger area must not reach beyond the stage on the right.
    QVERIFY(share->sceneBoundingRect().right() <= 480);
    QSignalSpy menuTaps(menu, &HeaderButton::tapped);
    QSignalSpy shareTaps(share, &HeaderButton::tapped);
    // The button's position is (10, 22.15), so this tap is above and to the left of it and counts
    // only through the larger area.
    f.tap(QPointF(4, 5)); // within the touch target, off the icon
    f.tap(QPointF(445, 32));
    QCOMPARE(menuTaps.count(), 1);
    QCOMPARE(shareTaps.count(), 1);
}

void MainScreenComponents::calendarTilesAndFlags()
{
    SceneFixture f;
    QVERIFY(f.startServer());
    // Three weekends seen from 8 April: one that is over, the next one, and one with a long
    // circuit name and an empty country code. They give the upcoming index 1, a reduced font and a
    // tile without a flag.
    const RaceData data = RaceData::parse(QStringLiteral(
        "<motogp><appinfo/><raceinfo>"
        "<grandprix circuit=\"Losail International Circuit\" gpname=\"Grand Prix of Qatar\" ccode=\"QA\">"
        "<gpDate end=\"2015-03-29 23:59\" offsetminutes=\"180\"/><session1 start=\"2015-03-27\"/>"
        "<session3 start=\"2015-03-29\"/><schedule fp1=\"19:55\" rac=\"21:00\"/><gpinfo gpno=\"1\"/></grandprix>"
        "<grandprix circuit=\"Circuit of the Americas\" gpname=\"Grand Prix of The Americas\" ccode=\"US\">"
        "<gpDate end=\"2015-04-12 23:59\" offsetminutes=\"-300\"/><session1 start=\"2015-04-10\"/>"
        "<session3 start=\"2015-04-12\"/><schedule fp1=\"09:55\" rac=\"14:00\"/><gpinfo gpno=\"2\"/></grandprix>"
        "<grandprix circuit=\"AUTODROMO INTERNACIONAL DO ALGARVE PORTIMAO\" gpname=\"Test\" ccode=\"\">"
        "<gpDate end=\"2015-04-19 23:59\" offsetminutes=\"60\"/><session1 start=\"2015-04-17\"/>"
        "<session3 start=\"2015-04-19\"/><schedule fp1=\"10:00\" rac=\"14:00\"/><gpinfo gpno=\"3\"/></grandprix>"
        "</raceinfo></motogp>"));
    // Stored before the panel is made, so that it is already there when the panel builds its
    // tiles.
    f.root.saveLocalItem(QStringLiteral("timeZone"), StoreValue::text(QStringLiteral("t")));
    _calendarPanel calendar(f.root, data, brisquel::testing::testNow());
    QCOMPARE(calendar.objectName(), QStringLiteral("_calendarPanel"));
    QCOMPARE(calendar.upComing(), 1);
    f.scene()->addItem(&calendar);
    QCOMPARE(calendar.tileCount(), 3);
    // Entering the scene has built the tiles already, so this call must change nothing.
    calendar.build(); // built once
    QCOMPARE(calendar.tileCount(), 3);
    QGraphicsObject *tile = calendar.tile(1);
    QCOMPARE(tile->objectName(), QStringLiteral("tile_1"));
    // Tiles follow each other every 93 px and start 2 px from the left.
    QCOMPARE(tile->pos(), QPointF(2, 93));
    QCOMPARE(textOf(tile, QStringLiteral("raceweekend_txt")),
             QStringLiteral("Friday 10 April - Sunday 12 April"));
    QCOMPARE(textOf(tile, QStringLiteral("trackName_txt")), QStringLiteral("CIRCUIT OF THE AMERICAS"));
    QCOMPARE(textOf(tile, QStringLiteral("countryName_txt")), QStringLiteral("GRAND PRIX OF THE AMERICAS"));
    QCOMPARE(textOf(tile, QStringLiteral("GPNo_txt")), QStringLiteral("2"));
    QCOMPARE(textOf(tile, QStringLiteral("moreInfo")), QStringLiteral("press for more details"));
    // The long name is reduced below 24 px to fit 408 px.
    auto *longName = dynamic_cast<QGraphicsSimpleTextItem *>(findItemNamed(calendar.tile(2), QStringLiteral("trackName_txt")));
    QVERIFY(longName);
    QVERIFY(longName->font().pixelSize() < 24);
    // The width is measured with the font actually set, so a smaller font that is still too wide
    // fails.
    QVERIFY(textWidthPx(longName->text(), longName->font()) <= 408);
    for (int i = 0; i < 3; ++i)
        QCOMPARE(overlappingTexts(calendar.tile(i)), QString());

    // Orange for the next race, blue for the others (left end of the upper band).
    const QImage shot = f.render(3 * 93);
    // The samples lie 2 px inside the tile's left end, at the same height in tile 1 and tile 0.
    const QColor next = shot.pixelColor(4, 93 + 40), other = shot.pixelColor(4, 40);
    QVERIFY2(next.red() > next.blue(), qPrintable(next.name()));
    QVERIFY2(other.blue() > other.red(), qPrintable(other.name()));

    QSignalSpy tapped(&calendar, &_calendarPanel::tileTapped);
    // The finger moves 30 px right and 30 up but stays on tile 2, which covers y 186 to 279, and
    // this still counts as one tap.
    f.press(QPointF(300, 2 * 93 + 60));
    f.release(QPointF(330, 2 * 93 + 30));
    QCOMPARE(tapped.count(), 1);
    QCOMPARE(tapped.first().at(0).toInt(), 2);

    // Flags: requested for the two codes only and placed at (1, -10).
    QSignalSpy done(calendar.flagQueue(), &DownloadQueue::completed);
    QVERIFY(done.wait(10000));
    QStringList flags = f.requestedPaths().filter(QStringLiteral("/img/flags/"));
    // Sorted because the order of the requests is not part of what is tested.
    flags.sort();
    QCOMPARE(flags, (QStringList{"/img/flags/QA.png", "/img/flags/US.png"}));
    // Finds a flag by its item type, the first pixmap among the tile's direct children; null means
    // that none was placed.
    const auto flagOf = [](QGraphicsItem *t) -> QGraphicsPixmapItem * {
        for (QGraphicsItem *child : t->childItems()) {
            if (auto *pixmap = qgraphicsitem_cast<QGraphicsPixmapItem *>(child))
                return pixmap;
        }
        return nullptr;
    };
    QVERIFY(flagOf(calendar.tile(0)));
    QCOMPARE(flagOf(calendar.tile(1))->pos(), QPointF(1, -10));
    QVERIFY(!flagOf(calendar.tile(2)));
    saveShot(f.render(800), QStringLiteral("mainscreen-calendar-tiles.png"));
    // The panel is on the stack and leaves the scene while it is still a complete object, not in
    // the middle of its destruction.
    f.scene()->removeItem(&calendar);
}

void MainScreenComponents::calendarInTheMainViewport_data()
{
    QTest::addColumn<qreal>("drift");
    QTest::addColumn<bool>("tapped");
    QTest::addColumn<qreal>("scrolled");
    // The tile keeps a touch that drifts up to 30 px vertically; beyond it the list scrolls.
    QTest::newRow("still") << 0.0 << true << 0.0;
    QTest::newRow("beyond the scroll's own threshold") << 20.0 << true << 0.0;
    QTest::newRow("at the tile's limit") << 30.0 << true << 0.0;
    // Once the list takes over, it scrolls the full 40 px and not just the 10 beyond the limit.
    QTest::newRow("beyond the tile's limit") << 40.0 << false << 40.0;
}

void MainScreenComponents::calendarInTheMainViewport()
{
    QFETCH(qreal, drift);
    QFETCH(bool, tapped);
    QFETCH(qreal, scrolled);
    SceneFixture f;
    QVERIFY(f.startServer());
    const RaceData data = RaceData::parse(f.fetch(QStringLiteral("MotoGP/raceData_2015.xml")));
    // Makes sure that the document really arrived, since a failed fetch gives a text without
    // weekends and the loop below would check nothing.
    QVERIFY(data.weekendCount() > 10);
    auto *viewport = new MainViewport(f.root);
    f.scene()->addItem(viewport);
    viewport->setPos(0, 64);
    _calendarPanel calendar(f.root, data, brisquel::testing::testNow());
    viewport->place(&calendar, 0);
    // Sized after placing, so that the range is worked out with the calendar in it.
    viewport->toggleViewportSize(QStringLiteral("big"), true);

    // Every weekend's tile, the last ones too, can be scrolled to the top of the list.
    for (int i = 0; i < calendar.tileCount(); ++i) {
        // For the last tiles this works only if the content reaches a good way past them, as a
        // position beyond the range would be cut and the tile would lie lower than 64.
        viewport->scrollTo(_calendarPanel::kTilePitchPx * i);
        QCOMPARE(calendar.tile(i)->scenePos().y(), 64.0);
    }

    viewport->scrollTo(0);
    QSignalSpy taps(&calendar, &_calendarPanel::tileTapped);
    // Starts on tile 1, 40 px below its upper edge, and goes upwards by the drift.
    f.drag(QPointF(300, 64 + 93 + 40), QPointF(300, 64 + 93 + 40 - drift));
    QCOMPARE(taps.count(), tapped ? 1 : 0);
    QCOMPARE(viewport->scrollPosition(), scrolled);
    viewport->clear();
}

void MainScreenComponents::calendarLeftBeforeItsFlagsPlacesThemOnReturn()
{
    SceneFixture f;
    QVERIFY(f.startServer());
    const RaceData data = RaceData::parse(f.fetch(QStringLiteral("MotoGP/raceData_2015.xml")));
    QVERIFY(data.weekendCount() > 10);
    _calendarPanel calendar(f.root, data, brisquel::testing::testNow());
    // Counts tiles, not pictures: a tile with a pixmap among its children adds one.
    const auto flagsPlaced = [&calendar] {
        int placed = 0;
        for (int i = 0; i < calendar.tileCount(); ++i) {
            const QList<QGraphicsItem *> children = calendar.tile(i)->childItems();
            placed += std::any_of(children.cbegin(), children.cend(), [](QGraphicsItem *child) {
                return qgraphicsitem_cast<QGraphicsPixmapItem *>(child) != nullptr;
            });
        }
        return placed;
    };
    f.scene()->addItem(&calendar);
    // Called before the event loop has run, so no flag can have been received by then.
    calendar.leave(); // another panel chosen before the flags came: none lands meanwhile
    QSignalSpy done(calendar.flagQueue(), &DownloadQueue::completed);
    // Long enough for flags from the local server to arrive, if the requests were not held back.
    QTest::qWait(500);
    QCOMPARE(flagsPlaced(), 0);
    calendar.enter(); // back: the flags come after all
    QVERIFY(done.wait(10000));
    // Each tile must have its flag in the end, also those whose download was under way when the
    // panel was left.
    QCOMPARE(flagsPlaced(), calendar.tileCount());
    f.scene()->removeItem(&calendar);
}

void MainScreenComponents::homePanel_data()
{
    // The second practice date is filled only for the weekend whose first practice lies a day
    // ahead of the others, and is empty otherwise.
    QTest::addColumn<QString>("timeZone");
    QTest::addColumn<int>("raceIndex");
    QTest::addColumn<QString>("practiceDate");
    QTest::addColumn<QString>("practice2Date");
    QTest::addColumn<QString>("fp1");
    QTest::addColumn<QString>("race");
    // Qatar (index 0) has first practice on its own Thursday; the Americas (index 1) does not.
    QTest::newRow("altdate, track time") << "t" << 0 << "Thu 26 March" << "Fri 27 March" << "19:55" << "21:00";
    // Summer time starts in the device's zone before race day: the race moves by one hour less.
    QTest::newRow("altdate, device time") << "m" << 0 << "Thu 26 March" << "Fri 27 March" << "17:55" << "20:00";
    QTest::newRow("normal, track time") << "t" << 1 << "Fri 10 April" << "" << "09:55" << "14:00";
    // Here the whole weekend lies in summer time, so both times move by the same 7 hours.
    QTest::newRow("normal, device time") << "m" << 1 << "Fri 10 April" << "" << "16:55" << "21:00";
}

void MainScreenComponents::homePanel()
{
    QFETCH(QString, timeZone);
    QFETCH(int, raceIndex);
    QFETCH(QString, practiceDate);
    QFETCH(QString, practice2Date);
    QFETCH(QString, fp1);
    QFETCH(QString, race);
    SceneFixture f;
    QVERIFY(f.startServer());
    // The choice is read from the store, so it has to be saved before the panel is made.
    f.root.saveLocalItem(QStringLiteral("timeZone"), StoreValue::text(timeZone));
    const RaceData data = RaceData::parse(f.fetch(QStringLiteral("MotoGP/raceData_2015.xml")));
    const RaceWeekend weekend = data.weekend(raceIndex);
    // The file names are appended directly, so the address in the race data has to end with a
    // slash.
    const QString place = QStringLiteral("yr/") + weekend.yrnourl;
    const ForecastDocument day = ForecastDocument::parse(f.fetch(place + QStringLiteral("forecast.xml")));
    const ForecastDocument hour = ForecastDocument::parse(f.fetch(place + QStringLiteral("forecast_hour_by_hour.xml")));
    UpcomingPanel_m panel(f.root, weekend, day, hour);
    QCOMPARE(panel.objectName(), QStringLiteral("UpcomingPanel_m"));
    f.scene()->addItem(&panel);
    // Entering the scene builds the panel, so the fields can be read from here on.
    QVERIFY(panel.isBuilt());
    QCOMPARE(panel.infoBlock()->objectName(), QStringLiteral("upcoming_panel"));
    QCOMPARE(textOf(&panel, QStringLiteral("GPNo_txt")), weekend.gpno);
    QCOMPARE(textOf(&panel, QStringLiteral("trackName_txt")), weekend.circuit.toUpper());
    QCOMPARE(textOf(&panel, QStringLiteral("countryName_txt")), weekend.gpname.toUpper());
    QCOMPARE(textOf(&panel, QStringLiteral("practiceDate_txt")), practiceDate);
    QCOMPARE(textOf(&panel, QStringLiteral("practice2Date_txt")), practice2Date);
    QCOMPARE(textOf(&panel, QStringLiteral("fp1_txt")), fp1);
    QCOMPARE(textOf(&panel, QStringLiteral("race_txt")), race);
    for (const char *name : {"fp2_txt", "fp3_txt", "fp4_txt", "q_txt", "q2_txt", "wup_txt"})
        QCOMPARE(textOf(&panel, QString::fromLatin1(name)).size(), 5);
    QCOMPARE(panel.title()->toPlainText(), QStringLiteral("10 day forecast for ") + weekend.circuit);
    QCOMPARE(panel.sessionForecasts().size(), 3);
    // The three forecasts share a width of 478, so the second starts at about 159.3.
    QCOMPARE(panel.sessionForecasts().at(1)->pos(), QPointF(478.0 / 3, 278));
    QCOMPARE(panel.weekChart()->y(), 511.0 + 30 + 5);
    QCOMPARE(overlappingTexts(panel.infoBlock()), QString());

    // Track drawing and flag from the image folders, the drawing scaled by its proportions.
    QSignalSpy done(panel.imageQueue(), &DownloadQueue::completed);
    QVERIFY(done.wait(10000));
    QVERIFY(panel.trackImage());
    const QRectF drawing = panel.trackImage()->sceneBoundingRect();
    const QSizeF natural = panel.trackImage()->pixmap().size();
    // A drawing more than 1.3 times as wide as high is fitted to a width of 205, the others to a
    // height of 160. One of 260 by 200 is exactly at the limit and is fitted by height.
    if (natural.width() > 1.3 * natural.height())
        QCOMPARE(drawing.width(), 205.0);
    else
        QCOMPARE(drawing.height(), 160.0);
    QCOMPARE(drawing.left(), 4.0);
    // Centred in a band of 216 px that starts at y 59: a drawing 160 high begins at 28 + 59 = 87.
    QCOMPARE(drawing.top(), (216 - drawing.height()) / 2 + 59);
    QVERIFY(panel.flagImage());
    // The flag's position is within its parent, unlike the drawing's, which was measured in the
    // scene.
    QCOMPARE(panel.flagImage()->pos(), QPointF(0, 0));
    QVERIFY(f.requestedPaths().contains(QStringLiteral("/img/tracksv2/") + weekend.trackImageName()));
    saveShot(f.render(800), QStringLiteral("mainscreen-panel-%1-%2.png").arg(raceIndex).arg(timeZone));
    f.scene()->removeItem(&panel);
}

void MainScreenComponents::homePanelZoomAndTap()
{
    SceneFixture f;
    QVERIFY(f.startServer());
    const RaceData data = RaceData::parse(f.fetch(QStringLiteral("MotoGP/raceData_2015.xml")));
    // The weekend is looked up from the fixed clock, so the choice does not depend on the day of
    // the run.
    const RaceWeekend weekend = data.weekend(findNextRace(data, brisquel::testing::testNow()));
    const QString place = QStringLiteral("yr/") + weekend.yrnourl;
    UpcomingPanel_m panel(f.root, weekend,
                          ForecastDocument::parse(f.fetch(place + QStringLiteral("forecast.xml"))),
                          ForecastDocument::parse(f.fetch(place + QStringLiteral("forecast_hour_by_hour.xml"))));
    f.scene()->addItem(&panel);
    QVERIFY(!panel.isZoomOpen());
    // The enlarged view starts at y 280, so the tap at y 380 below falls on it once it is open.
    QCOMPARE(panel.sessionZoom()->pos(), QPointF(0, 280));
    panel.toggleSessions();
    QVERIFY(panel.isZoomOpen());
    // The small forecasts have to be hidden while the zoom is open, because both take up the same
    // part of the panel.
    for (sessionForecast *forecast : panel.sessionForecasts())
        QVERIFY(!forecast->isVisible());
    // A tap on the enlarged view switches back.
    f.tap(QPointF(240, 380));
    QVERIFY(!panel.isZoomOpen());
    for (sessionForecast *forecast : panel.sessionForecasts())
        QVERIFY(forecast->isVisible());

    // The information block: a quick still tap opens the track info, a drift does not.
    f.tap(QPointF(300, 150));
    // Calls are collected in root over the whole test, so the count shows that the tap navigated
    // once and that the earlier taps on the zoom did not.
    QCOMPARE(f.root.navigationCalls().filter(QStringLiteral("buttonClick 1")).size(), 1);
    f.press(QPointF(300, 150));
    f.release(QPointF(300, 156));
    // Still 1 after the second touch, so a release 6 px away is already no tap here, while a
    // calendar tile accepts 30.
    QCOMPARE(f.root.navigationCalls().filter(QStringLiteral("buttonClick 1")).size(), 1);
    f.scene()->removeItem(&panel);
}

void MainScreenComponents::homeScreenRender_data()
{
    QTest::addColumn<QSize>("screen");
    // Both heights are run because the viewport and the lower menu entries depend on the stage's
    // height.
    QTest::newRow("480x800") << QSize(480, 800);
    QTest::newRow("480x854") << QSize(480, 854);
}

void MainScreenComponents::homeScreenRender()
{
    QFETCH(QSize, screen);
    SceneFixture f(screen);
    QVERIFY(f.startServer());
    const RaceData data = RaceData::parse(f.fetch(QStringLiteral("MotoGP/raceData_2015.xml")));
    const RaceWeekend weekend = data.weekend(findNextRace(data, brisquel::testing::testNow()));
    const QString place = QStringLiteral("yr/") + weekend.yrnourl;
    auto *header = new gpHeader(f.root, f.stage.facts(), drawBrisquelLogo(64), QStringLiteral("Brisquel"));
    f.scene()->addItem(header);
    f.scene()->addItem(HeaderButton::menuButton());
    f.scene()->addItem(HeaderButton::shareButton());
    auto *viewport = new MainViewport(f.root);
    f.scene()->addItem(viewport);
    // The header was added to the scene above; before that its height would be 0 and the viewport
    // would cover it.
    viewport->setPos(0, header->height());
    // Held by the test, since the viewport gives its panel back when it is cleared.
    std::unique_ptr<UpcomingPanel_m> panel(new UpcomingPanel_m(
        f.root, weekend, ForecastDocument::parse(f.fetch(place + QStringLiteral("forecast.xml"))),
        ForecastDocument::parse(f.fetch(place + QStringLiteral("forecast_hour_by_hour.xml")))));
    viewport->toggleViewportSize(QStringLiteral("big"), false);
    viewport->place(panel.get(), 0);
    // Sized a second time, now with the panel in it, so that the scroll range fits its height.
    viewport->toggleViewportSize(QStringLiteral("big"), false);
    QSignalSpy done(panel->imageQueue(), &DownloadQueue::completed);
    QVERIFY(done.wait(10000));
    // The spy above covers the image queue of the panel only, so the icons get a fixed time. If
    // they are late, they are missing from the picture, but no check fails.
    QTest::qWait(300); // weather icons
    QCOMPARE(overlappingTexts(panel->infoBlock()), QString());
    const QString suffix = QStringLiteral("%1x%2.png").arg(screen.width()).arg(screen.height());
    saveShot(f.render(f.root.stageHeight()), QStringLiteral("mainscreen-home-") + suffix);

    auto *menu = new SlideMenu(f.root);
    f.scene()->addItem(menu);
    menu->loadMenuViewport();
    menu->menuHandler();
    QTRY_COMPARE(menu->x(), 0.0);
    // Position and dimming are animated separately, and the picture should show both at their end.
    QTRY_COMPARE(menu->shader()->opacity(), 1.0);
    saveShot(f.render(f.root.stageHeight()), QStringLiteral("mainscreen-menu-") + suffix);

    // Frees the viewport for the calendar. The panel leaves the scene but lives on until the end
    // of the test.
    viewport->clear();
    _calendarPanel calendar(f.root, data, brisquel::testing::testNow());
    menu->hideSlideMenu();
    // The false at the end marks the call before the panel changes, which puts the scroll back to
    // the top. The calendar is placed next and the sizing is completed after that.
    viewport->toggleViewportSize(QStringLiteral("big"), true, false);
    viewport->place(&calendar, 0);
    viewport->toggleViewportSize(QStringLiteral("big"), true);
    // Has to follow the last sizing, as a position is cut to the range known at that moment.
    viewport->scrollTo(93.0 * calendar.upComing());
    QSignalSpy flags(calendar.flagQueue(), &DownloadQueue::completed);
    QVERIFY(flags.wait(10000));
    // The flags arrive after the scroll, and placing them must not move the list.
    QCOMPARE(viewport->scrollPosition(), 93.0 * calendar.upComing());
    saveShot(f.render(f.root.stageHeight()), QStringLiteral("mainscreen-calendar-") + suffix);
    // The calendar is on the stack, so the viewport has to let go of it before the function ends.
    viewport->clear();
}

QTEST_MAIN(MainScreenComponents)
#include "tst_mainscreen_components.moc"
