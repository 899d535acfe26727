/*
 * Checks dialogs first as records that code answers, then as panels drawn on a Stage and answered
 * by taps and keys. Opening one adds a record, and a button or a cancel goes to the most recent
 * open dialog, closes it and calls its handler with the button's index or -1. Picking a row calls
 * another handler and leaves the list open. closeDialog() closes without calling either. The
 * layout functions are plain arithmetic and are tested with numbers alone, while the drawn tests
 * find their targets by the visible text.
 */
#include "platform/DialogLayout.h"
#include "platform/Dialogs.h"
#include "platform/Stage.h"

#include <QGraphicsSimpleTextItem>
#include <QGraphicsTextItem>
#include <QGraphicsView>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>

using namespace brisquel;

namespace {

// Tests refer to these by position: 1 is English, 3 is Français and 5 the last row.
const QStringList kLanguages{"Deutsch", "English", "Español", "Français", "Italiano", "Nederlands"};

/// The visible text item showing exactly `text`, or nullptr.
QGraphicsItem *visibleText(QGraphicsScene *scene, const QString &text)
{
    for (QGraphicsItem *item : scene->items()) {
        if (!item->isVisible())
            continue;
        if (auto *simple = dynamic_cast<QGraphicsSimpleTextItem *>(item); simple && simple->text() == text)
            return item;
        // Compares the rendered text, so a message given as "<b>Are you sure?</b>" is found
        // without its tags.
        if (auto *rich = dynamic_cast<QGraphicsTextItem *>(item); rich && rich->toPlainText() == text)
            return item;
    }
    return nullptr;
}

// Press and release at one point, in stage coordinates. The short wait lets events run that the
// tap has queued.
void tap(Stage &stage, const QPointF &pos)
{
    stage.injectTouch(QEvent::MouseButtonPress, pos);
    stage.injectTouch(QEvent::MouseButtonRelease, pos);
    QTest::qWait(20);
}

} // namespace

class DialogsTest : public QObject {
    Q_OBJECT
private slots:
    void alertIsRecorded();
    void buttonAnswersWithItsIndex();
    void pickKeepsListOpen();
    void cancelGivesMinusOne();
    void wrongAnswersAreRefused();
    void mostRecentOpenDialogIsAnswered();
    void handlerMayOpenNextDialog();
    void closingWithoutAnAnswer();
    void toastsAreRecorded();

    void layoutStaysOnStage_data();
    void layoutStaysOnStage();
    void listRows_data();
    void listRows();

    void drawnButtonAnswersWhenTapped();
    void drawnRowPicksWhenTapped();
    void backdropTapCancels_data();
    void backdropTapCancels();
    void drawnToastFades();
    void backKeyGoesToOpenDialog_data();
    void backKeyGoesToOpenDialog();
};

void DialogsTest::alertIsRecorded()
{
    NativeDialogs dialogs;
    QSignalSpy shown(&dialogs, &NativeDialogs::dialogShown);
    const int id = dialogs.alert(QStringLiteral("New in version 1.82"), QStringLiteral("<b>New in 1.82:</b>\n"),
                                 {QStringLiteral("Ok")}, true);
    // The signal comes during alert() itself, so no wait is needed.
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.first().first().toInt(), id);
    QVERIFY(dialogs.hasOpenDialog());
    QCOMPARE(dialogs.dialogs().size(), 1);
    // A reference into the list of records; it is good only as long as no further dialog is
    // opened.
    const DialogRecord &r = dialogs.dialogs().first();
    QCOMPARE(r.id, id);
    QCOMPARE(r.kind, QStringLiteral("alert"));
    QCOMPARE(r.title, QStringLiteral("New in version 1.82"));
    QCOMPARE(r.message, QStringLiteral("<b>New in 1.82:</b>\n"));
    QCOMPARE(r.buttons, QStringList{QStringLiteral("Ok")});
    QVERIFY(r.items.isEmpty());
    QVERIFY(r.cancelable);
    QVERIFY(r.open);
}

void DialogsTest::buttonAnswersWithItsIndex()
{
    NativeDialogs dialogs;
    QList<int> answers;
    dialogs.alert(QStringLiteral("This will close the app"), QStringLiteral("Are you sure?"),
                  {QStringLiteral("Yes"), QStringLiteral("No")}, false, [&answers](int b) { answers << b; });
    QSignalSpy closed(&dialogs, &NativeDialogs::dialogClosed);
    // The index is the position in the list of buttons, so 1 is "No".
    QVERIFY(dialogs.pressButton(1));
    QCOMPARE(answers, QList<int>{1});
    QCOMPARE(closed.size(), 1);
    QVERIFY(!dialogs.dialogs().first().open);
    QVERIFY(!dialogs.hasOpenDialog());
    QVERIFY(!dialogs.pressButton(0)); // nothing open any more
    QCOMPARE(answers, QList<int>{1});
}

void DialogsTest::pickKeepsListOpen()
{
    NativeDialogs dialogs;
    QList<int> picks;
    QList<int> closes;
    // The first handler gets picked rows, the second the button that closes the list, and the
    // final 1 is the row marked at the start.
    dialogs.list(QStringLiteral("Select interface language"), kLanguages, {QStringLiteral("OK")}, true,
                 [&picks](int i) { picks << i; }, [&closes](int b) { closes << b; }, 1);
    QCOMPARE(dialogs.dialogs().first().kind, QStringLiteral("list"));
    QCOMPARE(dialogs.dialogs().first().items, kLanguages);
    QCOMPARE(dialogs.dialogs().first().current, 1); // the current choice, marked on opening
    QVERIFY(dialogs.pick(5));
    QCOMPARE(dialogs.dialogs().first().current, 5); // the picked row, marked at once
    QVERIFY(dialogs.pick(0));
    // Six rows end at index 5. The refused pick neither moves the mark nor calls the handler, as
    // the checks below show.
    QVERIFY(!dialogs.pick(6));
    QCOMPARE(dialogs.dialogs().first().current, 0);
    QCOMPARE(picks, (QList<int>{5, 0}));
    QVERIFY(dialogs.hasOpenDialog());
    QVERIFY(closes.isEmpty());
    QVERIFY(dialogs.pressButton(0));
    QCOMPARE(closes, QList<int>{0});
}

void DialogsTest::cancelGivesMinusOne()
{
    NativeDialogs dialogs;
    QList<int> answers;
    // The empty braces stand for no pick handler; cancelling calls only the closing one.
    dialogs.list(QStringLiteral("Select session"), {QStringLiteral("Race")}, {QStringLiteral("Cancel")}, true, {},
                 [&answers](int b) { answers << b; });
    QVERIFY(dialogs.cancel());
    QCOMPARE(answers, QList<int>{-1});
    QVERIFY(!dialogs.hasOpenDialog());
}

void DialogsTest::wrongAnswersAreRefused()
{
    NativeDialogs dialogs;
    QList<int> answers;
    dialogs.alert(QStringLiteral("t"), QStringLiteral("m"), {QStringLiteral("Ok")}, false,
                  [&answers](int b) { answers << b; });
    QVERIFY(!dialogs.cancel());      // not cancelable
    QVERIFY(!dialogs.pressButton(1)); // no such button
    QVERIFY(!dialogs.pressButton(-1));
    QVERIFY(!dialogs.pick(0));        // an alert has no items
    // None of the refused answers may close the dialog or reach its handler.
    QVERIFY(dialogs.hasOpenDialog());
    QVERIFY(answers.isEmpty());
}

void DialogsTest::mostRecentOpenDialogIsAnswered()
{
    NativeDialogs dialogs;
    QList<QString> log;
    dialogs.alert(QStringLiteral("first"), {}, {QStringLiteral("Ok")}, true,
                  [&log](int b) { log << QStringLiteral("first %1").arg(b); });
    dialogs.alert(QStringLiteral("second"), {}, {QStringLiteral("Ok")}, true,
                  [&log](int b) { log << QStringLiteral("second %1").arg(b); });
    // The button goes to "second", which was opened last. With that closed, the cancel reaches
    // "first" and gives it -1.
    QVERIFY(dialogs.pressButton(0));
    QVERIFY(dialogs.cancel());
    QCOMPARE(log, (QList<QString>{"second 0", "first -1"}));
}

void DialogsTest::handlerMayOpenNextDialog()
{
    NativeDialogs dialogs;
    // -2 is neither a button index nor the -1 of a cancel, so it shows that no answer has come.
    int secondAnswer = -2;
    dialogs.alert(QStringLiteral("first"), {}, {QStringLiteral("Next")}, true, [&](int) {
        for (int i = 0; i < 50; ++i) // enough to move the records in memory
            dialogs.alert(QStringLiteral("more"), {}, {QStringLiteral("Ok")}, true);
        dialogs.alert(QStringLiteral("second"), {}, {QStringLiteral("Ok")}, true,
                      [&secondAnswer](int b) { secondAnswer = b; });
    });
    QVERIFY(dialogs.pressButton(0));
    // The first dialog, the 50 opened in its handler and "second" make 52; closed ones stay in the
    // list.
    QCOMPARE(dialogs.dialogs().size(), 52);
    QVERIFY(!dialogs.dialogs().first().open);
    // "second" was opened last and therefore gets this press, ahead of the 50 still open.
    QVERIFY(dialogs.pressButton(0));
    QCOMPARE(secondAnswer, 0);
}

// What a panel that leaves does to the dialogs it opened: the one beneath answers again.
void DialogsTest::closingWithoutAnAnswer()
{
    NativeDialogs dialogs;
    // closed keeps -2 if no handler runs, would become -3 through the pick handler, and takes the
    // button index or -1 through the closing one.
    int beneath = -2, closed = -2;
    dialogs.alert(QStringLiteral("beneath"), {}, {QStringLiteral("Ok")}, true, [&](int b) { beneath = b; });
    // Not cancelable, which shows that closeDialog() isn't bound by that flag.
    const int id = dialogs.list(QStringLiteral("panel's"), {QStringLiteral("a")}, {QStringLiteral("OK")}, false,
                                [&](int) { closed = -3; }, [&](int b) { closed = b; });
    QSignalSpy gone(&dialogs, &NativeDialogs::dialogClosed);
    dialogs.closeDialog(id);
    dialogs.closeDialog(id); // closed already: nothing
    QCOMPARE(gone.size(), 1);
    QCOMPARE(closed, -2);
    QVERIFY(!dialogs.dialogs().last().open);
    // With the list gone, the alert beneath is the most recent open dialog again.
    QVERIFY(dialogs.pressButton(0));
    QCOMPARE(beneath, 0);
    QCOMPARE(closed, -2);
}

void DialogsTest::toastsAreRecorded()
{
    NativeDialogs dialogs;
    QSignalSpy shown(&dialogs, &NativeDialogs::toastShown);
    dialogs.toast(QStringLiteral("ERROR: B1, please check your internet connection."));
    dialogs.toast(QStringLiteral("ERROR: B2, please check your internet connection."));
    QCOMPARE(dialogs.toasts(), (QStringList{"ERROR: B1, please check your internet connection.",
                                            "ERROR: B2, please check your internet connection."}));
    QCOMPARE(shown.size(), 2);
    // Toasts are kept apart from the dialogs and never count as open ones.
    QVERIFY(dialogs.dialogs().isEmpty());
}

void DialogsTest::layoutStaysOnStage_data()
{
    QTest::addColumn<double>("stageHeight");
    QTest::addColumn<double>("body");
    QTest::addColumn<bool>("buttons");
    QTest::addColumn<double>("expectedBody");
    QTest::newRow("short message") << 800.0 << 100.0 << true << 100.0;
    QTest::newRow("no buttons") << 800.0 << 100.0 << false << 100.0;
    // The 71 rows need 3408 px, but title (64), rule (2) and buttons (48) leave the body only 638.
    // The panel is then 752 high and centred on 800, with 24 px free above and below.
    QTest::newRow("71 rows on 800") << 800.0 << 71 * 48.0 << true << 800 - 48 - 64 - 2 - 48.0;
    QTest::newRow("71 rows on 854") << 854.0 << 71 * 48.0 << true << 854 - 48 - 64 - 2 - 48.0;
}

void DialogsTest::layoutStaysOnStage()
{
    QFETCH(double, stageHeight);
    QFETCH(double, body);
    QFETCH(bool, buttons);
    QFETCH(double, expectedBody);
    const QRectF stage(0, 0, 480, stageHeight);
    const DialogLayout layout = dialogLayout(stage.size(), body, buttons);
    QCOMPARE(layout.body.height(), expectedBody);
    QVERIFY(stage.contains(layout.panel));
    QCOMPARE(layout.panel.left(), 24.0);
    QCOMPARE(layout.panel.width(), 432.0);
    // The tolerance of one pixel allows for a panel position that is rounded to whole pixels.
    QVERIFY(std::abs(layout.panel.center().y() - stage.center().y()) <= 1);
    QCOMPARE(layout.title.height(), 64.0);
    QCOMPARE(layout.rule.top(), layout.title.bottom());
    QCOMPARE(layout.body.top(), layout.rule.bottom());
    // Without buttons their strip has no height, and the body then ends where the panel ends.
    QCOMPARE(layout.buttons.height(), buttons ? 48.0 : 0.0);
    if (buttons)
        QCOMPARE(layout.buttons.bottom(), layout.panel.bottom());
    else
        QCOMPARE(layout.body.bottom(), layout.panel.bottom());
}

void DialogsTest::listRows_data()
{
    QTest::addColumn<double>("y");
    QTest::addColumn<int>("row");
    // Rows are 48 px high and own their top edge but not their bottom one: 47.9 is row 0 and 48 is
    // row 1. Six rows end at 288, so 287 is row 5 and 288 is no row.
    QTest::newRow("above") << -1.0 << -1;
    QTest::newRow("first") << 0.0 << 0;
    QTest::newRow("end of first") << 47.9 << 0;
    QTest::newRow("second") << 48.0 << 1;
    QTest::newRow("last") << 6 * 48.0 - 1 << 5;
    QTest::newRow("below") << 6 * 48.0 << -1;
}

void DialogsTest::listRows()
{
    QFETCH(double, y);
    QFETCH(int, row);
    QCOMPARE(listRowAt(y, 6), row);
    // The scroll is an offset of the rows, so it is 0 at the top and negative further down. The
    // lowest value puts the last row at the bottom edge: 500 - 3408 = -2908.
    QCOMPARE(clampListScroll(20, 71 * 48.0, 500), 0.0);
    QCOMPARE(clampListScroll(-10000, 71 * 48.0, 500), 500 - 71 * 48.0);
    QCOMPARE(clampListScroll(-100, 3 * 48.0, 500), 0.0); // rows shorter than the view never scroll
    // Bringing a row into a 500-px view of 71 rows: below comes up to the bottom edge, above
    // down to the top edge, a row in view leaves the rows where they are.
    QCOMPARE(listScrollShowing(10, 71, 500, 0), 500 - 11 * 48.0);
    // Row 3 starts at 144, above a view that begins at 480, so the offset becomes -144.
    QCOMPARE(listScrollShowing(3, 71, 500, -10 * 48.0), -3 * 48.0);
    // Row 12 lies from 576 to 624, inside the visible 480 to 980, so nothing moves.
    QCOMPARE(listScrollShowing(12, 71, 500, -10 * 48.0), -10 * 48.0);
    QCOMPARE(listScrollShowing(70, 71, 500, 0), 500 - 71 * 48.0);
}

void DialogsTest::drawnButtonAnswersWhenTapped()
{
    Stage stage(DeviceFacts{});
    stage.show();
    StageDialogs dialogs(stage.scene(), stage.width());
    QList<int> answers;
    dialogs.alert(QStringLiteral("This will close the app"), QStringLiteral("<b>Are you sure?</b>"),
                  {QStringLiteral("Yes"), QStringLiteral("No")}, true, [&answers](int b) { answers << b; });
    QGraphicsItem *no = visibleText(stage.scene(), QStringLiteral("No"));
    QVERIFY(no);
    QVERIFY(visibleText(stage.scene(), QStringLiteral("Are you sure?"))); // the markup is rendered
    QVERIFY(no->topLevelItem()->zValue() >= Stage::kModalZ);
    // Connected before the tap, so a touch that slipped through to the stage would be counted.
    QSignalSpy stageTouch(&stage, &Stage::touchDown);

    tap(stage, no->sceneBoundingRect().center());
    QCOMPARE(answers, QList<int>{1});
    QVERIFY(!dialogs.hasOpenDialog());
    QCOMPARE(stageTouch.size(), 0); // the dialog's touch is not the stage's
    // The drawing may disappear later than the record closes, so this one is polled.
    QTRY_VERIFY(!visibleText(stage.scene(), QStringLiteral("No")));
}

void DialogsTest::drawnRowPicksWhenTapped()
{
    Stage stage(DeviceFacts{});
    stage.show();
    StageDialogs dialogs(stage.scene(), stage.width());
    QList<int> picks;
    dialogs.list(QStringLiteral("Select interface language"), kLanguages, {QStringLiteral("OK")}, true,
                 [&picks](int i) { picks << i; }, {}, 1);
    QGraphicsItem *french = visibleText(stage.scene(), QStringLiteral("Français"));
    QGraphicsItem *english = visibleText(stage.scene(), QStringLiteral("English"));
    QVERIFY(french && english);
    // The mark: a Holo-blue dot at the end of the chosen row only.
    const auto marked = [&stage](const QGraphicsItem *label) {
        // The band is 24 px high around the label's middle. Rows are 48 px, so it doesn't reach
        // into a neighbouring row's mark.
        const QRectF band(0, label->sceneBoundingRect().center().y() - 12, stage.width(), 24);
        QImage image(band.size().toSize(), QImage::Format_ARGB32);
        image.fill(Qt::black);
        QPainter painter(&image);
        stage.scene()->render(&painter, QRectF(QPointF(), band.size()), band);
        painter.end();
        int blue = 0;
        // Only pixels of exactly this colour count, so the blended ones at the edge of the dot
        // don't. More than 20 are asked for, so a few stray ones aren't taken for a mark.
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x)
                blue += image.pixelColor(x, y) == QColor(0x33, 0xB5, 0xE5);
        }
        return blue > 20;
    };
    QVERIFY(marked(english));
    QVERIFY(!marked(french));
    // Français is row 3. The tap lands 150 px right of the label's middle, which shows that the
    // row answers and not just its text.
    tap(stage, french->sceneBoundingRect().center() + QPointF(150, 0)); // anywhere on the row
    QCOMPARE(picks, QList<int>{3});
    QVERIFY(dialogs.hasOpenDialog());
    QVERIFY(marked(french));
    QVERIFY(!marked(english));
}

void DialogsTest::backdropTapCancels_data()
{
    QTest::addColumn<bool>("cancelable");
    QTest::addColumn<QPointF>("where");
    QTest::addColumn<QList<int>>("answers");
    // The panel starts 24 px from the left edge, so (5, 5) lies on the backdrop beside it.
    QTest::newRow("cancelable, outside") << true << QPointF(5, 5) << QList<int>{-1};
    QTest::newRow("not cancelable, outside") << false << QPointF(5, 5) << QList<int>{};
    // The middle of the 480 by 800 stage, which the centred panel covers. A tap there must not
    // count as one outside.
    QTest::newRow("cancelable, on the panel") << true << QPointF(240, 400) << QList<int>{};
}

void DialogsTest::backdropTapCancels()
{
    QFETCH(bool, cancelable);
    QFETCH(QPointF, where);
    QFETCH(QList<int>, answers);
    Stage stage(DeviceFacts{});
    stage.show();
    StageDialogs dialogs(stage.scene(), stage.width());
    QList<int> got;
    dialogs.alert(QStringLiteral("Title"), QStringLiteral("A message long enough to cover the middle of the panel "
                                                          "so the tap lands on the message text."),
                  {QStringLiteral("Ok")}, cancelable, [&got](int b) { got << b; });
    tap(stage, where);
    QCOMPARE(got, answers);
    // An expected answer means the dialog has closed; no answer means it is still open.
    QCOMPARE(dialogs.hasOpenDialog(), answers.isEmpty());
}

void DialogsTest::drawnToastFades()
{
    Stage stage(DeviceFacts{});
    stage.show();
    StageDialogs dialogs(stage.scene(), stage.width());
    dialogs.toast(QStringLiteral("ERROR: B1, please check your internet connection."));
    dialogs.toast(QStringLiteral("second"));
    QGraphicsItem *text = visibleText(stage.scene(), QStringLiteral("ERROR: B1, please check your internet connection."));
    QVERIFY(text);
    QVERIFY(!visibleText(stage.scene(), QStringLiteral("second"))); // one at a time
    const QRectF box = text->sceneBoundingRect();
    QVERIFY(QRectF(0, 0, 480, 800).contains(box));
    // The toast belongs in the lowest quarter of the 800 px high stage.
    QVERIFY(box.center().y() > 600);
    QVERIFY(text->topLevelItem()->zValue() >= Stage::kModalZ);
    QSignalSpy stageTouch(&stage, &Stage::touchDown);
    tap(stage, box.center()); // a toast lets touches through
    QCOMPARE(stageTouch.size(), 1);
    // The second toast waited for the first and appears by itself once that has gone, within 4
    // seconds.
    QTRY_VERIFY_WITH_TIMEOUT(visibleText(stage.scene(), QStringLiteral("second")), 4000);
    QVERIFY(!visibleText(stage.scene(), QStringLiteral("ERROR: B1, please check your internet connection.")));
}

void DialogsTest::backKeyGoesToOpenDialog_data()
{
    QTest::addColumn<bool>("cancelable");
    QTest::newRow("cancelable") << true;
    QTest::newRow("not cancelable") << false;
}

void DialogsTest::backKeyGoesToOpenDialog()
{
    QFETCH(bool, cancelable);
    Stage stage(DeviceFacts{});
    stage.show();
    StageDialogs dialogs(stage.scene(), stage.width());
    QSignalSpy back(&stage, &Stage::backKey);
    QSignalSpy menu(&stage, &Stage::menuKey);
    QList<int> answers;
    dialogs.alert(QStringLiteral("This will close the app"), QStringLiteral("Are you sure?"),
                  {QStringLiteral("Yes"), QStringLiteral("No")}, cancelable, [&answers](int b) { answers << b; });
    // Keys go to the view, as a real key press would. Escape is the one that cancels a cancelable
    // dialog.
    QTest::keyClick(stage.view(), Qt::Key_F2);
    QTest::keyClick(stage.view(), Qt::Key_Escape);
    QCOMPARE(back.size() + menu.size(), 0); // the app does not see keys meant for the dialog
    // A dialog that isn't cancelable still swallows both keys but gives no answer.
    QCOMPARE(answers, cancelable ? QList<int>{-1} : QList<int>{});
    if (cancelable) {
        stage.injectBackKey(); // the dialog is gone: the app gets the key again
        QCOMPARE(back.size(), 1);
    }
}

// Needs the full application object, because the stage is drawn in a widget.
QTEST_MAIN(DialogsTest)
#include "DialogsTest.moc"
