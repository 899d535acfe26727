/*
 * Checks how a race weekend in XML becomes an iCalendar file: event times in UTC, line folding,
 * text escaping, uids, names, time zone and file name. A test takes the Austin fixture, changes it
 * with old/new text pairs through weekendOf, and passes the parsed weekend to weekendCalendar with
 * a fixed stamp, a zone id and a translating function. The result is read back from its event list
 * or from its bytes, which contentLines unfolds and propertyValue searches. The last test hands
 * the file to an outside parser, so the writer is not judged only by the helpers here.
 */
#include "schedule/WeekendCalendar.h"

#include "IcsReader.h"

#include <QDomDocument>
#include <QJsonArray>
#include <QTemporaryDir>
#include <QTest>

using namespace brisquel;

namespace {

/// A standard weekend west of UTC; rows edit it by plain text replacement.
const char *const kAustin = R"(<grandprix city="Austin" circuit="Circuit of the Americas"
    gpname="Grand Prix of The Americas" shortname="Las Americas Tx" ccode="US" lat="30.1328" lon="-97.6411">
  <gpDate start="2015-04-10" end="2015-04-12 23:59" offset="GMT-0500" offsetminutes="-300"/>
  <session1 start="2015-04-10" length="0.75"/>
  <session2 start="2015-04-11" length="0.25"/>
  <session3 start="2015-04-12" length="0.75"/>
  <schedule fp1="09:55" fp2="14:05" fp3="09:50" fp4="13:30" q1="14:10" q2="14:35" wup="09:40" rac="14:00"/>
  <altdate fp1=""/>
  <gpinfo gpno="2"/>
</grandprix>)";

// Fixed rather than the current time, so that DTSTAMP can be compared literally: it must come out
// as 20150401T083000Z.
const QDateTime kStamp(QDate(2015, 4, 1), QTime(8, 30), Qt::UTC);

// The translating function for tests that expect the source texts: it hands back what it gets.
QString english(const QString &text)
{
    return text;
}

/// The weekend of `xml` after replacing each `edits` pair (old, new) in turn.
RaceWeekend weekendOf(const QStringList &edits = {}, QString xml = QString::fromUtf8(kAustin))
{
    // Pairs apply in order, so a later one sees the result of the earlier ones, and each replaces
    // every occurrence of its old text. An old text that is not found changes nothing and raises
    // no error, so keep the pairs in step with the fixture's exact spelling and spacing.
    for (qsizetype i = 0; i + 1 < edits.size(); i += 2)
        xml.replace(edits.at(i), edits.at(i + 1));
    QDomDocument document;
    // An edit that breaks the XML aborts the whole run, since a test on a half-read weekend would
    // prove nothing.
    if (!document.setContent(xml))
        qFatal("fixture is not XML");
    return RaceWeekend::fromElement(document.documentElement());
}

/// "fp1 20150410T145500Z 20150410T154000Z" per event; "-" for an event without an end.
QStringList eventTimes(const WeekendCalendar &calendar)
{
    QStringList times;
    for (const CalendarEvent &event : calendar.events) {
        const QString code = event.uid.section(QLatin1Char('@'), 0, 0).section(QLatin1Char('-'), -1);
        const auto utc = [](const QDateTime &t) {
            return t.isValid() ? t.toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'")) : QStringLiteral("-");
        };
        times << code + QLatin1Char(' ') + utc(event.startUtc) + QLatin1Char(' ') + utc(event.endUtc);
    }
    return times;
}

/// The unfolded content lines of a calendar file.
QStringList contentLines(const QByteArray &content)
{
    QString text = QString::fromUtf8(content);
    // A fold is a CRLF and exactly one space. Only that one space goes; a second space after it
    // belongs to the text and stays.
    text.replace(QStringLiteral("\r\n "), QString());
    // The file ends with a CRLF, so the split leaves an empty last part, which is skipped.
    return text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
}

// The value of the property's line number `occurrence`, counted from 0, or a null string if there
// are not that many. The value is unfolded but still escaped. The colon must follow the name
// directly, so a property written with parameters is not found.
QString propertyValue(const QByteArray &content, const QString &name, int occurrence = 0)
{
    int seen = 0;
    for (const QString &line : contentLines(content)) {
        // The && makes `seen` advance only on lines that carry this property.
        if (line.startsWith(name + QLatin1Char(':')) && seen++ == occurrence)
            return line.mid(name.size() + 1);
    }
    return {};
}

} // namespace

// Qt Test runs a slot once per row of the slot with the same name plus _data. QFETCH finds a
// column by name, so the names and types there must match those in addColumn.
class WeekendCalendarTest : public QObject {
    Q_OBJECT

private slots:
    void sessionTimesInUtc_data()
    {
        QTest::addColumn<QStringList>("edits");
        QTest::addColumn<QStringList>("times");
        // Lengths are in hours: 09:55 at UTC-5 is 14:55Z, and 0.75 hours later is 15:40Z. fp3 and
        // fp4 take place on session2's day yet last 45 minutes, while q1 and q2 take its 0.25
        // hours, 15 minutes.
        QTest::newRow("west of UTC, day lengths per session")
            << QStringList{}
            << QStringList{"fp1 20150410T145500Z 20150410T154000Z", "fp2 20150410T190500Z 20150410T195000Z",
                           "fp3 20150411T145000Z 20150411T153500Z", "fp4 20150411T183000Z 20150411T191500Z",
                           "q1 20150411T191000Z 20150411T192500Z",  "q2 20150411T193500Z 20150411T195000Z",
                           "wup 20150412T144000Z 20150412T152500Z", "rac 20150412T190000Z 20150412T194500Z"};
        // The altdate replaces session1's day for fp1 only in its date: time, offset and the 45
        // minutes stay the same. The second pair removes the other sessions to keep the row short.
        QTest::newRow("altdate: first practice a day earlier")
            << QStringList{"<altdate fp1=\"\"/>", "<altdate fp1=\"2015-04-09\"/>", "fp2=\"14:05\" fp3=\"09:50\" fp4=\"13:30\" q1=\"14:10\" q2=\"14:35\" wup=\"09:40\" rac=\"14:00\"", ""}
            << QStringList{"fp1 20150409T145500Z 20150409T154000Z"};
        // 20:30 plus five hours is 01:30Z on the 13th, although the session's day is the 12th.
        QTest::newRow("west of UTC: an evening race is the next day in UTC")
            << QStringList{"fp1=\"09:55\" fp2=\"14:05\" fp3=\"09:50\" fp4=\"13:30\" q1=\"14:10\" q2=\"14:35\" wup=\"09:40\" rac=\"14:00\"", "rac=\"20:30\""}
            << QStringList{"rac 20150413T013000Z 20150413T021500Z"};
        // 660 minutes are 11 hours, so 10:55 becomes 23:55Z on the 9th and the end, 00:40Z, falls
        // on the 10th. The fixture's offset="GMT-0500" is left as it is, which shows that
        // offsetminutes decides.
        QTest::newRow("east of UTC: a morning session is the day before in UTC")
            << QStringList{"offsetminutes=\"-300\"", "offsetminutes=\"660\"", "fp2=\"14:05\" fp3=\"09:50\" fp4=\"13:30\" q1=\"14:10\" q2=\"14:35\" wup=\"09:40\" rac=\"14:00\"", "", "fp1=\"09:55\"", "fp1=\"10:55\""}
            << QStringList{"fp1 20150409T235500Z 20150410T004000Z"};
        // 330 minutes are 5:30 hours: 09:55 becomes 04:25Z. Rounding the offset to whole hours
        // would fail here.
        QTest::newRow("half-hour offset")
            << QStringList{"offsetminutes=\"-300\"", "offsetminutes=\"330\"", "fp2=\"14:05\" fp3=\"09:50\" fp4=\"13:30\" q1=\"14:10\" q2=\"14:35\" wup=\"09:40\" rac=\"14:00\"", ""}
            << QStringList{"fp1 20150410T042500Z 20150410T051000Z"};
        // Covers three forms: fp2 is empty, fp3 holds text that is no time, and the fp4 attribute
        // is gone altogether.
        QTest::newRow("sessions without a time, or one that does not read, are left out")
            << QStringList{"fp2=\"14:05\" fp3=\"09:50\" fp4=\"13:30\"", "fp2=\"\" fp3=\"tbc\"", "q1=\"14:10\" q2=\"14:35\" wup=\"09:40\" ", ""}
            << QStringList{"fp1 20150410T145500Z 20150410T154000Z", "rac 20150412T190000Z 20150412T194500Z"};
        // fp3, fp4, q1 and q2 hang on session2's day, so its empty start removes all four. The
        // warm-up is missing only because the edit takes it out.
        QTest::newRow("a day that does not read leaves its sessions out")
            << QStringList{"<session2 start=\"2015-04-11\"", "<session2 start=\"\"", "wup=\"09:40\" ", ""}
            << QStringList{"fp1 20150410T145500Z 20150410T154000Z", "fp2 20150410T190500Z 20150410T195000Z",
                           "rac 20150412T190000Z 20150412T194500Z"};
        // The start is still known, so the event stays; its end is an invalid QDateTime, which
        // eventTimes prints as "-".
        QTest::newRow("no length: an event without an end")
            << QStringList{"<session3 start=\"2015-04-12\" length=\"0.75\"", "<session3 start=\"2015-04-12\" length=\"\"",
                           "fp1=\"09:55\" fp2=\"14:05\" fp3=\"09:50\" fp4=\"13:30\" q1=\"14:10\" q2=\"14:35\" wup=\"09:40\" ", ""}
            << QStringList{"rac 20150412T190000Z -"};
    }

    void sessionTimesInUtc()
    {
        QFETCH(QStringList, edits);
        QFETCH(QStringList, times);
        const WeekendCalendar calendar = weekendCalendar(weekendOf(edits), kStamp, {}, english);
        QCOMPARE(eventTimes(calendar), times);
        // Counts events in the written text as well, so that the list and the file cannot drift
        // apart.
        QCOMPARE(contentLines(calendar.content).count(QStringLiteral("BEGIN:VEVENT")), times.size());
    }

    void noSessionGivesNoFile_data()
    {
        QTest::addColumn<QStringList>("edits");
        QTest::newRow("no session has a time")
            << QStringList{"fp1=\"09:55\" fp2=\"14:05\" fp3=\"09:50\" fp4=\"13:30\" q1=\"14:10\" q2=\"14:35\" wup=\"09:40\" rac=\"14:00\"", ""};
        // Renaming the opening is enough to keep the XML well formed, because the element closes
        // itself with "/>".
        QTest::newRow("no schedule at all") << QStringList{"<schedule", "<timetable"};
        // Times without the track's offset cannot be placed in UTC.
        QTest::newRow("offset missing") << QStringList{"offsetminutes=\"-300\"", ""};
        QTest::newRow("offset does not read") << QStringList{"offsetminutes=\"-300\"", "offsetminutes=\"west\""};
    }

    void noSessionGivesNoFile()
    {
        QFETCH(QStringList, edits);
        const WeekendCalendar calendar = weekendCalendar(weekendOf(edits), kStamp, {}, english);
        // Without events the content has to be empty too, not a calendar frame with nothing in it.
        QVERIFY(calendar.isEmpty());
        QVERIFY(calendar.content.isEmpty());
    }

    void foldsAt75Octets_data()
    {
        QTest::addColumn<QString>("line");
        QTest::newRow("short") << "SUMMARY:Race";
        // "X:" and 73 letters make 75 octets, the longest line that stays whole; the next row has
        // one more and must fold.
        QTest::newRow("exactly 75") << "X:" + QString(73, QLatin1Char('a'));
        QTest::newRow("76 ASCII") << "X:" + QString(74, QLatin1Char('a'));
        QTest::newRow("long ASCII") << "DESCRIPTION:" + QString(400, QLatin1Char('x'));
        // 2-, 3- and 4-octet characters that straddle every fold position.
        QTest::newRow("two octets") << "SUMMARY:" + QString(120, QChar(0xE9));
        // "SUMMARY:a" is 9 octets, so 22 euro signs fill the first line to exactly 75. Without the
        // "a" it would stop at 74.
        QTest::newRow("three octets, offset by one") << "SUMMARY:a" + QString(90, QChar(0x20AC));
        // This character is two QChars but four octets. Folding that counted or cut by QChar would
        // break the length limit or split the pair.
        QTest::newRow("four octets") << "SUMMARY:" + QString::fromUtf8("🏍").repeated(60);
        QTest::newRow("mixed") << "LOCATION:" + QString::fromUtf8("Autódromo Termas de Río Hondo, Santiago del Estero, Argentina — 🏁 ñ€").repeated(3);
    }

    void foldsAt75Octets()
    {
        QFETCH(QString, line);
        const QByteArray folded = foldCalendarLine(line);
        QVERIFY(folded.endsWith("\r\n"));
        // Without the final CRLF the split yields no empty tail. The earlier lines keep their CR,
        // which the loop checks and removes before measuring.
        const QList<QByteArray> physical = folded.chopped(2).split('\n');
        for (qsizetype i = 0; i < physical.size(); ++i) {
            QByteArray part = physical.at(i);
            if (i + 1 < physical.size()) {
                QVERIFY(part.endsWith('\r'));
                part.chop(1);
            }
            // The limit counts octets, including the leading space of a continuation line but not
            // its line break.
            QVERIFY2(part.size() <= 75, part.constData());
            if (i > 0)
                QVERIFY(part.startsWith(' '));
            // Each physical line is whole UTF-8 on its own: no character was split.
            QCOMPARE(QString::fromUtf8(part).toUtf8(), part);
            // Half a character would decode to U+FFFD, so this names the fault directly.
            QVERIFY(!QString::fromUtf8(part).contains(QChar::ReplacementCharacter));
            // The widest character has four octets, so a line can stop at 72 at the earliest: 72 +
            // 4 is 76, one too many.
            if (i + 1 < physical.size())
                QVERIFY(part.size() > 71); // folded only when the next character no longer fits
        }
        // Unfolding has to give back the very same single line, so folding neither adds nor loses
        // a character.
        QCOMPARE(contentLines(folded), QStringList{line});
    }

    void escapesText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("escaped");
        QTest::newRow("plain") << "Race - Grand Prix" << "Race - Grand Prix";
        QTest::newRow("comma and semicolon") << "Jerez, Spain; Andalusia" << "Jerez\\, Spain\\; Andalusia";
        // The text a\,b must give three backslashes before the comma: two for the backslash and
        // one for the comma. Escaping the comma first would double its new backslash too and give
        // four.
        QTest::newRow("backslash first") << "a\\,b" << "a\\\\\\,b";
        // A CRLF counts as one break, not two, and LF, CRLF and a lone CR end up as the same two
        // characters, a backslash and an n.
        QTest::newRow("line breaks") << "one\ntwo\r\nthree\rfour" << "one\\ntwo\\nthree\\nfour";
        QTest::newRow("control characters dropped, tab kept") << QString("a\x01\tb\x1f") << "a\tb";
        QTest::newRow("colon stays") << "Track time 21:00" << "Track time 21:00";
    }

    void escapesText()
    {
        QFETCH(QString, text);
        QFETCH(QString, escaped);
        QCOMPARE(escapeCalendarText(text), escaped);
    }

    void wholeFileIsFoldedAndEscaped()
    {
        // The name holds a comma, a semicolon, accents and a four-octet character, and is long
        // enough to make SUMMARY fold, so escaping and folding work on the same line.
        const WeekendCalendar calendar = weekendCalendar(
            weekendOf({"gpname=\"Grand Prix of The Americas\"",
                       "gpname=\"Gran Premio Motul de la República Argentina, Termas; «Río Hondo» 🏍 edición especial\""}),
            kStamp, {}, english);
        QVERIFY(!calendar.content.contains("\n\n"));
        for (const QByteArray &part : calendar.content.split('\n')) {
            QVERIFY2(part.isEmpty() || part.endsWith('\r'), part.constData()); // CRLF only
            QVERIFY2(part.size() <= 76, part.constData());                     // 75 and the CR
        }
        // propertyValue unfolds but does not unescape, hence the backslashes in the expected text.
        // Occurrence 0 is the first event, fp1.
        QCOMPARE(propertyValue(calendar.content, QStringLiteral("SUMMARY")),
                 QString::fromUtf8("Free Practice 1 - Gran Premio Motul de la República Argentina\\, Termas\\; "
                                   "«Río Hondo» 🏍 edición especial"));
        const QStringList lines = contentLines(calendar.content);
        QCOMPARE(lines.first(), QStringLiteral("BEGIN:VCALENDAR"));
        QCOMPARE(lines.last(), QStringLiteral("END:VCALENDAR"));
        for (const char *required : {"VERSION:2.0", "METHOD:PUBLISH"})
            QVERIFY(lines.contains(QLatin1String(required)));
        QVERIFY(propertyValue(calendar.content, QStringLiteral("PRODID")).startsWith(QStringLiteral("-//Brisquel//")));
        // In the file name accented letters lose their accents, other characters fall away or
        // become a single underscore, and the season closes the name.
        QCOMPARE(calendar.fileName, QStringLiteral("Gran_Premio_Motul_de_la_Republica_Argentina_Termas_Rio_Hondo_edicion_especial_2015.ics"));
    }

    void uidsAreStable()
    {
        const RaceWeekend weekend = weekendOf();
        const WeekendCalendar first = weekendCalendar(weekend, kStamp, {}, english);
        // The same weekend exported three days later: only the stamp may change. Calendars match
        // events by UID, so a changed one would make a second import add doubles.
        const WeekendCalendar second = weekendCalendar(weekend, kStamp.addDays(3), {}, english);
        QStringList uids;
        for (const CalendarEvent &event : first.events)
            uids << event.uid;
        // Built from the season, the round, the short name in lower case with dashes, and the
        // session code.
        QCOMPARE(uids.first(), QStringLiteral("2015-r2-las-americas-tx-fp1@app.brisquel.com"));
        // A set drops duplicates, so size 8 proves that the eight sessions have different uids.
        QCOMPARE(QSet<QString>(uids.begin(), uids.end()).size(), 8);
        for (int i = 0; i < 8; ++i) {
            QCOMPARE(propertyValue(second.content, QStringLiteral("UID"), i), uids.at(i));
            QCOMPARE(propertyValue(first.content, QStringLiteral("UID"), i), uids.at(i));
        }
        QCOMPARE(propertyValue(first.content, QStringLiteral("DTSTAMP")), QStringLiteral("20150401T083000Z"));
        QCOMPARE(propertyValue(second.content, QStringLiteral("DTSTAMP")), QStringLiteral("20150404T083000Z"));
        // Another round at the same circuit and another season are other events.
        QVERIFY(calendarEventUid(weekendOf({"gpno=\"2\"", "gpno=\"3\""}), Session::FP1) != uids.first());
        // The old text includes " end" so that it matches gpDate alone; session1 has the same
        // start but is followed by length. The season in the uid thus comes from gpDate.
        QVERIFY(calendarEventUid(weekendOf({"start=\"2015-04-10\" end", "start=\"2016-04-10\" end"}), Session::FP1)
                != uids.first());
    }

    void namesSessionAndPlace()
    {
        // Puts marks around whatever passes through the translating function. The session name and
        // the description must carry them, while the race name and the place must not.
        const auto marked = [](const QString &text) { return QStringLiteral("<%1>").arg(text); };
        const WeekendCalendar calendar = weekendCalendar(weekendOf(), kStamp, {}, marked);
        // Events run fp1 to fp4, q1, q2, wup, rac, so index 4 is q1 and occurrence 6 below is the
        // warm-up.
        QCOMPARE(calendar.events.at(4).summary, QStringLiteral("<Qualifying 1> - Grand Prix of The Americas"));
        QCOMPARE(propertyValue(calendar.content, QStringLiteral("SUMMARY"), 6),
                 QStringLiteral("<Warm-up> - Grand Prix of The Americas"));
        QCOMPARE(propertyValue(calendar.content, QStringLiteral("LOCATION")),
                 QStringLiteral("Circuit of the Americas\\, Austin\\, United States"));
        // The semicolon separates latitude from longitude here and is not escaped, unlike one
        // inside a text value.
        QCOMPARE(propertyValue(calendar.content, QStringLiteral("GEO")), QStringLiteral("30.132800;-97.641100"));
        QCOMPARE(propertyValue(calendar.content, QStringLiteral("DESCRIPTION")),
                 QStringLiteral("<Track time %1 (UTC%2)>").arg(QStringLiteral("09:55"), QStringLiteral("-05:00")));
        QCOMPARE(calendar.fileName, QStringLiteral("Grand_Prix_of_The_Americas_2015.ics"));
    }

    void namesTheZoneOnlyWhenItFits_data()
    {
        QTest::addColumn<QString>("zoneId");
        QTest::addColumn<QString>("named");
        // In April Chicago is on daylight time, UTC-5, which matches the track's -300 minutes. Its
        // winter offset, UTC-6, would not, so the comparison must use the date of the weekend.
        QTest::newRow("the circuit's zone, in summer time") << "America/Chicago" << "America/Chicago";
        // The signs of the Etc zones are reversed: Etc/GMT+5 lies five hours behind UTC.
        QTest::newRow("a fixed zone of the same offset") << "Etc/GMT+5" << "Etc/GMT+5";
        QTest::newRow("another offset") << "Europe/Amsterdam" << "";
        QTest::newRow("no such zone") << "Mars/Olympus_Mons" << "";
        QTest::newRow("not a zone name") << "../../../etc/localtime" << "";
        QTest::newRow("none") << "" << "";
    }

    void namesTheZoneOnlyWhenItFits()
    {
        QFETCH(QString, zoneId);
        QFETCH(QString, named);
        const WeekendCalendar calendar = weekendCalendar(weekendOf(), kStamp, zoneId, english);
        // If the property is absent, propertyValue returns a null string, which compares equal to
        // the empty text of the rows without a named zone.
        QCOMPARE(propertyValue(calendar.content, QStringLiteral("X-WR-TIMEZONE")), named);
        QCOMPARE(propertyValue(calendar.content, QStringLiteral("DESCRIPTION"), 7),
                 named.isEmpty() ? QStringLiteral("Track time 14:00 (UTC-05:00)")
                                 : QStringLiteral("Track time 14:00 (UTC-05:00\\, %1)").arg(named));
    }

    void fileNameIsSafe_data()
    {
        QTest::addColumn<QStringList>("edits");
        QTest::addColumn<QString>("fileName");
        QTest::newRow("accents") << QStringList{"Grand Prix of The Americas", "Gran Premio de España"}
                                 << "Gran_Premio_de_Espana_2015.ics";
        // Slashes, dots, colon, blank and wildcards must not reach the file name: a run of them
        // becomes one underscore, and none remains at either end.
        QTest::newRow("path characters") << QStringList{"Grand Prix of The Americas", "../../etc/passwd: *?"}
                                         << "etc_passwd_2015.ics";
        QTest::newRow("no name: the circuit") << QStringList{"gpname=\"Grand Prix of The Americas\"", ""}
                                              << "Circuit_of_the_Americas_2015.ics";
    }

    void fileNameIsSafe()
    {
        QFETCH(QStringList, edits);
        QFETCH(QString, fileName);
        QCOMPARE(weekendCalendar(weekendOf(edits), kStamp, {}, english).fileName, fileName);
    }

    /// What a calendar imports: the file read by Python's icalendar package.
    void parsesWithIcalendar()
    {
        // Forty two-octet letters force SUMMARY to fold, fp1 moves to the day before, and the race
        // runs past midnight UTC, so the parser meets the awkward cases together.
        const RaceWeekend weekend = weekendOf(
            {"gpname=\"Grand Prix of The Americas\"", "gpname=\"Grand Prix of The Americas, Texas; «Río» 🏍 " + QString(40, QChar(0xE9)) + "\"",
             "<altdate fp1=\"\"/>", "<altdate fp1=\"2015-04-09\"/>", "rac=\"14:00\"", "rac=\"20:30\""});
        const WeekendCalendar calendar = weekendCalendar(weekend, kStamp, QStringLiteral("America/Chicago"), english);
        QTemporaryDir dir;
        const QString path = dir.filePath(calendar.fileName);
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(calendar.content);
        // Closing writes out buffered bytes, so the reader finds the whole file.
        file.close();

        const IcsReading reading = readIcs(path);
        // Must come before the error check: a machine without the parser skips the test instead of
        // failing it.
        if (!reading.parserFound)
            QSKIP("no python3 with the icalendar package (Debian: python3-icalendar)");
        QVERIFY2(reading.error.isEmpty(), qPrintable(reading.error));
        QCOMPARE(reading.calendar["version"].toString(), QStringLiteral("2.0"));
        QCOMPARE(reading.calendar["method"].toString(), QStringLiteral("PUBLISH"));
        QCOMPARE(reading.calendar["timezone"].toString(), QStringLiteral("America/Chicago"));
        const QJsonArray events = reading.calendar["events"].toArray();
        // Equal counts are needed before the loop, which uses one index for both lists.
        QCOMPARE(events.size(), calendar.events.size());
        // The quoted Z is plain text and converts nothing, so the pattern is right only for times
        // already in UTC.
        const QString isoUtc = QStringLiteral("yyyy-MM-dd'T'HH:mm:ss'Z'");
        for (int i = 0; i < events.size(); ++i) {
            const CalendarEvent &expected = calendar.events.at(i);
            QCOMPARE(events[i]["uid"].toString(), expected.uid);
            QCOMPARE(events[i]["summary"].toString(), expected.summary); // unescaped and unfolded again
            QCOMPARE(events[i]["start"].toString(), expected.startUtc.toString(isoUtc));
            QCOMPARE(events[i]["end"].toString(), expected.endUtc.toString(isoUtc));
            QCOMPARE(events[i]["stamp"].toString(), QStringLiteral("2015-04-01T08:30:00Z"));
            QCOMPARE(events[i]["location"].toString(), QStringLiteral("Circuit of the Americas, Austin, United States"));
        }
        // These literal times do not depend on the calendar's own event list: 09:55 on the 9th and
        // 20:30 on the 12th, both plus five hours.
        QCOMPARE(events[0]["start"].toString(), QStringLiteral("2015-04-09T14:55:00Z"));
        QCOMPARE(events[7]["start"].toString(), QStringLiteral("2015-04-13T01:30:00Z"));
        QCOMPARE(events[7]["description"].toString(), QStringLiteral("Track time 20:30 (UTC-05:00, America/Chicago)"));
    }
};

QTEST_GUILESS_MAIN(WeekendCalendarTest)
#include "WeekendCalendarTest.moc"
