// The stand-in team stream: one deterministic, endless sequence of messages and the three
// requests the app makes of it.
#include "MessageStream.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTest>
#include <QTimeZone>

using namespace dataserver;

namespace {

const QDateTime epoch(QDate(2015, 1, 1), QTime(0, 0), Qt::UTC);
// The trailing slash is needed: expected addresses are built by appending a path such as
// img/stream/profile/ straight to this text.
const QByteArray base = "http://127.0.0.1:9/";

// A file that cannot be opened, for instance because BRISQUEL_SOURCE_DIR is unset, gives an empty
// list and no failure at this point.
QList<StreamWeekend> bundledWeekends()
{
    QFile file(qEnvironmentVariable("BRISQUEL_SOURCE_DIR") + "/dataserver/data/MotoGP/raceData_2015.xml");
    return file.open(QIODevice::ReadOnly) ? streamWeekends(file.readAll()) : QList<StreamWeekend>();
}

// Keeps the order of the answer. A body that is not a JSON array also gives an empty list, so an
// empty result alone does not show that the answer was well formed.
QList<qint64> idsOf(const Response &response)
{
    QList<qint64> ids;
    for (const QJsonValue &m : QJsonDocument::fromJson(response.body).array())
        ids << m.toObject().value(QStringLiteral("id")).toInteger();
    return ids;
}

// The result has at least one id, even for range(f, f), so rows that expect nothing must use
// QList<qint64>(). range(f + 49, f + 30) counts down and gives 20 ids.
QList<qint64> range(qint64 from, qint64 to) // inclusive, either direction
{
    QList<qint64> ids;
    for (qint64 i = from; from <= to ? i <= to : i >= to; i += from <= to ? 1 : -1)
        ids << i;
    return ids;
}

} // namespace

// Qt Test runs a slot once per row added by the slot of the same name with _data; slots without
// one run once. The tests share no stream: those that need one build it with a fixed start, and
// requests get the current time as an argument.
class MessageStreamTest : public QObject
{
    Q_OBJECT

private slots:
    void sendTimesAdvanceIrregularly()
    {
        int short15 = 0, longMinutes = 0;
        for (qint64 k = 1; k < 5000; ++k) {
            const qint64 gap = MessageStream::sentOffsetSeconds(k) - MessageStream::sentOffsetSeconds(k - 1);
            QVERIFY2(gap >= MessageStream::minGapSeconds, qPrintable(QString::number(k)));
            // A comparison adds 0 or 1. With 4999 gaps looked at, the limits below ask for about a
            // tenth under 15 seconds and about a hundredth over 180.
            short15 += gap < 15;
            longMinutes += gap > 180;
        }
        // A 15-second refresh must sometimes find something new and sometimes not.
        QVERIFY(short15 > 500);
        QVERIFY(longMinutes > 50);
    }

    void lastSentFindsEveryMessageAtItsMoment()
    {
        // Offset 0 is the moment of message 0 itself. One second earlier there is no newest
        // message, which is nullopt and not an index.
        QCOMPARE(MessageStream::lastSentBy(-1), std::nullopt);
        QCOMPARE(MessageStream::lastSentBy(0), std::optional<qint64>(0));
        for (qint64 k = 1; k < 3000; ++k) {
            const qint64 at = MessageStream::sentOffsetSeconds(k);
            // A message counts as sent from its exact second on, and one second earlier its
            // predecessor is still the newest. This can hold only while no two messages share a
            // second.
            QCOMPARE(MessageStream::lastSentBy(at), std::optional<qint64>(k));
            QCOMPARE(MessageStream::lastSentBy(at - 1), std::optional<qint64>(k - 1));
        }
    }

    void requestsWalkTheSequence_data()
    {
        QTest::addColumn<qint64>("newest"); // index of the newest message sent by now
        QTest::addColumn<QByteArray>("query");
        QTest::addColumn<QList<qint64>>("ids");
        // An id is firstId plus the index. The explicit QByteArray in the rows matters: Qt Test
        // stores a plain literal as a QString, which does not match the column type.
        const qint64 f = MessageStream::firstId;
        QTest::newRow("init: newest 20, oldest first") << qint64(100) << QByteArray("t=init") << range(f + 81, f + 100);
        QTest::newRow("init near the start") << qint64(4) << QByteArray("t=init") << range(f, f + 4);
        // s itself is left out: after f + 95, with f + 100 the newest, five ids remain.
        QTest::newRow("stream: newer than s, oldest first")
                << qint64(100) << "t=stream&s=" + QByteArray::number(f + 95) << range(f + 96, f + 100);
        QTest::newRow("stream at the newest") << qint64(100) << "t=stream&s=" + QByteArray::number(f + 100) << QList<qint64>();
        // 490 messages are newer than s and the oldest 50 of them come back. A caller can go on
        // from f + 60 without a gap, which the newest 50 would leave.
        QTest::newRow("stream far behind: at most 50")
                << qint64(500) << "t=stream&s=" + QByteArray::number(f + 10) << range(f + 11, f + 60);
        QTest::newRow("stream from before the first")
                << qint64(3) << QByteArray("t=stream&s=0") << range(f, f + 3);
        QTest::newRow("backwards: 20 before s, newest first")
                << qint64(100) << "t=backwards&s=" + QByteArray::number(f + 50) << range(f + 49, f + 30);
        QTest::newRow("backwards reaches the first")
                << qint64(100) << "t=backwards&s=" + QByteArray::number(f + 5) << range(f + 4, f);
        QTest::newRow("backwards from the first") << qint64(100) << "t=backwards&s=" + QByteArray::number(f) << QList<qint64>();
        // s lies far past the newest message, so the answer starts at f + 10 and not at f + 899.
        // It reaches the first message after 11 ids, short of the usual 20.
        QTest::newRow("backwards from beyond now: only sent ones")
                << qint64(10) << "t=backwards&s=" + QByteArray::number(f + 900) << range(f + 10, f);
    }

    void requestsWalkTheSequence()
    {
        QFETCH(qint64, newest);
        QFETCH(QByteArray, query);
        QFETCH(QList<qint64>, ids);
        const MessageStream stream(epoch, {}, base);
        // One second after the newest message, the next one must still be unsent, so the rows rely
        // on gaps longer than a second.
        const QDateTime now = epoch.addSecs(MessageStream::sentOffsetSeconds(newest) + 1);
        const Response response = stream.streamAnswer(query, now);
        QCOMPARE(response.status, 200);
        QCOMPARE(response.contentType, QByteArray("application/json"));
        QCOMPARE(idsOf(response), ids);
        // idsOf also returns nothing for a malformed body, so the empty case needs this check of
        // the text itself.
        if (ids.isEmpty())
            QCOMPARE(response.body, QByteArray("[]")); // the app tests for exactly this text
    }

    void nothingBeforeTheFirstMessage()
    {
        const MessageStream stream(epoch, {}, base);
        QCOMPARE(stream.streamAnswer("t=init", epoch.addSecs(-1)).body, QByteArray("[]"));
        QCOMPARE(stream.streamAnswer("t=stream&s=5", epoch.addSecs(-1)).body, QByteArray("[]"));
    }

    void badRequestsAreRefused_data()
    {
        // A missing or non-numeric s is refused, whereas s=0 is a valid request in the rows of
        // requestsWalkTheSequence.
        QTest::addColumn<QByteArray>("query");
        QTest::newRow("no t") << QByteArray("");
        QTest::newRow("unknown t") << QByteArray("t=all");
        QTest::newRow("stream without s") << QByteArray("t=stream");
        QTest::newRow("backwards with text") << QByteArray("t=backwards&s=abc");
    }

    void badRequestsAreRefused()
    {
        QFETCH(QByteArray, query);
        const MessageStream stream(epoch, {}, base);
        // A day after the start the stream has messages to offer, so the refusal must come from
        // the query and not from an empty sequence.
        QCOMPARE(stream.streamAnswer(query, epoch.addDays(1)).status, 400);
    }

    void messagesCarryWhatRealOnesCarry()
    {
        // The stream starts on 22 March 2015, so the bundled 2015 weekends apply to its messages.
        const MessageStream stream(epoch.addDays(80), bundledWeekends(), base);
        // Counters and flags gather over the whole loop and are checked after it, because no
        // single message has to show every feature. Steps of 7 below 2000 give 286 messages.
        int media = 0, links = 0, conversations = 0, missing = 0, spelledNone = 0;
        QSet<QString> users;
        bool markup = false, lineBreak = false, escape = false, hashtag = false, linkInText = false;
        static const QRegularExpression createdAt(QStringLiteral("^\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2}$"));
        for (qint64 k = 0; k < 2000; k += 7) {
            const QJsonObject m = stream.message(k);
            QCOMPARE(m, stream.message(k)); // the same message every time
            QCOMPARE(m.value("id").toInteger(), MessageStream::firstId + k);
            const QString text = m.value("text").toString();
            QVERIFY(!text.isEmpty());
            markup |= text.contains("<b>") || text.contains("<i>") || text.contains("&amp;");
            lineBreak |= text.contains('\n');
            // Read as a row shows it, without its line breaks (links and markup aside): no sentence
            // runs into the next.
            static const QRegularExpression address(QStringLiteral("http://\\S+|<[^<>]*>"));
            static const QRegularExpression runOn(QStringLiteral("[.!?/][A-Za-z]"));
            // Works on a copy, since remove() changes the string and text is still needed below. A
            // break with no space beside it turns "won.\nNext" into "won.Next", which runOn
            // matches. Addresses must go first, because a slash followed by a letter matches too.
            const QString row = QString(text).remove('\r').remove('\n').remove(address);
            QVERIFY2(!runOn.match(row).hasMatch(), qPrintable(row));
            // These are backslashes left in the text after JSON decoding, not the escapes of JSON
            // itself.
            escape |= text.contains("\\'") || text.contains("\\\"") || text.contains("\\\\");
            hashtag |= text.contains(" #");
            linkInText |= text.contains(QString::fromUtf8(base));
            users << m.value("user").toString();
            const QString picture = m.value("profile_img").toString();
            QCOMPARE(picture.count("normal"), 1);
            QVERIFY(picture.startsWith(QString::fromUtf8(base) + "img/stream/profile/"));
            QVERIFY(createdAt.match(m.value("created_at").toString()).hasMatch());
            QCOMPARE(m.value("created_at").toString(), createdAtText(stream.sentAt(k)));
            media += m.value("media_url").toString().startsWith("http");
            links += m.value("url").toString().startsWith("http");
            // contains() is needed: a missing key reads as an empty string, which differs from "0"
            // and would count as a conversation.
            conversations += m.contains("conversation") && m.value("conversation").toString() != "0";
            // A message without a value may lack the key, as here, or spell it "none", as in the
            // next line. Both forms have to occur.
            missing += !m.contains("media_url");
            spelledNone += m.value("url").toString() == "none";
            QCOMPARE(MessageStream::messageOfTweetId(m.value("tweetid").toString()), std::optional<qint64>(k));
        }
        QVERIFY(media > 20 && links > 20 && conversations > 10 && missing > 20 && spelledNone > 20);
        QVERIFY(users.size() >= 10);
        QVERIFY(markup && lineBreak && escape && hashtag && linkInText);
    }

    void createdAtIsUtc()
    {
        // The zone is 7200 seconds, two hours, ahead of UTC, so 16:05:09 becomes 14:05:09. Minutes
        // and seconds keep their leading zero.
        QCOMPARE(createdAtText(QDateTime(QDate(2015, 4, 12), QTime(16, 5, 9), QTimeZone(7200))),
                 QStringLiteral("2015-04-12 14:05:09"));
    }

    void textsFollowTheSeason()
    {
        const QList<StreamWeekend> weekends = bundledWeekends();
        // Also guards the index below: on a list that failed to load, weekends[1] would be out of
        // range.
        QVERIFY(weekends.size() > 10);
        const StreamWeekend &austin = weekends[1];
        // A day of the weekend and a week before it: both speak of it.
        for (const QDate day : {austin.raceDay, austin.firstDay.addDays(-6)}) {
            const MessageStream stream(QDateTime(day, QTime(8, 0), Qt::UTC), weekends, base);
            int about = 0;
            for (qint64 k = 0; k < 20; ++k)
                about += stream.message(k).value("text").toString().contains("#" + austin.shortname + "GP");
            // More than 10 of 20 means that at least 11 messages must carry the hashtag; the rest
            // may speak of something else.
            QVERIFY2(about > 10, qPrintable(day.toString()));
        }
    }

    void conversationsAndStoriesAreWebPages()
    {
        const MessageStream stream(epoch, {}, base);
        const QDateTime now = epoch.addDays(2);
        const QString tweetId = stream.tweetIdOf(40);
        const Response page = stream.conversationPage("t=" + tweetId.toUtf8() + "&a=true", now);
        QCOMPARE(page.status, 200);
        QVERIFY(page.contentType.startsWith("text/html"));
        QVERIFY(page.body.contains(stream.message(40).value("user").toString().toUtf8()));
        QVERIFY(!page.body.contains("\\'")); // escapes are undone on the page
        // The second query replaces the last character of a valid id by 9. It is a wrong id only
        // while tweetIdOf(40) does not itself end in 9, so keep that in mind when changing the
        // index.
        for (const QByteArray bad : {QByteArray("t=12"), "t=" + tweetId.chopped(1).toUtf8() + "9",
                                     QByteArray("t=abc"), QByteArray()})
            QCOMPARE(stream.conversationPage(bad, now).status, 404);
        // A message not yet sent has no conversation.
        QCOMPARE(stream.conversationPage("t=" + stream.tweetIdOf(99999).toUtf8(), now).status, 404);
        // An unknown story number and one that is not a number get the same 404.
        QCOMPARE(stream.streamPage("teamstream/story/1041.html", now).status, 200);
        QCOMPARE(stream.streamPage("teamstream/story/999999.html", now).status, 404);
        QCOMPARE(stream.streamPage("teamstream/story/x.html", now).status, 404);
        QVERIFY(stream.streamPage("teamstream", now).body.contains("Team stream"));
    }
};

// Sets up a QCoreApplication without a GUI. The .moc file has to be included after the class,
// because Q_OBJECT is used in a source file.
QTEST_GUILESS_MAIN(MessageStreamTest)
#include "tst_message_stream.moc"
