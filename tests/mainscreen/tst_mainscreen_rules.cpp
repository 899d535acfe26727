// Decisions of the main screen without a scene: menu table and swipes, taps, the track drawing's
// scale, shrink-to-fit, the scroll hint, the calendar's highlight and the weekend texts.
#include "app/MenuRules.h"
#include "app/ViewportRules.h"
#include "app/utils/DefaultUtils.h"
#include "platform/Dialogs.h"
#include "platform/Stage.h"
#include "schedule/RaceData.h"
#include "schedule/ui/PanelRules.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace brisquel;

namespace {

// An empty argument leaves a well-formed document with no grandprix elements, which the calendar
// test uses for its season without weekends.
QString season(const QString &weekends)
{
    return QStringLiteral("<motogp><appinfo><name>Brisquel</name></appinfo><raceinfo>%1"
                          "</raceinfo></motogp>")
        .arg(weekends);
}

// Only the end date varies between weekends. The start stays 2015-04-10 even when the end is in
// May, so the calendar cases built from this depend on the end dates. Both placeholders are filled
// by a single arg call, so a percent sign inside the first value is not taken for a placeholder.
QString weekend(const QString &end, const QString &extra = {})
{
    return QStringLiteral("<grandprix circuit=\"C\" gpname=\"G\"><gpDate start=\"2015-04-10\" "
                          "end=\"%1\" offset=\"GMT+0200\" offsetminutes=\"120\"/>%2</grandprix>")
        .arg(end, extra);
}

} // namespace

class MainScreenRules : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs the private slots as tests and feeds a slot the rows of the one with the same
    // name plus "_data", so the two must be renamed together.
    void swipe_data();
    void swipe();
    void tap_data();
    void tap();
    void menuTable();
    void bottomEntries_data();
    void bottomEntries();
    void trackDrawing_data();
    void trackDrawing();
    void shrink();
    void scrollHint();
    void calendarHighlight_data();
    void calendarHighlight();
    void weekendTexts_data();
    void weekendTexts();
};

void MainScreenRules::swipe_data()
{
    QTest::addColumn<QPointF>("start");
    QTest::addColumn<QPointF>("now");
    QTest::addColumn<bool>("open");
    QTest::addColumn<bool>("onWeekChart");
    QTest::addColumn<int>("action");
    // The enum travels through the table as int, a type QFETCH already knows without a metatype
    // declaration.
    const int none = int(SwipeAction::None), opens = int(SwipeAction::Open),
              closes = int(SwipeAction::Close);
    // Three limits meet here: the start at x 99 is left of 100, the move is 200 - 99 = 101, more
    // than 100, and the drift is 349 - 300 = 49, less than 50. The next three rows push one limit
    // at a time over its edge.
    QTest::newRow("from 99, 101 right, 49 drift") << QPointF(99, 300) << QPointF(200, 349) << false << false << opens;
    QTest::newRow("from 100 does not open") << QPointF(100, 300) << QPointF(201, 349) << false << false << none;
    QTest::newRow("exactly 100 right is not enough") << QPointF(99, 300) << QPointF(199, 300) << false << false << none;
    QTest::newRow("50 drift is too much") << QPointF(99, 300) << QPointF(200, 350) << false << false << none;
    QTest::newRow("drift upwards counts too") << QPointF(10, 300) << QPointF(150, 251) << false << false << opens;
    QTest::newRow("week chart scrolls instead") << QPointF(50, 600) << QPointF(200, 600) << false << true << none;
    QTest::newRow("open menu ignores rightward") << QPointF(50, 300) << QPointF(200, 300) << true << false << none;
    // Closing has looser limits: 259 - 300 is 41 to the left, where more than 40 is needed, and a
    // drift of 124 still passes while 125 does not.
    QTest::newRow("41 left closes") << QPointF(300, 300) << QPointF(259, 424) << true << false << closes;
    QTest::newRow("40 left does not") << QPointF(300, 300) << QPointF(260, 300) << true << false << none;
    QTest::newRow("125 drift does not close") << QPointF(300, 300) << QPointF(200, 425) << true << false << none;
    // The start limit of 100 belongs to opening alone; an open menu can be closed from any of the
    // tested start positions.
    QTest::newRow("closing from the left edge") << QPointF(90, 300) << QPointF(10, 300) << true << false << closes;
    QTest::newRow("hidden menu never closes") << QPointF(300, 300) << QPointF(100, 300) << false << false << none;
}

void MainScreenRules::swipe()
{
    QFETCH(QPointF, start);
    QFETCH(QPointF, now);
    QFETCH(bool, open);
    QFETCH(bool, onWeekChart);
    QFETCH(int, action);
    QCOMPARE(int(swipeAction(start, now, open, onWeekChart)), action);
}

void MainScreenRules::tap_data()
{
    QTest::addColumn<int>("limits"); // 0 menu entry, 1 calendar tile, 2 info block
    QTest::addColumn<qint64>("ms");
    QTest::addColumn<QPointF>("moved");
    QTest::addColumn<bool>("tap");
    // The limits are inclusive, unlike those of the swipes: exactly 300 ms or 30 px is still a
    // tap.
    QTest::newRow("entry 300 ms") << 0 << qint64(300) << QPointF(0, 0) << true;
    QTest::newRow("entry 301 ms") << 0 << qint64(301) << QPointF(0, 0) << false;
    QTest::newRow("entry 30 px sideways") << 0 << qint64(100) << QPointF(-30, 0) << true;
    QTest::newRow("entry 31 px sideways") << 0 << qint64(100) << QPointF(31, 0) << false;
    QTest::newRow("entry vertical drift free") << 0 << qint64(100) << QPointF(0, 200) << true;
    // A calendar tile limits the other axis than a menu entry does: 100 px sideways is ignored
    // here, while 31 px up or down ends the tap.
    QTest::newRow("tile 30 px down") << 1 << qint64(300) << QPointF(100, 30) << true;
    QTest::newRow("tile 31 px up") << 1 << qint64(100) << QPointF(0, -31) << false;
    // The info block limits both axes at once, 15 px sideways and 5 px vertically, and allows only
    // 200 ms.
    QTest::newRow("info 200 ms, 15 x 5") << 2 << qint64(200) << QPointF(15, -5) << true;
    QTest::newRow("info 201 ms") << 2 << qint64(201) << QPointF(0, 0) << false;
    QTest::newRow("info 6 px down") << 2 << qint64(50) << QPointF(0, 6) << false;
    QTest::newRow("info 16 px sideways") << 2 << qint64(50) << QPointF(-16, 0) << false;
}

void MainScreenRules::tap()
{
    QFETCH(int, limits);
    QFETCH(qint64, ms);
    QFETCH(QPointF, moved);
    QFETCH(bool, tap);
    // The order must match the limits column of the rows, which is used as the index.
    const TapLimits table[] = {kMenuEntryTap, kCalendarTileTap, kInfoBlockTap};
    QCOMPARE(isTap(ms, moved, table[limits]), tap);
}

void MainScreenRules::menuTable()
{
    const QList<MenuEntry> &entries = menuEntries();
    QCOMPARE(entries.size(), 11);
    QList<int> numbers;
    for (int i = 0; i < entries.size(); ++i) {
        numbers.append(entries.at(i).number);
        // The first nine entries hang from the top at a pitch of 52, from 64 down to 64 + 52 * 8 =
        // 480. The last two are placed from the bottom edge and are checked in bottomEntries.
        if (i < 9)
            QCOMPARE(menuEntryY(entries.at(i), 800), 64 + 52 * i);
    }
    // The list is in table order, not sorted by number. The parentheses keep the commas in the
    // braces from splitting the macro's arguments.
    QCOMPARE(numbers, (QList<int>{7, 1, 3, 5, 2, 4, 6, 8, 11, 10, 12}));
    // The lookup goes by the entry's number, not its position: number 8 sits at index 7.
    QCOMPARE(menuEntry(8)->title, QStringLiteral("Weather history"));
    QCOMPARE(menuEntry(8)->eventLabel, QStringLiteral("weatherHistory"));
    QCOMPARE(menuEntry(10)->pageView, QStringLiteral("Settingspage_Loaded"));
    QCOMPARE(menuEntry(12)->eventLabel, QStringLiteral("Exit app through menu"));
    // A number missing from the table gives an empty optional, so a caller must check before
    // dereferencing.
    QVERIFY(!menuEntry(9).has_value());
}

void MainScreenRules::bottomEntries_data()
{
    QTest::addColumn<int>("stageHeight");
    QTest::addColumn<int>("settingsY");
    QTest::addColumn<int>("exitY");
    // Settings sits 104 above the bottom edge and Exit 52 above it: 800 - 104 = 696 and 800 - 52 =
    // 748. The second row shows both following a taller stage.
    QTest::newRow("800") << 800 << 696 << 748;
    QTest::newRow("854") << 854 << 750 << 802;
}

void MainScreenRules::bottomEntries()
{
    QFETCH(int, stageHeight);
    QFETCH(int, settingsY);
    QFETCH(int, exitY);
    QCOMPARE(menuEntryY(*menuEntry(10), stageHeight), settingsY);
    QCOMPARE(menuEntryY(*menuEntry(12), stageHeight), exitY);
    QCOMPARE(menuEntry(10)->title, QStringLiteral("Settings"));
    QCOMPARE(menuEntry(12)->title, QStringLiteral("Exit"));
}

void MainScreenRules::trackDrawing_data()
{
    QTest::addColumn<QSizeF>("natural");
    QTest::addColumn<QSizeF>("shown");
    QTest::addColumn<double>("y");
    // A ratio of 400 / 300, above 1.3, fixes the width at 205, so the height is 205 * 300 / 400 =
    // 153.75. The drawing is centred in a band 216 high that begins at 59.
    QTest::newRow("400x300 is wide") << QSizeF(400, 300) << QSizeF(205, 153.75) << (216 - 153.75) / 2 + 59;
    QTest::newRow("300x300 by height") << QSizeF(300, 300) << QSizeF(160, 160) << 87.0;
    // The ratio decides, not the resulting width: exactly 1.3 still scales to height 160, although
    // 208 is then wider than the 205 given to wide pictures.
    QTest::newRow("ratio 1.3 by height") << QSizeF(130, 100) << QSizeF(208, 160) << 87.0;
    QTest::newRow("tall") << QSizeF(100, 200) << QSizeF(80, 160) << 87.0;
    // A picture without size must not cause a division by zero; it stays empty and lands on the
    // middle of the band, 216 / 2 + 59 = 167.
    QTest::newRow("empty picture") << QSizeF(0, 0) << QSizeF(0, 0) << 167.0;
}

void MainScreenRules::trackDrawing()
{
    QFETCH(QSizeF, natural);
    QFETCH(QSizeF, shown);
    QFETCH(double, y);
    const QSizeF size = trackDrawingSize(natural);
    QCOMPARE(size, shown);
    QCOMPARE(trackDrawingY(size.height()), y);
}

void MainScreenRules::shrink()
{
    // 10 px of width per pixel size: 24 px would be 240 wide.
    const auto width = [](int size) { return size * 10.0; };
    // A width exactly equal to the space counts as fitting.
    QCOMPARE(shrinkToFit(24, 240, width), 24);
    QCOMPARE(shrinkToFit(24, 239, width), 23);
    QCOMPARE(shrinkToFit(24, 120.5, width), 12);
    // The size never drops below 1 here, even though nothing fits into a width of 0.
    QCOMPARE(shrinkToFit(24, 0, width), 1);
    // Each measurement loads a font size: a proportional text takes three, not one per size.
    int measured = 0;
    QCOMPARE(shrinkToFit(24, 120.5, [&](int size) { ++measured; return size * 10.0; }), 12);
    QCOMPARE(measured, 3);
    // Widths that do not grow in proportion still get the largest size that fits.
    QCOMPARE(shrinkToFit(24, 200, [](int size) { return 40 + size * 8.0; }), 20);
    // Scaling 24 in proportion would give 24 * 100 / 576, about 4, yet 10 * 10 = 100 still fits,
    // so a proportional estimate alone is not enough.
    QCOMPARE(shrinkToFit(24, 100, [](int size) { return double(size * size); }), 10);
}

void MainScreenRules::scrollHint()
{
    // The content must exceed the view by more than 40: 776 - 736 is exactly 40 and shows no hint.
    QVERIFY(!scrollHintActive(776, 736));
    QVERIFY(scrollHintActive(777, 736));
    // Halfway through the scroll range the hint is halfway down its track.
    QCOMPARE(scrollHintY(64, 50, 736, 60, 836), 64 + 50 * 676.0 / 100);
    // At the end of the range, 836 - 736 = 100, the hint has travelled its full 736 - 60 = 676 and
    // its lower edge meets that of the view.
    QCOMPARE(scrollHintY(64, 100, 736, 60, 836), 64 + 676.0);
}

void MainScreenRules::calendarHighlight_data()
{
    QTest::addColumn<QString>("now");
    QTest::addColumn<int>("index");
    QTest::newRow("before the season") << "2015-01-01T00:00:00" << 0;
    QTest::newRow("second weekend") << "2015-04-20T12:00:00" << 1;
    // A weekend whose end equals the current time is already over, so the highlight moves on to
    // the third tile.
    QTest::newRow("end equal is past") << "2015-05-03T23:59:00" << 2;
    QTest::newRow("after the season: first tile") << "2015-12-01T00:00:00" << 0;
}

void MainScreenRules::calendarHighlight()
{
    QFETCH(QString, now);
    QFETCH(int, index);
    const RaceData data = RaceData::parse(
        season(weekend("2015-04-12 23:59") + weekend("2015-05-03 23:59")
               + weekend("2015-05-17 23:59")));
    QVERIFY(data.isValid());
    QCOMPARE(calendarHighlightIndex(data, QDateTime::fromString(now, Qt::ISODate)), index);
    // With no weekends the result is 0 at any time, so reading the real clock does not make this
    // check unstable.
    QCOMPARE(calendarHighlightIndex(RaceData::parse(season({})), QDateTime::currentDateTime()), 0);
}

void MainScreenRules::weekendTexts_data()
{
    QTest::addColumn<QString>("timeZone");
    QTest::addColumn<QString>("altdate");
    QTest::addColumn<QString>("practiceDate");
    QTest::addColumn<QString>("practice2Date");
    QTest::addColumn<QStringList>("times");
    // Track at +02:00, device (Amsterdam, summer) at +02:00 as well in the test zone: pick a
    // track at -05:00 so that "m" moves every time by seven hours.
    QTest::newRow("track time, no altdate") << "t" << "" << "Fri 10 April" << ""
        << QStringList{"09:55", "14:05", "09:55", "13:30", "14:10", "14:35", "09:40", "14:00"};
    // For example, 09:55 at -05:00 is 14:55 UTC and 16:55 at +02:00. Only the times are converted;
    // the dates stay as they are at the track.
    QTest::newRow("device time") << "m" << "" << "Fri 10 April" << ""
        << QStringList{"16:55", "21:05", "16:55", "20:30", "21:10", "21:35", "16:40", "21:00"};
    // An alternative date takes over the first practice date and pushes 10 April into the second
    // one, which is otherwise empty. The times do not change.
    QTest::newRow("altdate practice") << "t" << "2015-04-09" << "Thu 9 April" << "Fri 10 April"
        << QStringList{"09:55", "14:05", "09:55", "13:30", "14:10", "14:35", "09:40", "14:00"};
    QTest::newRow("device time with altdate") << "m" << "2015-04-09" << "Thu 9 April"
        << "Fri 10 April"
        << QStringList{"16:55", "21:05", "16:55", "20:30", "21:10", "21:35", "16:40", "21:00"};
}

void MainScreenRules::weekendTexts()
{
    QFETCH(QString, timeZone);
    QFETCH(QString, altdate);
    QFETCH(QString, practiceDate);
    QFETCH(QString, practice2Date);
    QFETCH(QStringList, times);
    // Declared first, so the directory is removed only after the objects below are destroyed. A
    // new directory per row keeps a stored time zone from reaching the next one.
    QTemporaryDir dir;
    Stage stage(DeviceFacts{});
    NativeDialogs dialogs;
    DefaultUtils root(&stage, &dialogs);
    root.openStore(dir.path());
    // The store has to be open before this, and the choice saved before the texts are built, since
    // they are made from root.
    root.saveLocalItem(QStringLiteral("timeZone"), StoreValue::text(timeZone));
    const RaceData data = RaceData::parse(season(QStringLiteral(
        "<grandprix circuit=\"Circuit of the Americas\" gpname=\"Grand Prix of The Americas\">"
        "<gpDate start=\"2015-04-10\" end=\"2015-04-12 23:59\" offset=\"GMT-0500\" offsetminutes=\"-300\"/>"
        "<session1 start=\"2015-04-10\" length=\"0.75\"/><session2 start=\"2015-04-11\" length=\"0.25\"/>"
        "<session3 start=\"2015-04-12\" length=\"0.75\"/>"
        "<schedule fp1=\"09:55\" fp2=\"14:05\" fp3=\"09:55\" fp4=\"13:30\" q1=\"14:10\" q2=\"14:35\" "
        "wup=\"09:40\" rac=\"14:00\"/><altdate fp1=\"%1\"/><gpinfo gpno=\"2\"/></grandprix>").arg(altdate)));
    // The namespace is spelled out because inside this class the plain name finds the test slot,
    // which hides the function.
    const WeekendTexts texts = brisquel::weekendTexts(root, data.weekend(0));
    QCOMPARE(texts.gpNo, QStringLiteral("2"));
    QCOMPARE(texts.trackName, QStringLiteral("CIRCUIT OF THE AMERICAS"));
    QCOMPARE(texts.countryName, QStringLiteral("GRAND PRIX OF THE AMERICAS"));
    QCOMPARE(texts.practiceDate, practiceDate);
    QCOMPARE(texts.practice2Date, practice2Date);
    QCOMPARE(texts.qualifyDate, QStringLiteral("Sat 11 April"));
    QCOMPARE(texts.raceDate, QStringLiteral("Sun 12 April"));
    QCOMPARE(texts.times, times);
}

// Supplies main with an application object. The moc output is included below because the Q_OBJECT
// class is defined in this source file, not in a header.
QTEST_MAIN(MainScreenRules)
#include "tst_mainscreen_rules.moc"
