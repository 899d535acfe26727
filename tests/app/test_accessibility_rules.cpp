// The rules of the keyboard focus and the screen reader's view, without a screen: reading
// order, arrow moves, Tab's wrap, scrolling a control into view and the controls' roles and names.
#include "app/AccessibilityRules.h"

#include <QTest>

using namespace brisquel;

// Pins the rules that move the keyboard focus and describe controls to a screen reader, by calling
// plain functions with rectangles, indexes and item names. The test functions share no state;
// three of them take their rows from a matching _data function, whose column names and types must
// agree with the QFETCH calls that read them. The arrow rows name cells of the grid helper by
// index, so its layout and those indexes must change together. The metatype declarations let the
// two enums travel as column values.
Q_DECLARE_METATYPE(brisquel::MoveDirection)
Q_DECLARE_METATYPE(brisquel::ControlRole)

namespace {

/// A calendar-like grid of 3 columns, 100 x 50 cells with a gap, row by row.
QList<QRectF> grid(int count)
{
    QList<QRectF> rects;
    // Cell i sits in column i % 3 and row i / 3, at steps of 110 and 60, which leaves gaps of 10.
    // Cell 5 is at (220, 60), and cell 6 opens a third row at (0, 120).
    for (int i = 0; i < count; ++i)
        rects << QRectF((i % 3) * 110, (i / 3) * 60, 100, 50);
    return rects;
}

} // namespace

class AccessibilityRulesTest : public QObject {
    Q_OBJECT
private slots:
    void readingOrderIsRowsTopDownThenLeftToRight();
    void arrowsMoveToTheNearestInTheirDirection_data();
    void arrowsMoveToTheNearestInTheirDirection();
    void tabWrapsRound();
    void scrollingBringsAControlIntoView_data();
    void scrollingBringsAControlIntoView();
    void rolesAndShortNames_data();
    void rolesAndShortNames();
};

void AccessibilityRulesTest::readingOrderIsRowsTopDownThenLeftToRight()
{
    // Three session cells side by side whose tops differ by a few pixels read left to right;
    // the block under them comes after, the header before.
    const QList<QRectF> rects{QRectF(320, 344, 156, 228), QRectF(0, 342, 156, 228), QRectF(160, 346, 156, 228),
                              QRectF(0, 580, 480, 200), QRectF(400, 0, 60, 60), QRectF(0, 0, 60, 60)};
    // The tops 344, 342 and 346 must count as one row. Sorting by top alone would give 1, 0, 2 for
    // the three cells, while their left edges 0, 160 and 320 give 1, 2, 0.
    QCOMPARE(readingOrder(rects), (QList<int>{5, 4, 1, 2, 0, 3}));
    QCOMPARE(readingOrder({}), QList<int>());
}

void AccessibilityRulesTest::arrowsMoveToTheNearestInTheirDirection_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<MoveDirection>("direction");
    QTest::addColumn<int>("to");
    QTest::newRow("down a column") << 1 << MoveDirection::Down << 4;
    QTest::newRow("up a column") << 4 << MoveDirection::Up << 1;
    QTest::newRow("right along a row") << 3 << MoveDirection::Right << 4;
    QTest::newRow("left along a row") << 5 << MoveDirection::Left << 4;
    // Arrows do not wrap as Tab does: with no cell in that direction the answer is -1.
    QTest::newRow("nothing above the top row") << 2 << MoveDirection::Up << -1;
    QTest::newRow("nothing right of the last column") << 5 << MoveDirection::Right << -1;
    // Cell 5 spans x 220 to 320 and cell 6 x 0 to 100, so the two share no column. The move down
    // must still reach the cell in the next row.
    QTest::newRow("down to a shorter last row") << 5 << MoveDirection::Down << 6;
}

void AccessibilityRulesTest::arrowsMoveToTheNearestInTheirDirection()
{
    QFETCH(int, from);
    QFETCH(MoveDirection, direction);
    QFETCH(int, to);
    QCOMPARE(nextInDirection(grid(7), from, direction), to);
}

void AccessibilityRulesTest::tabWrapsRound()
{
    // An index of -1 means that no control has the focus yet: a forward step then enters at the
    // first control, a backward step at the last.
    QCOMPARE(tabStep(3, -1, false), 0);
    QCOMPARE(tabStep(3, -1, true), 2);
    QCOMPARE(tabStep(3, 2, false), 0);
    QCOMPARE(tabStep(3, 0, true), 2);
    QCOMPARE(tabStep(3, 1, false), 2);
    // With no controls there is nothing to wrap to, so the result stays -1 and not an index into
    // an empty list.
    QCOMPARE(tabStep(0, -1, false), -1);
}

void AccessibilityRulesTest::scrollingBringsAControlIntoView_data()
{
    QTest::addColumn<double>("top");
    QTest::addColumn<double>("height");
    QTest::addColumn<double>("position");
    QTest::addColumn<double>("expected");
    // A frame 500 long.
    QTest::newRow("in view stays") << 100.0 << 93.0 << 0.0 << 0.0;
    // The smallest scroll that shows the whole control: its bottom is at 600 + 93 = 693, and 693 -
    // 500 = 193.
    QTest::newRow("below scrolls down to its bottom") << 600.0 << 93.0 << 0.0 << 193.0;
    QTest::newRow("above scrolls up to its top") << 100.0 << 93.0 << 300.0 << 100.0;
    // Aligning the bottom would give 600 + 700 - 500 = 800 and push the top out of the frame, so
    // the top edge wins.
    QTest::newRow("taller than the frame shows its top") << 600.0 << 700.0 << 0.0 << 600.0;
}

void AccessibilityRulesTest::scrollingBringsAControlIntoView()
{
    QFETCH(double, top);
    QFETCH(double, height);
    QFETCH(double, position);
    QFETCH(double, expected);
    QCOMPARE(scrollToShow(top, height, 500, position), expected);
}

void AccessibilityRulesTest::rolesAndShortNames_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<bool>("checkBox");
    QTest::addColumn<ControlRole>("role");
    QTest::addColumn<QString>("shortName");
    QTest::newRow("menu button") << "menuButton" << false << ControlRole::Button << "Menu";
    QTest::newRow("share button") << "shareButton" << false << ControlRole::Button << "Share";
    QTest::newRow("calendar button") << "calendarButton" << false << ControlRole::Button << "Add to calendar";
    QTest::newRow("menu entry") << "button10" << false << ControlRole::MenuItem << "";
    // The role comes from the check box flag here, the one row that sets it. The other roles
    // follow from the item's name.
    QTest::newRow("settings row") << "degreeF_row" << true << ControlRole::CheckBox << "";
    QTest::newRow("calendar tile") << "tile_12" << false << ControlRole::ListItem << "";
    QTest::newRow("stream row") << "tweet_4711" << false << ControlRole::ListItem << "";
    QTest::newRow("selection bar") << "selectionBar" << false << ControlRole::SelectionBar << "";
    QTest::newRow("track info's bar") << "selectionBar_ts" << false << ControlRole::SelectionBar
                                      << "Press to select a different Grand Prix";
    QTest::newRow("history's track bar") << "selectTrack" << false << ControlRole::SelectionBar << "Select track";
    // A name that matches no pattern falls back to Button, and the empty short name says that the
    // table has none for it.
    QTest::newRow("anything else") << "ps_raceresults_mc" << false << ControlRole::Button << "";
}

void AccessibilityRulesTest::rolesAndShortNames()
{
    QFETCH(QString, item);
    QFETCH(bool, checkBox);
    QFETCH(ControlRole, role);
    QFETCH(QString, shortName);
    QCOMPARE(controlRoleOf(item, checkBox), role);
    QCOMPARE(shortControlName(item), shortName);
}

QTEST_APPLESS_MAIN(AccessibilityRulesTest)
#include "test_accessibility_rules.moc"
