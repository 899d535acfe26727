/*
 * Exercises the 480 pixel wide stage, its scene and the view that scales it to the window. The
 * tests build a Stage from facts(), drive it with key, mouse and window events or with its inject
 * functions, and watch its signals through spies. CountingRect items in the scene show that
 * graphics items still receive the mouse events the stage reports as touches. The rules for stage
 * height, foreground and language are free functions, checked from tables of values.
 */
#include "platform/Stage.h"

#include <QApplication>
#include <QGraphicsRectItem>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsView>
#include <QSignalSpy>
#include <QTest>
#include <QTimeZone>
#include <QTimer>

using namespace brisquel;

// Lets the enum be used as the type of a data column and with QFETCH in foregroundRule().
Q_DECLARE_METATYPE(Qt::ApplicationState)

namespace {

/// A rectangle that counts the presses, moves and releases it gets.
class CountingRect : public QGraphicsRectItem {
public:
    using QGraphicsRectItem::QGraphicsRectItem;
    int presses = 0;
    int moves = 0;
    int releases = 0;
    // In scene coordinates, which are stage pixels whatever the window's scale.
    QPointF lastRelease;

protected:
    // Replaces the handler of the base class, which ignores presses on an item that is neither
    // movable nor selectable. Accepting the press makes the item the mouse grabber, so the moves
    // and the release come to it as well.
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override
    {
        ++presses;
        event->accept();
    }
    void mouseMoveEvent(QGraphicsSceneMouseEvent *) override { ++moves; }
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *event) override
    {
        ++releases;
        lastRelease = event->scenePos();
    }
};

// Sets the screen size alone; the other facts keep their defaults.
DeviceFacts facts(int width, int height)
{
    DeviceFacts f;
    f.fullScreen = QSize(width, height);
    return f;
}

} // namespace

class StageTest : public QObject {
    Q_OBJECT
private slots:
    void stageHeight_data();
    void stageHeight();
    void viewScalesToWindowWidth();
    void keysMapToDeviceKeys_data();
    void keysMapToDeviceKeys();
    void dispatchedEventsAreRecorded();
    void touchesReportTarget();
    void injectedTouchReachesItems();
    void touchOnModalLayerIsNotAStageTouch();
    void minimisingDeactivates();
    void focusLossDoesNotDeactivate();
    void foregroundRule_data();
    void foregroundRule();
    void injectDeactivate();
    void grabIsStageSized();
    void deviceLanguage_data();
    void deviceLanguage();
    void deviceFactsFromSystem();
    // Last: once exit() ran, the thread's event loops return at once.
    void exitNowAnnouncesAndExits();
};

void StageTest::stageHeight_data()
{
    QTest::addColumn<QSize>("screen");
    QTest::addColumn<int>("height");
    QTest::newRow("480x800") << QSize(480, 800) << 800;
    QTest::newRow("480x854") << QSize(480, 854) << 854;
    // The stage is always 480 wide and takes the screen's proportions: 1280 * 480 / 720 is 853.33,
    // cut to 853. The next row has the same proportions, and 320x480 is scaled up to 480 * 480 /
    // 320 = 720.
    QTest::newRow("720x1280") << QSize(720, 1280) << 853;
    QTest::newRow("1080x1920") << QSize(1080, 1920) << 853;
    QTest::newRow("320x480") << QSize(320, 480) << 720;
}

void StageTest::stageHeight()
{
    QFETCH(QSize, screen);
    QFETCH(int, height);
    QCOMPARE(stageHeightFor(screen), height);
    Stage stage(facts(screen.width(), screen.height()));
    QCOMPARE(stage.height(), height);
    QCOMPARE(stage.scene()->sceneRect(), QRectF(0, 0, 480, height));
    // The window starts at the size of the stage, so the scale is 1 until it is resized.
    QCOMPARE(stage.view()->size(), QSize(480, height));
    QCOMPARE(stage.view()->windowTitle(), QStringLiteral("Brisquel"));
}

void StageTest::viewScalesToWindowWidth()
{
    Stage stage(facts(480, 800));
    stage.show();
    stage.view()->resize(240, 400);
    // 240 / 480 gives 0.5. The check is repeated because the resize may take effect only once
    // events are processed.
    QTRY_COMPARE(stage.view()->transform().m11(), 0.5);
    QCOMPARE(stage.view()->transform().m22(), 0.5);
    QCOMPARE(stage.view()->mapFromScene(QPointF(480, 800)), QPoint(240, 400));
}

// The columns back and menu hold how many signals one press of the key must give.
void StageTest::keysMapToDeviceKeys_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("back");
    QTest::addColumn<int>("menu");
    QTest::newRow("Escape") << int(Qt::Key_Escape) << 1 << 0;
    QTest::newRow("Backspace") << int(Qt::Key_Backspace) << 1 << 0;
    QTest::newRow("Back") << int(Qt::Key_Back) << 1 << 0;
    QTest::newRow("F2") << int(Qt::Key_F2) << 0 << 1;
    QTest::newRow("Menu") << int(Qt::Key_Menu) << 0 << 1;
    QTest::newRow("other") << int(Qt::Key_A) << 0 << 0;
}

void StageTest::keysMapToDeviceKeys()
{
    QFETCH(int, key);
    QFETCH(int, back);
    QFETCH(int, menu);
    Stage stage(facts(480, 800));
    stage.show();
    QSignalSpy backSpy(&stage, &Stage::backKey);
    QSignalSpy menuSpy(&stage, &Stage::menuKey);
    QTest::keyClick(stage.view(), Qt::Key(key));
    // The key goes once to the view and once to its viewport. Each must count exactly once, hence
    // 2 * back: a key handled at the viewport and again at the view would give more.
    QTest::keyClick(stage.view()->viewport(), Qt::Key(key));
    QCOMPARE(backSpy.size(), 2 * back);
    QCOMPARE(menuSpy.size(), 2 * menu);

    // The injected keys come on top of the two clicks and give one signal each, whatever key the
    // row used.
    stage.injectBackKey();
    stage.injectMenuKey();
    QCOMPARE(backSpy.size(), 2 * back + 1);
    QCOMPARE(menuSpy.size(), 2 * menu + 1);
}

void StageTest::dispatchedEventsAreRecorded()
{
    Stage stage(facts(480, 800));
    QSignalSpy spy(&stage, &Stage::stageEvent);
    for (const char *name : {"MainViewportReady", "UpcomingPanelReady", "finishedLoading"})
        stage.dispatchEvent(QString::fromLatin1(name));
    const QStringList expected{"MainViewportReady", "UpcomingPanelReady", "finishedLoading"};
    // The stage keeps the names in the order in which they were dispatched, and emits a signal for
    // each.
    QCOMPARE(stage.dispatchedEvents(), expected);
    QCOMPARE(spy.size(), 3);
    QCOMPARE(spy.at(2).first().toString(), QStringLiteral("finishedLoading"));
}

void StageTest::touchesReportTarget()
{
    Stage stage(facts(480, 800));
    stage.show();
    stage.view()->resize(960, 1600); // twice the stage: positions must come back in stage pixels
    // The mouse positions below are in window pixels and come out right only once the scale of 2
    // is in place.
    QTRY_COMPARE(stage.view()->transform().m11(), 2.0);
    // The scene owns both items once they are added. They overlap at the point pressed first,
    // where the higher z value decides.
    auto *low = new CountingRect(0, 0, 480, 800);
    auto *high = new CountingRect(100, 100, 50, 50);
    high->setZValue(1);
    stage.scene()->addItem(low);
    stage.scene()->addItem(high);

    QSignalSpy down(&stage, &Stage::touchDown);
    QSignalSpy move(&stage, &Stage::touchMove);
    QSignalSpy up(&stage, &Stage::touchUp);
    QWidget *viewport = stage.view()->viewport();
    QTest::mousePress(viewport, Qt::LeftButton, {}, QPoint(240, 240));      // stage (120, 120)
    QTest::mouseMove(viewport, QPoint(260, 300));
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, QPoint(260, 300));    // stage (130, 150)

    QCOMPARE(down.size(), 1);
    QCOMPARE(down.first().at(0).toPointF(), QPointF(120, 120));
    // The second argument is the topmost item under the touch. The cast gives both sides the same
    // type, which QCOMPARE demands.
    QCOMPARE(down.first().at(1).value<QGraphicsItem *>(), static_cast<QGraphicsItem *>(high));
    QCOMPARE(stage.lastTouchDown(), QPointF(120, 120));
    // One call to mouseMove() may arrive as more than one move, so only a lower bound is checked.
    QVERIFY(move.size() >= 1);
    QCOMPARE(up.size(), 1);
    QCOMPARE(up.first().at(0).toPointF(), QPointF(130, 150));
    QCOMPARE(high->presses, 1); // the item still got its events
    QCOMPARE(high->releases, 1);
    // The upper item accepted the press, so it was not passed on to the one below.
    QCOMPARE(low->presses, 0);

    // Stage (10, 750), outside the upper item, which spans 100 to 150 both ways; the lower one is
    // the target now.
    QTest::mousePress(viewport, Qt::LeftButton, {}, QPoint(20, 1500));
    QCOMPARE(down.last().at(1).value<QGraphicsItem *>(), static_cast<QGraphicsItem *>(low));
}

void StageTest::injectedTouchReachesItems()
{
    Stage stage(facts(480, 854));
    stage.show();
    // 1.5 times the stage: 480 * 1.5 = 720 and 854 * 1.5 = 1281.
    stage.view()->resize(720, 1281);
    QTRY_COMPARE(stage.view()->transform().m11(), 1.5);
    auto *button = new CountingRect(300, 700, 100, 100);
    stage.scene()->addItem(button);
    QSignalSpy down(&stage, &Stage::touchDown);
    QSignalSpy up(&stage, &Stage::touchUp);

    // Injected touches are given in stage pixels; at this scale (350, 750) is (525, 1125) in the
    // window.
    stage.injectTouch(QEvent::MouseButtonPress, QPointF(350, 750));
    QCOMPARE(button->presses, 0); // posted, not sent
    stage.injectTouch(QEvent::TouchUpdate, QPointF(352, 752));
    stage.injectTouch(QEvent::MouseButtonRelease, QPointF(354, 754));
    // Repeating the check runs the event loop, which delivers the posted events. The release is
    // last, so the press and the move have arrived by then.
    QTRY_COMPARE(button->releases, 1);
    QCOMPARE(button->presses, 1);
    QVERIFY(button->moves >= 1);
    QCOMPARE(down.size(), 1);
    QCOMPARE(down.first().at(1).value<QGraphicsItem *>(), static_cast<QGraphicsItem *>(button));
    QCOMPARE(up.size(), 1);
    QCOMPARE(up.first().at(0).toPointF(), QPointF(354, 754));
    // The position went to window pixels and back without drifting.
    QCOMPARE(button->lastRelease, QPointF(354, 754));
}

void StageTest::touchOnModalLayerIsNotAStageTouch()
{
    Stage stage(facts(480, 800));
    stage.show();
    auto *dialog = new CountingRect(0, 0, 480, 800);
    // An item at this z value counts as modal: it gets its mouse events, but the stage emits no
    // touch signals for them.
    dialog->setZValue(Stage::kModalZ);
    stage.scene()->addItem(dialog);
    QSignalSpy down(&stage, &Stage::touchDown);
    QSignalSpy up(&stage, &Stage::touchUp);
    QTest::mouseClick(stage.view()->viewport(), Qt::LeftButton, {}, QPoint(50, 50));
    QCOMPARE(dialog->presses, 1);
    QCOMPARE(down.size() + up.size(), 0);
}

void StageTest::minimisingDeactivates()
{
    Stage stage(facts(480, 800));
    stage.show();
    QSignalSpy deactivated(&stage, &Stage::deactivated);
    QSignalSpy activated(&stage, &Stage::activated);
    // The window system may apply a state change later, so each step is waited for before the next
    // one starts.
    stage.view()->setWindowState(Qt::WindowMinimized);
    QTRY_COMPARE(deactivated.size(), 1);
    stage.view()->setWindowState(Qt::WindowNoState);
    QTRY_COMPARE(activated.size(), 1);
    stage.view()->hide();
    // Hiding the window counts as going to the background too. This is the second signal because
    // the stage was activated again in between.
    QTRY_COMPARE(deactivated.size(), 2);
}

void StageTest::focusLossDoesNotDeactivate()
{
    Stage stage(facts(480, 800));
    stage.show();
    QWidget other;
    other.show();
    QSignalSpy deactivated(&stage, &Stage::deactivated);
    stage.view()->activateWindow();
    QApplication::processEvents();
    other.activateWindow();
    QTest::qWait(50);
    // Whether activateWindow() really moves the focus is up to the window system, so the two
    // events of a focus loss are also sent by hand.
    QEvent deactivate(QEvent::WindowDeactivate);
    QCoreApplication::sendEvent(stage.view(), &deactivate);
    QFocusEvent focusOut(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
    QCoreApplication::sendEvent(stage.view(), &focusOut);
    // Gives a delayed signal time to appear before the count is taken.
    QTest::qWait(50);
    QCOMPARE(deactivated.size(), 0);
}

void StageTest::foregroundRule_data()
{
    QTest::addColumn<bool>("hidden");
    QTest::addColumn<bool>("minimised");
    QTest::addColumn<Qt::ApplicationState>("state");
    QTest::addColumn<bool>("foreground");
    QTest::newRow("active") << false << false << Qt::ApplicationActive << true;
    // An inactive application with a visible window stays in the foreground; the last row shows
    // that minimising is what ends it.
    QTest::newRow("focus elsewhere") << false << false << Qt::ApplicationInactive << true;
    QTest::newRow("app hidden") << false << false << Qt::ApplicationHidden << false;
    QTest::newRow("app suspended") << false << false << Qt::ApplicationSuspended << false;
    // The window's own state outweighs an active application.
    QTest::newRow("window hidden") << true << false << Qt::ApplicationActive << false;
    QTest::newRow("minimised") << false << true << Qt::ApplicationInactive << false;
}

void StageTest::foregroundRule()
{
    QFETCH(bool, hidden);
    QFETCH(bool, minimised);
    QFETCH(Qt::ApplicationState, state);
    QFETCH(bool, foreground);
    QCOMPARE(isForeground(hidden, minimised, state), foreground);
}

void StageTest::injectDeactivate()
{
    Stage stage(facts(480, 800));
    stage.show();
    QSignalSpy deactivated(&stage, &Stage::deactivated);
    stage.injectDeactivate();
    // The signal comes from inside the call; no events are processed before the check.
    QCOMPARE(deactivated.size(), 1);
    stage.injectDeactivate(); // already in the background
    QCOMPARE(deactivated.size(), 1);
}

void StageTest::grabIsStageSized()
{
    Stage stage(facts(480, 854));
    stage.show();
    // Half the stage's size. The grabbed image must have stage size and full detail all the same.
    stage.view()->resize(240, 427);
    auto *box = stage.scene()->addRect(0, 0, 10, 10, Qt::NoPen, QColor(0x33, 0xB5, 0xE5));
    // Ten pixels square, moved so that it ends exactly at the lower right corner (480, 854); a
    // picture cut short or scaled wrongly would miss it.
    box->setPos(470, 844);
    const QImage image = stage.grab();
    QCOMPARE(image.size(), QSize(480, 854));
    QCOMPARE(image.format(), QImage::Format_ARGB32);
    QCOMPARE(image.pixelColor(5, 5), QColor(0x11, 0x11, 0x11));
    // The middle of the box, 470 + 5 and 844 + 5.
    QCOMPARE(image.pixelColor(475, 849), QColor(0x33, 0xB5, 0xE5));
}

void StageTest::exitNowAnnouncesAndExits()
{
    Stage stage(facts(480, 800));
    QSignalSpy about(&stage, &Stage::aboutToExit);
    QEventLoop loop; // exit() ends the innermost running loop: this one
    // The timer fires once loop.exec() runs; an exit requested before that would have no effect on
    // the loop.
    QTimer::singleShot(0, &stage, [&stage] { stage.exitNow(3); });
    // Ends the loop should exitNow() fail to, so the test reports -99 instead of hanging.
    QTimer::singleShot(2000, &loop, [&loop] { loop.exit(-99); });
    QCOMPARE(loop.exec(), 3);
    QCOMPARE(about.size(), 1);
    QCOMPARE(about.first().first().toInt(), 3);
}

void StageTest::deviceLanguage_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("code");
    QTest::newRow("Dutch") << QLocale(QLocale::Dutch, QLocale::Netherlands) << "nl";
    // The country is dropped and only the language code remains.
    QTest::newRow("Swiss German") << QLocale(QLocale::German, QLocale::Switzerland) << "de";
    QTest::newRow("Portuguese") << QLocale(QLocale::Portuguese, QLocale::Brazil) << "pt";
    // The C locale names no language, so English stands in.
    QTest::newRow("C") << QLocale::c() << "en";
}

void StageTest::deviceLanguage()
{
    QFETCH(QLocale, locale);
    QFETCH(QString, code);
    QCOMPARE(deviceLanguageOf(locale), code);
}

void StageTest::deviceFactsFromSystem()
{
    const DeviceFacts f = DeviceFacts::fromSystem();
    QCOMPARE(f.language, deviceLanguageOf(QLocale::system()));
    QCOMPARE(f.timeZone, QString::fromUtf8(QTimeZone::systemTimeZoneId()));
    // The screen size and density are fixed and do not depend on the machine's display, unlike the
    // language and time zone above.
    QCOMPARE(f.fullScreen, QSize(480, 800));
    QCOMPARE(f.dpi, 240);
    QVERIFY(f.platformVersion.contains(QStringLiteral("AND")));
}

// The view is a widget, so these tests need the full QApplication this creates.
QTEST_MAIN(StageTest)
#include "StageTest.moc"
