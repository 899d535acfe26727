// The team stream's rules without a screen: answers, time-ago texts, the text forms, the
// "New messages" bar and the 20-row window over the cache.
#include "news/StreamRules.h"
#include "news/StreamWindow.h"

#include <QTest>
#include <QTimeZone>

using namespace brisquel;

namespace {

// Only the id is set, since the window tests below look at nothing else in a message.
StreamMessage messageWithId(qint64 id)
{
    StreamMessage m;
    m.id = id;
    return m;
}

// Both ends are included and the order of the arguments gives the direction: range(25, 6) is the
// 20 ids from 25 down to 6, and equal ends give one id.
QList<qint64> range(qint64 from, qint64 to)
{
    QList<qint64> ids;
    for (qint64 i = from; from <= to ? i <= to : i >= to; i += from <= to ? 1 : -1)
        ids << i;
    return ids;
}

} // namespace

class StreamRulesTest : public QObject {
    Q_OBJECT

private slots:
    void timeAgo_data()
    {
        QTest::addColumn<qint64>("elapsedMs");
        QTest::addColumn<QString>("text");
        // The units are 64-bit because two years come to about 63 thousand million milliseconds,
        // and because a value put into a row must have exactly the type of its column.
        constexpr qint64 s = 1000, min = 60 * s, h = 60 * min, d = 24 * h;
        QTest::newRow("in the future") << -5 * min << "just now";
        QTest::newRow("exactly one second") << s << "just now";
        QTest::newRow("just over a second") << s + 1 << "1 second ago";
        QTest::newRow("59 seconds") << 59 * s << "59 seconds ago";
        // A larger unit takes over only once more than one of it has passed, so exactly 60,000 ms
        // still reads as 60 seconds. The extra millisecond in later rows steps over such an edge.
        QTest::newRow("exactly a minute") << min << "60 seconds ago";
        QTest::newRow("exactly an hour") << h << "60 minutes ago";
        // Whole units are counted and the rest is dropped: 61 minutes are one hour, with the odd
        // minute left out.
        QTest::newRow("61 minutes") << 61 * min << "1 hour ago";
        QTest::newRow("2 hours") << 2 * h + 1 << "2 hours ago";
        QTest::newRow("6 days") << 6 * d + 1 << "6 days ago";
        QTest::newRow("3 weeks") << 21 * d + 1 << "3 weeks ago";
        QTest::newRow("31 days and a bit") << 31 * d + 1 << "1 month ago";
        QTest::newRow("two years") << 2 * 365 * d + 1 << "2 years ago";
    }

    void timeAgo()
    {
        QFETCH(qint64, elapsedMs);
        QFETCH(QString, text);
        QCOMPARE(timeAgoText(elapsedMs), text);
    }

    void createdAtIsReadAsUtcWhateverTheDeviceZone()
    {
        // The tests run in Europe/Amsterdam (UTC+2 in April): read as local time, a message
        // sent two minutes ago would be two hours in the future.
        const QDateTime sent = parseCreatedAt(QStringLiteral("2015-04-11 11:58:00"));
        // 14:00 in Amsterdam is 12:00 UTC on this date. msecsTo() compares the instants, not the
        // clock faces, so the result is 120,000 ms.
        const QDateTime now(QDate(2015, 4, 11), QTime(14, 0), QTimeZone("Europe/Amsterdam"));
        QCOMPARE(timeAgoText(sent.msecsTo(now)), QStringLiteral("2 minutes ago"));
        QCOMPARE(parseCreatedAt(QStringLiteral("2015/04/11 11:58:00")), sent);
        QVERIFY(!parseCreatedAt(QStringLiteral("yesterday")).isValid());
        QVERIFY(!parseCreatedAt(QString()).isValid());
    }

    void textForms_data()
    {
        // The row text and the shared text are both made from the message as sent; neither is made
        // from the other.
        QTest::addColumn<QString>("sent");
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("shared");
        QTest::newRow("plain") << "Race day!" << "Race day!" << "Race day!";
        QTest::newRow("escapes") << "It\\'s \\\"on\\\" \\\\o/" << "It's \"on\" \\o/" << "It's \"on\" \\o/";
        // Unescaping has to go through the text once, from left to right. Turning double
        // backslashes into single ones first and handling quotes in a second pass would read the
        // new backslash as an escape and give a'b.
        QTest::newRow("escaped backslash before a quote") << "a\\\\'b" << "a\\'b" << "a\\'b";
        QTest::newRow("line breaks") << "one\r\ntwo\nthree" << "one two three" << "one\r\ntwo\nthree";
        QTest::newRow("breaks at the ends") << "\nRace day!\r\n" << "Race day!" << "\nRace day!\r\n";
        // A run of breaks becomes one space in a row, not one space for each break; the shared
        // text keeps them as sent.
        QTest::newRow("paragraph break") << "Americas!\n\nLights out soon" << "Americas! Lights out soon"
                                         << "Americas!\n\nLights out soon";
        QTest::newRow("URL escapes only in shares") << "Go%21 100%25" << "Go%21 100%25" << "Go! 100%";
        QTest::newRow("markup stays") << "<b>P1</b> &amp; more" << "<b>P1</b> &amp; more" << "<b>P1</b> &amp; more";
        QTest::newRow("a literal percent sign") << "100% and 50%" << "100% and 50%" << "100% and 50%";
        // An escape needs two hex digits after its percent sign. In %%41 the first sign has none
        // and stays, then %41 becomes A; the %4 at the end is too short and stays as well.
        QTest::newRow("half an escape") << "%2 %g1 %%41 end%4" << "%2 %g1 %%41 end%4" << "%2 %g1 %A end%4";
        // C3 and A9 are the two bytes of one letter, so the escapes must be joined as bytes before
        // they are read as UTF-8. Decoding each by itself would give two wrong characters.
        QTest::newRow("escaped UTF-8") << "Jos%C3%A9 100%" << "Jos%C3%A9 100%" << "Jos\u00e9 100%";
    }

    void textForms()
    {
        QFETCH(QString, sent);
        QFETCH(QString, row);
        QFETCH(QString, shared);
        QCOMPARE(rowText(sent), row);
        QCOMPARE(sharedMessageText(sent), shared);
    }

    void links_data()
    {
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("linked");
        // The full stop that ends the sentence stays outside the link, while the &amp; inside the
        // address is carried over as it is, not escaped again.
        QTest::newRow("address in a sentence")
                << "Grid at http://127.0.0.1:9/grid?a=1&amp;b=2. Go!"
                << "Grid at <a href=\"http://127.0.0.1:9/grid?a=1&amp;b=2\">http://127.0.0.1:9/grid?a=1&amp;b=2</a>. Go!";
        QTest::newRow("https in brackets, two of them")
                << "(https://x.org/a) and HTTPS://y.org"
                << "(<a href=\"https://x.org/a\">https://x.org/a</a>) and <a href=\"HTTPS://y.org\">HTTPS://y.org</a>";
        // Text that already stands inside a link is passed over, as linking it again would nest
        // one link in another.
        QTest::newRow("markup kept, its link untouched")
                << "<b>P1</b> <a href=\"http://x/a\">http://x/a</a> http://x/b"
                << "<b>P1</b> <a href=\"http://x/a\">http://x/a</a> <a href=\"http://x/b\">http://x/b</a>";
        QTest::newRow("address in a tag's attribute") << "<img src=\"http://x/i.png\">" << "<img src=\"http://x/i.png\">";
        QTest::newRow("other schemes stay text") << "ftp://x/f javascript:alert(1) http://" << "ftp://x/f javascript:alert(1) http://";
        // An angle bracket that opens no tag must not swallow the rest of the text, or the address
        // after it would stay unlinked.
        QTest::newRow("a lone angle") << "a < b http://x/c" << "a < b <a href=\"http://x/c\">http://x/c</a>";
    }

    void links()
    {
        QFETCH(QString, row);
        QFETCH(QString, linked);
        QCOMPARE(linkedText(row), linked);
    }

    void addresses()
    {
        // Both the folder and the end of the file name change.
        QCOMPARE(biggerPicture(QStringLiteral("http://h/img/normal/Max_normal.png")),
                 QStringLiteral("http://h/img/bigger/Max_bigger.png"));
        QCOMPARE(conversationAddress(QStringLiteral("http://127.0.0.1:8/"), QStringLiteral("560000000000001234")),
                 QStringLiteral("http://127.0.0.1:8/twitter/getConv.php?t=560000000000001234&a=true"));
        // The slash missing from the base is added, and & and = in the id are encoded, so the id
        // cannot bring in a parameter of its own.
        QCOMPARE(conversationAddress(QStringLiteral("http://h"), QStringLiteral("1&x=2")),
                 QStringLiteral("http://h/twitter/getConv.php?t=1%26x%3D2&a=true"));
    }

    void answers()
    {
        // No value means the answer was not a list at all. An empty list is a proper answer with
        // no messages, and callers can tell the two apart.
        QCOMPARE(parseStreamAnswer("{\"id\": 1}"), std::nullopt);
        QCOMPARE(parseStreamAnswer("<html>busy</html>"), std::nullopt);
        QCOMPARE(parseStreamAnswer(""), std::nullopt);
        QCOMPARE(parseStreamAnswer("[]")->size(), 0);
        const auto messages = parseStreamAnswer("[\n"
            "            {\"id\": 7, \"user\": \"a\", \"media_url\": \"none\", \"url\": \"none\", \"conversation\": \"0\"},\n"
            "            {\"id\": \"8\", \"media_url\": \"http://p/1.png\", \"url\": \"http://l/\", \"conversation\": \"1\", \"tweetid\": \"99\"},\n"
            "            {\"id\": 9, \"conversation\": 0, \"tweetid\": 560000000000001234},\n"
            "            {\"user\": \"no id\"}, {\"id\": \"x9\"}, {\"id\": 10.5}, 42, {\"id\": null},\n"
            "            {\"id\": 11, \"created_at\": \"2015-04-11 10:00:00\"}\n"
            "        ]");
        QVERIFY(messages);
        // Five of the nine entries are dropped: the one without an id, the ids x9, 10.5 and null,
        // and the bare 42. One bad entry does not spoil the rest, and the order is kept.
        QCOMPARE(messages->size(), 4);
        const StreamMessage &none = messages->at(0), &all = messages->at(1), &numeric = messages->at(2);
        QCOMPARE(none.id, 7);
        QVERIFY(!none.hasPicture() && !none.hasLink() && !none.conversation);
        QCOMPARE(all.id, 8); // numeric text
        QVERIFY(all.hasPicture() && all.hasLink() && all.conversation);
        QVERIFY(!numeric.hasPicture() && !numeric.hasLink() && !numeric.conversation); // missing keys, number 0
        // The id is beyond what a double holds exactly: passed through one, it would end in 1216
        // instead of 1234.
        QCOMPARE(numeric.tweetId, QStringLiteral("560000000000001234"));
        QCOMPARE(messages->at(3).sentAt, QDateTime(QDate(2015, 4, 11), QTime(10, 0), Qt::UTC));
    }

    void newMessagesBar_data()
    {
        QTest::addColumn<bool>("shownBefore");
        QTest::addColumn<double>("percent");
        QTest::addColumn<bool>("addedAtTop");
        QTest::addColumn<bool>("shown");
        QTest::newRow("new ones above a reader scrolled down") << false << 40.0 << true << true;
        QTest::newRow("new ones at the top come into sight") << false << 0.0 << true << false;
        // The edge lies at 2 percent: 1.9 still counts as the top, 2.0 no longer does.
        QTest::newRow("just short of the top counts as the top") << false << 1.9 << true << false;
        QTest::newRow("just away from the top") << false << 2.0 << true << true;
        QTest::newRow("scrolling on keeps it") << true << 60.0 << false << true;
        QTest::newRow("scrolling without news brings none") << false << 60.0 << false << false;
        QTest::newRow("older ones at the bottom bring none") << false << 90.0 << false << false;
        QTest::newRow("back at the top takes it away") << true << 0.5 << false << false;
        QTest::newRow("more news while it shows") << true << 30.0 << true << true;
    }

    void newMessagesBar()
    {
        // The earlier state is an input because scrolling alone can keep the bar or take it away,
        // but cannot bring it.
        QFETCH(bool, shownBefore);
        QFETCH(double, percent);
        QFETCH(bool, addedAtTop);
        QFETCH(bool, shown);
        QCOMPARE(newMessagesBarShown(shownBefore, percent, addedAtTop), shown);
    }

    void windowKeepsTheNewest20()
    {
        StreamWindow w;
        for (qint64 id = 1; id <= 25; ++id) {
            // Storing comes first, since add() refuses an id that is not in the cache.
            w.store(messageWithId(id));
            w.add(id, StreamWindow::End::Top);
        }
        QCOMPARE(w.rows(), range(25, 6));
        // Rows 1 to 5 fell out of the window as newer ones came in, but their messages stay cached
        // and can be shown again without a request.
        QCOMPARE(w.cacheSize(), 25);
        QCOMPARE(w.lastTweet(), 25);
        // Older ones at the bottom push the newest out.
        const StreamWindow::Change change = w.add(5, StreamWindow::End::Bottom);
        QVERIFY(change.added);
        QCOMPARE(change.removed, std::optional<qint64>(25));
        QCOMPARE(w.rows(), range(24, 5));
        // The newest id seen stays 25 although its row is gone, so it must not be read off the
        // first row.
        QCOMPARE(w.lastTweet(), 25);
    }

    void windowNeverDoublesOrDisordersRows()
    {
        StreamWindow w;
        for (const qint64 id : {10, 20, 30})
            w.store(messageWithId(id));
        QVERIFY(w.add(10, StreamWindow::End::Top).added);
        QVERIFY(w.add(30, StreamWindow::End::Top).added); // ids may jump
        QVERIFY(!w.add(30, StreamWindow::End::Top).added); // repeated
        QVERIFY(!w.add(20, StreamWindow::End::Top).added); // older than the newest row
        QVERIFY(!w.add(20, StreamWindow::End::Bottom).added); // newer than the oldest row
        QVERIFY(!w.add(99, StreamWindow::End::Top).added);  // not in the cache
        // 20 was refused at both ends although it is cached: it belongs between the two rows, and
        // rows are added only at the ends. The outer brackets keep the macro from splitting the
        // list at its comma.
        QCOMPARE(w.rows(), (QList<qint64>{30, 10}));
        QCOMPARE(w.cacheSize(), 3);
    }
};

// This main creates no GUI application, so the rules can be tested where there is no display. The
// moc file is included below because the Q_OBJECT class is defined in a source file, not a header.
QTEST_GUILESS_MAIN(StreamRulesTest)
#include "tst_stream_rules.moc"
