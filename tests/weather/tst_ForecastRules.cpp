// Selection, search, colour and label rules of the forecast components, without a scene.
#include "weather/Forecast.h"
#include "weather/ForecastRules.h"

#include <QTest>


using namespace brisquel;

namespace {

// Builds a date in 2015 in local time. The month comes last and defaults to April, so most rows
// give only day and hour; 1 May at 14:00 is at(1, 14, 0, 5).
QDateTime at(int day, int hour, int minute = 0, int month = 4)
{
    return QDateTime(QDate(2015, month, day), QTime(hour, minute));
}

/// Consecutive periods of `hours` each, starting at `first`.
QList<PeriodSpan> periods(const QDateTime &first, int count, int hours)
{
    // Each span ends exactly where the next one starts, so the list has neither gaps nor overlaps:
    // periods(at(8, 0), 40, 6) runs from 8 April 0:00 to 18 April 0:00, and its last period starts
    // on 17 April at 18:00.
    QList<PeriodSpan> spans;
    for (int i = 0; i < count; ++i)
        spans.append({first.addSecs(i * hours * 3600), first.addSecs((i + 1) * hours * 3600)});
    return spans;
}

// Turns an expected start time into an index, so that data rows can name a time instead of a
// position. A start that is not in the list gives -1, which makes the comparison fail instead of
// reading past the list.
int positionOf(const QList<PeriodSpan> &spans, const QDateTime &start)
{
    for (int i = 0; i < spans.size(); ++i)
        if (spans[i].start == start)
            return i;
    return -1;
}

// Passed to the rules that take a text function. It returns its input unchanged, so the expected
// sentences can be written out as plain English.
QString identity(const QString &text)
{
    return text;
}

} // namespace

// Qt Test runs each private slot as a test. A slot whose name ends in _data fills the table for
// the slot without that ending, which then runs once per row. QFETCH looks columns up by name, so
// name and type must agree with addColumn. Since Q_OBJECT stands in a .cpp file, the moc include
// at the end is needed too.
class ForecastRulesTest : public QObject {
    Q_OBJECT
private slots:
    void search_data()
    {
        // Rows give the period length, the session and the start of the period that the search
        // must pick. The length is in hours and may be fractional: 0.75 is 45 minutes.
        QTest::addColumn<int>("periodHours");
        QTest::addColumn<QDateTime>("sessionStart");
        QTest::addColumn<double>("lengthHours");
        QTest::addColumn<QDateTime>("chosenStart");
        QTest::newRow("hour 14:00-14:45") << 1 << at(12, 14) << 0.75 << at(12, 14);
        // The session touches two hour periods, 14:00 for 60 minutes and 15:00 for 45. The one
        // covered longer is expected.
        QTest::newRow("hour 14:00-15:45 keeps the longer cover") << 1 << at(12, 14) << 1.75 << at(12, 14);
        // The 14:00 period ends exactly when the session does and is passed over, so the expected
        // match is the 13:00 period, although that one ends as the session starts.
        QTest::newRow("hour 14:00-15:00 skips the period ending at session end")
            << 1 << at(12, 14) << 1.0 << at(12, 13);
        QTest::newRow("day 14:00-15:00") << 6 << at(12, 14) << 1.0 << at(12, 12);
        // The same rule with six hour periods: 12:00-18:00 ends together with the session, so the
        // period before it, from 6:00, is expected.
        QTest::newRow("day 12:00-18:00 ends with its period") << 6 << at(12, 12) << 6.0 << at(12, 6);
    }
    void search()
    {
        QFETCH(int, periodHours);
        QFETCH(QDateTime, sessionStart);
        QFETCH(double, lengthHours);
        QFETCH(QDateTime, chosenStart);
        // Both period lengths fill the same three days: 72 periods of one hour or 12 of six hours,
        // from 11 April 0:00.
        const QList<PeriodSpan> spans = periods(at(11, 0), 72 / periodHours, periodHours);
        const QDateTime end = sessionStart.addSecs(qint64(lengthHours * 3600));
        const SessionMatch m = searchSession(spans, sessionStart, end);
        QCOMPARE(m.match, positionOf(spans, chosenStart));
        // The last start belongs to the whole list and not to the match; daysUntilForecast later
        // measures from it.
        QCOMPARE(*m.lastStart, spans.last().start);
        // The chosen period must also pass the day check, even when it is the one before the
        // session: 13:00 on 12 April is still the session's day.
        QVERIFY(dayCheck(sessionStart, end, spans[m.match]));
    }

    void searchBeyondAndPassed_data()
    {
        QTest::addColumn<QList<PeriodSpan>>("spans");
        QTest::addColumn<QDateTime>("sessionStart");
        QTest::addColumn<QString>("text");
        // Day periods of 8 to 17 April; the last starts on 17 April 18:00.
        const auto days = periods(at(8, 0), 40, 6);
        // 3.4 days after 17 April 18:00 is 21 April 3:36. The fraction is rounded to the nearest
        // whole day.
        QTest::newRow("3.4 days beyond rounds to 3")
            << days << at(17, 18).addSecs(qint64(3.4 * 86400)) << "Race forecast available in 3 day(s)";
        // 2.5 days after the last start is 20 April 6:00; an exact half goes up.
        QTest::newRow("2.5 days beyond rounds up to 3")
            << days << at(17, 18).addSecs(qint64(2.5 * 86400)) << "Race forecast available in 3 day(s)";
        // The session on 5 April lies before the first period on 8 April, so there is no number of
        // days to wait and the other text is expected.
        QTest::newRow("before the forecast has passed")
            << days << at(5, 14) << "Race has passed. Forecast not available";
        // Hour periods up to 17 April 21:00: 0.3 days after the last start is the next day.
        QTest::newRow("0.3 days beyond has passed")
            << periods(at(15, 22), 47, 1) << at(17, 20).addSecs(qint64(0.3 * 86400))
            << "Race has passed. Forecast not available";
    }
    void searchBeyondAndPassed()
    {
        QFETCH(QList<PeriodSpan>, spans);
        QFETCH(QDateTime, sessionStart);
        QFETCH(QString, text);
        const QDateTime end = sessionStart.addSecs(2700);
        const SessionMatch m = searchSession(spans, sessionStart, end);
        // The search gives a usable index even when no period suits the session. It is the day
        // check that refuses the match, so callers need both steps.
        QVERIFY(!dayCheck(sessionStart, end, spans[m.match]));
        // In the 0.3 day row the session starts on 18 April at 3:12. That is another calendar day
        // than the last period, so the day check refuses it, yet the distance rounds to 0 and the
        // text says the race has passed.
        const int days = daysUntilForecast(sessionStart, *m.lastStart);
        QCOMPARE(notAvailableText(identity, QStringLiteral("Race"), days), text);
    }

    void searchEmptyAndUnreadable()
    {
        const SessionMatch none = searchSession({}, at(12, 14), at(12, 15));
        // With an empty list the match is 0 although there is no element 0. The missing lastStart
        // is what tells a caller not to index the list.
        QCOMPARE(none.match, 0);
        QVERIFY(!none.lastStart);
        QCOMPARE(noForecastText(QStringLiteral("Race")), QStringLiteral("Race \u2014"));

        // One period whose times could not be read: both are invalid QDateTime values. Unlike the
        // empty list it has an element, so match can be used as an index and lastStart is set,
        // though it holds an invalid time.
        const QList<PeriodSpan> broken{{QDateTime(), QDateTime()}};
        const SessionMatch m = searchSession(broken, at(12, 14), at(12, 15));
        QVERIFY(!dayCheck(at(12, 14), at(12, 15), broken[m.match]));
        // An invalid last start must give 0 days and not an arbitrary distance.
        QCOMPARE(daysUntilForecast(at(12, 14), *m.lastStart), 0);
    }

    void dayCheckKeys_data()
    {
        QTest::addColumn<QDateTime>("sessionStart");
        QTest::addColumn<QDateTime>("sessionEnd");
        QTest::addColumn<QDateTime>("periodStart");
        QTest::addColumn<QDateTime>("periodEnd");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("same day") << at(12, 14) << at(12, 15) << at(12, 12) << at(12, 18) << true;
        // The period starts the evening before; its end at 0:00 on 12 April is enough to match the
        // session's day.
        QTest::newRow("period ends on session day") << at(12, 0, 30) << at(12, 1) << at(11, 18) << at(12, 0) << true;
        // Here it is the session that crosses midnight. Its start day, the 11th, does not occur in
        // the period, but its end day does.
        QTest::newRow("session ends next day") << at(11, 23) << at(12, 1) << at(12, 0) << at(12, 6) << true;
        QTest::newRow("other day") << at(14, 14) << at(14, 15) << at(12, 12) << at(12, 18) << false;
        // Only day and month are compared: a period of 12 April 2014 is accepted for a session on
        // 12 April 2015.
        QTest::newRow("year ignored") << at(12, 14) << at(12, 15)
                                      << at(12, 12).addYears(-1) << at(12, 18).addYears(-1) << true;
    }
    void dayCheckKeys()
    {
        QFETCH(QDateTime, sessionStart);
        QFETCH(QDateTime, sessionEnd);
        QFETCH(QDateTime, periodStart);
        QFETCH(QDateTime, periodEnd);
        QFETCH(bool, accepted);
        QCOMPARE(dayCheck(sessionStart, sessionEnd, {periodStart, periodEnd}), accepted);
    }

    void countWindow_data()
    {
        QTest::addColumn<QList<QDateTime>>("starts");
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("hourMode");
        const QDateTime s = at(12, 14);
        // The window reaches from 5 hours before the session start to 9 hours after it, here 9:00
        // to 23:00, both edges included. Two starts inside are enough for hour mode.
        QTest::newRow("both edges count") << QList<QDateTime>{s.addSecs(-5 * 3600), s.addSecs(9 * 3600)} << 2 << true;
        // One second beyond either edge no longer counts.
        QTest::newRow("just outside both edges")
            << QList<QDateTime>{s.addSecs(-5 * 3600 - 1), s.addSecs(9 * 3600 + 1)} << 0 << false;
        // The second start is 13 April 0:00, an hour past the window. A single period is not
        // enough for hour mode.
        QTest::newRow("one inside") << QList<QDateTime>{s, s.addSecs(10 * 3600)} << 1 << false;
        QTest::newRow("none") << QList<QDateTime>{} << 0 << false;
    }
    void countWindow()
    {
        QFETCH(QList<QDateTime>, starts);
        QFETCH(int, count);
        QFETCH(bool, hourMode);
        QList<PeriodSpan> spans;
        for (const QDateTime &start : starts)
            spans.append({start, start.addSecs(3600)});
        // The count is checked first, and a failed QCOMPARE leaves the test, so the mode below is
        // judged on a count the rule really produced.
        QCOMPARE(countHourWindow(spans, at(12, 14)), count);
        QCOMPARE(modeForCount(count) == ForecastMode::Hour, hourMode);
    }

    void selection_data()
    {
        QTest::addColumn<QList<PeriodSpan>>("spans");
        QTest::addColumn<QDateTime>("sessionStart");
        QTest::addColumn<bool>("hourMode");
        QTest::addColumn<QDateTime>("firstStart");
        QTest::addColumn<int>("curve");
        QTest::addColumn<int>("bars");
        const auto hours = periods(at(11, 0), 72, 1);
        // The window is 9:05 to 23:05, so the first start inside is 10:00 and the last 23:00,
        // which makes 14 curve points. In the rows with more than eight points there are six fewer
        // bars than points: 14 gives 8, 15 gives 9 and 9 gives 3.
        QTest::newRow("hour 14:05: 10:00-23:00, eight bars")
            << hours << at(12, 14, 5) << true << at(12, 10) << 14 << 8;
        QTest::newRow("hour 14:00 includes both edges: 15 periods, nine bars")
            << hours << at(12, 14) << true << at(12, 9) << 15 << 9;
        // Up to eight points each period keeps its bar; the next row, with one period more, drops
        // to three.
        QTest::newRow("hour, exactly eight") << periods(at(12, 14), 8, 1) << at(12, 14) << true
                                             << at(12, 14) << 8 << 8;
        QTest::newRow("hour, nine leave three bars") << periods(at(12, 14), 9, 1) << at(12, 14)
                                                     << true << at(12, 14) << 9 << 3;
        const auto days = periods(at(8, 18), 40, 6);
        // Day mode takes the 18:00 period of 11 April and then 0:00, 6:00, 12:00 and 18:00 of the
        // session's day.
        QTest::newRow("day: previous evening and the day's four")
            << days << at(12, 14) << false << at(11, 18) << 5 << 5;
        // The list does contain 30 April 18:00, but it is left out for a session on the 1st, so
        // four periods remain instead of five.
        QTest::newRow("day on the 1st: no evening before")
            << periods(at(29, 18), 16, 6) << at(1, 14, 0, 5) << false << at(1, 0, 0, 5) << 4 << 4;
        // No period falls on 25 April, so both lists are empty. The invalid first start is a
        // filler that the test does not read.
        QTest::newRow("day beyond the document") << days << at(25, 14) << false << QDateTime() << 0 << 0;
    }
    void selection()
    {
        QFETCH(QList<PeriodSpan>, spans);
        QFETCH(QDateTime, sessionStart);
        QFETCH(bool, hourMode);
        QFETCH(QDateTime, firstStart);
        QFETCH(int, curve);
        QFETCH(int, bars);
        const ChartSelection sel = selectPeriods(
            spans, sessionStart, hourMode ? ForecastMode::Hour : ForecastMode::Day);
        QCOMPARE(sel.curve.size(), curve);
        QCOMPARE(sel.bars.size(), bars);
        // The curve and bars hold indices into spans, not the periods themselves. Calling first()
        // on an empty list is not allowed, hence the guard.
        if (curve > 0) {
            QCOMPARE(spans[sel.curve.first()].start, firstStart);
            QCOMPARE(sel.bars.first(), sel.curve.first());
        }
    }

    void colours_data()
    {
        QTest::addColumn<double>("rain");
        QTest::addColumn<double>("max");
        QTest::addColumn<uint>("hourRain");
        QTest::addColumn<uint>("hourMax");
        QTest::addColumn<uint>("week");
        // With rain below 10 a maximum of 15 does not reach the stronger colours: the maximum gets
        // the same colour as the rain. In the 12/25 row, where the rain is above 10, the maximum
        // does turn red.
        QTest::newRow("9.99/15 rain tested first") << 9.99 << 15.0 << 0xAA66CCu << 0xAA66CCu << 0x9933CCu;
        // An amount of exactly 2 still has the lowest colour, while the maximum of 3 is already in
        // the next band.
        QTest::newRow("2/3") << 2.0 << 3.0 << 0x33B5E5u << 0xAA66CCu << 0x33B5E5u;
        QTest::newRow("0/1.9") << 0.0 << 1.9 << 0x33B5E5u << 0x33B5E5u << 0x33B5E5u;
        // The maximum is lower than the rain here, and its bar takes the colour of the rain.
        QTest::newRow("2.5/2") << 2.5 << 2.0 << 0xAA66CCu << 0xAA66CCu << 0x9933CCu;
        // 10 is the first amount in the orange band and 13.9 is still inside it; the 14/14 row
        // shows that 14 is already red.
        QTest::newRow("10/13.9") << 10.0 << 13.9 << 0xFF8800u << 0xFF8800u << 0xFF8800u;
        QTest::newRow("12/25") << 12.0 << 25.0 << 0xFF8800u << 0xCC0000u << 0xFF8800u;
        QTest::newRow("14/14") << 14.0 << 14.0 << 0xCC0000u << 0xCC0000u << 0xCC0000u;
        QTest::newRow("25/30") << 25.0 << 30.0 << 0xCC0000u << 0xCC0000u << 0xCC0000u;
    }
    void colours()
    {
        QFETCH(double, rain);
        QFETCH(double, max);
        QFETCH(uint, hourRain);
        QFETCH(uint, hourMax);
        QFETCH(uint, week);
        // The mask drops the top byte, where a QRgb keeps its alpha, so the expected values are
        // plain RRGGBB.
        QCOMPARE(hourRainColour(rain) & 0xFFFFFF, hourRain);
        QCOMPARE(hourMaxColour(rain, max) & 0xFFFFFF, hourMax);
        QCOMPARE(weekBarColour(rain) & 0xFFFFFF, week);
    }

    void barHeights_data()
    {
        QTest::addColumn<double>("mm");
        QTest::addColumn<double>("fullScale");
        QTest::addColumn<double>("height");
        QTest::addColumn<double>("expected");
        // The height is proportional to the amount: 5 / 10 * 68 = 34. Amounts above full scale
        // stop at the full height, so a bar cannot grow out of its chart.
        QTest::newRow("hour 5 mm of 68") << 5.0 << 10.0 << 68.0 << 34.0;
        QTest::newRow("hour 12 mm capped") << 12.0 << 10.0 << 68.0 << 68.0;
        QTest::newRow("week 12 mm") << 12.0 << 20.0 << 165.0 << 99.0;
        QTest::newRow("week 25 mm capped") << 25.0 << 20.0 << 165.0 << 165.0;
        QTest::newRow("none") << 0.0 << 20.0 << 165.0 << 0.0;
    }
    void barHeights()
    {
        QFETCH(double, mm);
        QFETCH(double, fullScale);
        QFETCH(double, height);
        QFETCH(double, expected);
        QCOMPARE(barHeight(mm, fullScale, height), expected);
    }

    void hourLabels_data()
    {
        QTest::addColumn<int>("chartWidth");
        QTest::addColumn<int>("bars");
        QTest::addColumn<QString>("hour");
        QTest::addColumn<QString>("amount");
        // The block widths fit (chartWidth - 23) / bars: 134 / 8 = 16.75 here, 120 / 4 = 30 in the
        // next row and 134 / 3, about 44.7, in the last. Minutes and unit appear only above 30, so
        // exactly 30 still gives the short form.
        QTest::newRow("eight blocks of 16.75") << 157 << 8 << "9" << "0.4";
        QTest::newRow("exactly 30 drops units") << 143 << 4 << "9" << "0.4";
        QTest::newRow("wider than 30") << 157 << 3 << "9:00" << "0.4mm";
    }
    void hourLabels()
    {
        QFETCH(int, chartWidth);
        QFETCH(int, bars);
        QFETCH(QString, hour);
        QFETCH(QString, amount);
        const double width = hourBlockWidth(chartWidth, bars);
        QCOMPARE(hourLabel(at(12, 9), width), hour);
        QCOMPARE(hourAmountLabel(QStringLiteral("0.4"), width), amount);
    }

    void weekLabels()
    {
        // Sunday stands at both ends, so a day number finds its name whether Sunday is counted as
        // 0 or as 7; QDate::dayOfWeek() gives 7.
        const QStringList full{"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday",
                               "Friday", "Saturday", "Sunday"};
        // Index 0 gives the word for today whatever the date is. Later entries get the weekday
        // with day and month, without leading zeros.
        QCOMPARE(weekDayLabel(0, at(11, 18), full, QStringLiteral("Today")), QStringLiteral("Today"));
        QCOMPARE(weekDayLabel(2, at(12, 0), full, QStringLiteral("Today")), QStringLiteral("Sunday 12-4"));
        QCOMPARE(weekdayName(at(13, 6), {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"}),
                 QStringLiteral("Mon"));
        QCOMPARE(weekHourLabel(at(12, 0)), QStringLiteral("0:00"));
        QCOMPARE(weekHourLabel(at(12, 18)), QStringLiteral("18:00"));
        // The unit goes on a second line, and the blank in front of it is part of the expected
        // text.
        QCOMPARE(weekAmountLabel(QStringLiteral("3.4")), QStringLiteral("3.4\n mm"));
    }

    void newDays()
    {
        // The first argument is the day of the month opened last. Without one, the first period
        // opens a day even at 18:00; after that only a change of day does.
        QVERIFY(opensNewDay(std::nullopt, at(11, 18)));
        QVERIFY(!opensNewDay(11, at(11, 18)));
        QVERIFY(opensNewDay(11, at(12, 0)));
    }

    void stripWidth_data()
    {
        QTest::addColumn<int>("periods");
        QTest::addColumn<int>("lastLabel");
        QTest::addColumn<double>("width");
        // The widths fit 35 per period, 40 * 35 = 1400, unless the last label needs more room: 100
        // from the left of its block. Block 37 needs 37 * 35 + 100 = 1395 and fits, block 38 needs
        // 1430 and block 39 needs 1465.
        QTest::newRow("label well inside") << 40 << 37 << 1400.0;
        QTest::newRow("label on the second last block") << 40 << 38 << 1430.0;
        QTest::newRow("label on the last block") << 40 << 39 << 1465.0;
    }
    void stripWidth()
    {
        QFETCH(int, periods);
        QFETCH(int, lastLabel);
        QFETCH(double, width);
        QCOMPARE(weekStripWidth(periods, lastLabel), width);
        // Without periods there is no label either, and the strip must have no width at all.
        QCOMPARE(weekStripWidth(0, std::nullopt), 0.0);
    }

    void weatherImages_data()
    {
        QTest::addColumn<QString>("symbol");
        QTest::addColumn<QString>("path");
        QTest::newRow("blanks removed") << "Light rain showers and thunder"
                                        << "img/states/Lightrainshowersandthunder.png";
        // Slashes, question mark, equals sign and hash are percent-encoded, so the symbol stays a
        // single file name below img/states and cannot begin a query or fragment. Dots are kept.
        QTest::newRow("one segment only") << "../../raceData?x=1#y"
                                          << "img/states/..%2F..%2FraceData%3Fx%3D1%23y.png";
    }
    void weatherImages()
    {
        QFETCH(QString, symbol);
        QFETCH(QString, path);
        QCOMPARE(weatherImagePath(symbol), path);
    }

    void taps_data()
    {
        QTest::addColumn<int>("ms");
        QTest::addColumn<QPointF>("moved");
        QTest::addColumn<bool>("tap");
        // Both limits are inclusive. The movement is limited per axis and not by distance: (30,
        // -30) is about 42 long and still a tap, while 31 along one axis is too far.
        QTest::newRow("at the limits") << 300 << QPointF(30, -30) << true;
        QTest::newRow("too slow") << 301 << QPointF(0, 0) << false;
        QTest::newRow("too far") << 100 << QPointF(0, 31) << false;
    }
    void taps()
    {
        QFETCH(int, ms);
        QFETCH(QPointF, moved);
        QFETCH(bool, tap);
        QCOMPARE(isTap(ms, moved, kSessionTap), tap);
    }

    void clearingShifts_data()
    {
        // A chart 157 x 68 with a row of hour labels 14 high across its top right.
        QTest::addColumn<QRectF>("label");
        QTest::addColumn<QRectF>("bounds");
        QTest::addColumn<QPointF>("shift");
        const QRectF chart(0, 0, 157, 68);
        QTest::newRow("clear: stays") << QRectF(0, 20, 20, 12) << chart << QPointF(0, 0);
        // Moving down by 12 puts the top of the label at 16, where the hour labels end. Touching
        // edges count as clear. Going left would take 121.
        QTest::newRow("over the hours: the least move is down")
            << QRectF(130, 4, 20, 12) << chart << QPointF(0, 12);
        // The right edge is at 42 and the first hour label begins at 29, so 13 to the left is
        // enough, against 14 downwards.
        QTest::newRow("left of the hours: the least move is left")
            << QRectF(22, 2, 20, 20) << chart << QPointF(-13, 0);
        // Moved down, the label would end at 28, outside bounds 20 high. The gaps between the hour
        // labels are only 4 wide, so it must pass them all: from 150 back to 29 is 121.
        QTest::newRow("no room below: sideways") << QRectF(130, 4, 20, 12) << QRectF(0, 0, 157, 20)
                                                 << QPointF(-121, 0);
        // The bounds begin at x 27 and are 16 high, so neither direction leaves room. The label
        // then stays where it is, overlap included.
        QTest::newRow("no room at all: stays") << QRectF(30, 4, 20, 12) << QRectF(27, 0, 130, 16)
                                               << QPointF(0, 0);
    }
    void clearingShifts()
    {
        QFETCH(QRectF, label);
        QFETCH(QRectF, bounds);
        QFETCH(QPointF, shift);
        QList<QRectF> hours;
        // Gives nine rectangles, 12 wide and 16 apart, with left edges from 29 to 157, each
        // reaching from y 2 to y 16.
        for (double x = 27; x < 157; x += 16)
            hours << QRectF(x + 2, 2, 12, 14);
        QCOMPARE(clearingShift(label, hours, bounds), shift);
    }

    void periodRain_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("maxvalue");   // "-": the attribute is absent
        QTest::addColumn<bool>("rain");
        QTest::newRow("dry, no range") << "0" << "-" << false;
        QTest::newRow("a tenth of rain") << "0.1" << "-" << true;
        // The maximum has to be above 0.2 to count as rain, while the amount itself counts from
        // 0.1 in the row before.
        QTest::newRow("dry, maximum 0.2 is not above") << "0" << "0.2" << false;
        QTest::newRow("dry, maximum 0.3") << "0" << "0.3" << true;
        // Either amount is enough: a maximum of 0 does not cancel the 0.4.
        QTest::newRow("rain with maximum 0") << "0.4" << "0" << true;
        QTest::newRow("unreadable amounts read as 0") << "n/a" << "" << false;
    }
    void periodRain()
    {
        QFETCH(QString, value);
        QFETCH(QString, maxvalue);
        QFETCH(bool, rain);
        ForecastPeriod p;
        p.precipitation = value;
        // Leaves maxPrecipitation unset for "-". That differs from the empty text in the last row,
        // which is set but reads as 0.
        if (maxvalue != QLatin1String("-"))
            p.maxPrecipitation = maxvalue;
        QCOMPARE(p.hasRain(), rain);
    }

    void rainRisk_data()
    {
        QTest::addColumn<QList<PeriodSpan>>("spans");
        QTest::addColumn<QList<bool>>("rain");
        QTest::addColumn<QDateTime>("sessionStart");
        QTest::addColumn<double>("lengthHours");
        QTest::addColumn<int>("risk");   // -1: none
        const auto hours = periods(at(12, 8), 12, 1);   // 08:00 .. 20:00
        QList<bool> wetAt14(12, false);
        // Index 6 is the period 14:00-15:00, as the list starts at 8:00.
        wetAt14[6] = true;
        QTest::newRow("hour, inside its one wet period") << hours << wetAt14 << at(12, 14, 10) << 0.75 << 100;
        // 13:30-14:30 touches the 13:00 and 14:00 periods. Each counts as one however little of it
        // is covered, so one wet of two gives 50.
        QTest::newRow("hour, partly covered periods count whole")
            << hours << wetAt14 << at(12, 13, 30) << 1.0 << 50;
        // Periods that only touch the session are left out at both ends; otherwise the wet one
        // from 14:00 to 15:00 would raise the risk here and in the next row.
        QTest::newRow("hour, a period ending at the start is not covered")
            << hours << wetAt14 << at(12, 15) << 1.0 << 0;
        QTest::newRow("hour, a period starting at the end is not covered")
            << hours << wetAt14 << at(12, 13) << 1.0 << 0;
        QTest::newRow("hour, 1 of 3 rounds to 33") << hours << wetAt14 << at(12, 13, 30) << 2.0 << 33;
        QList<bool> wetTwo = wetAt14;
        wetTwo[7] = true;
        QTest::newRow("hour, 2 of 3 rounds to 67") << hours << wetTwo << at(12, 13, 30) << 2.0 << 67;
        // 9:00-17:00 covers eight periods with one wet: 12.5 percent, rounded up to 13.
        QTest::newRow("hour, 1 of 8 rounds half up to 13") << hours << wetAt14 << at(12, 9) << 8.0 << 13;
        const auto days = periods(at(12, 0), 4, 6);     // 00-06, 06-12, 12-18, 18-24
        QTest::newRow("day, a session across two periods")
            << days << QList<bool>{false, false, true, false} << at(12, 11) << 2.0 << 50;
        QTest::newRow("day, inside one period") << days << QList<bool>{true, true, false, true} << at(12, 14) << 0.75 << 0;
        // The session is on the day after the last period. The result is no value instead of 0,
        // because 0 would claim a dry forecast.
        QTest::newRow("no covered period") << days << QList<bool>{true, true, true, true} << at(13, 14) << 0.75 << -1;
        // A period with either its start or its end missing is skipped, so these two wet periods
        // yield no risk.
        QTest::newRow("unreadable times cover nothing")
            << QList<PeriodSpan>{{QDateTime(), at(12, 18)}, {at(12, 12), QDateTime()}} << QList<bool>{true, true}
            << at(12, 14) << 0.75 << -1;
        QTest::newRow("empty document") << QList<PeriodSpan>{} << QList<bool>{} << at(12, 14) << 0.75 << -1;
    }
    void rainRisk()
    {
        QFETCH(QList<PeriodSpan>, spans);
        QFETCH(QList<bool>, rain);
        QFETCH(QDateTime, sessionStart);
        QFETCH(double, lengthHours);
        QFETCH(int, risk);
        const auto got = rainRiskPercent(spans, rain, sessionStart, sessionStart.addSecs(qint64(lengthHours * 3600)));
        // A percentage is never negative, so -1 can stand for the missing value without hiding a
        // real 0.
        QCOMPARE(got.value_or(-1), risk);
    }

    void rainTrends_data()
    {
        QTest::addColumn<int>("risk");       // -1: none
        QTest::addColumn<int>("previous");   // -1: none
        QTest::addColumn<QString>("trend");
        QTest::addColumn<QString>("sentence");
        QTest::newRow("up") << 40 << 20 << "up" << "Rain risk 40%, up from 20% at the previous forecast";
        QTest::newRow("down") << 0 << 100 << "down" << "Rain risk 0%, down from 100% at the previous forecast";
        // The trend name is the same as for a missing previous value; only the sentence tells the
        // two cases apart.
        QTest::newRow("unchanged") << 33 << 33 << "none" << "Rain risk 33%, unchanged since the previous forecast";
        QTest::newRow("no previous value") << 40 << -1 << "none" << "Rain risk 40%";
        // Without a current risk there is no sentence, even if a previous value is known.
        QTest::newRow("no risk now") << -1 << 20 << "none" << "";
    }
    void rainTrends()
    {
        QFETCH(int, risk);
        QFETCH(int, previous);
        QFETCH(QString, trend);
        QFETCH(QString, sentence);
        // The columns are plain int, so negative numbers are turned into an empty optional here. 0
        // remains a real value, as the "down" row needs.
        const auto optional = [](int v) { return v < 0 ? std::nullopt : std::optional<int>(v); };
        QCOMPARE(rainTrendName(rainTrend(optional(risk), optional(previous))), trend);
        QCOMPARE(rainRiskSentence(identity, optional(risk), optional(previous)), sentence);
    }
};

// This main creates no application object. The tests can do without one as they call the rules
// directly; a test that needs an event loop would need another macro.
QTEST_APPLESS_MAIN(ForecastRulesTest)
#include "tst_ForecastRules.moc"
