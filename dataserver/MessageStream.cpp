/*
 * Generates an endless message stream in which message k is computed from its index, the epoch,
 * the weekends and the base address, with nothing stored. sentOffsetSeconds maps an index to a
 * time and lastSentBy maps a time back to the newest index. Hashes of k under different salts pick
 * the author, text and options, so JSON answers and HTML pages agree on each message. The answers
 * clamp their index ranges to what has been sent by the given time.
 */
#include "MessageStream.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QUrlQuery>
#include <QXmlStreamReader>

#include <algorithm>
#include <array>

namespace dataserver {

namespace {

// Authors are picked by hash modulo the table size, so adding, removing or reordering rows
// reassigns the authors of existing messages. The handle also becomes part of the profile
// picture's address.
struct Account {
    const char *handle;
    const char *name;
    const char *classTag; // the class hashtag the account uses
};

// Fictional teams and riders. No handle contains "normal": the app turns that word of a
// picture address into "bigger".
constexpr std::array<Account, 12> accounts{{
    {"AzzurraRacing", "Team Azzurra Racing", "MotoGP"},
    {"NordkappFactory", "Nordkapp Factory Team", "MotoGP"},
    {"SolanoCorse", "Solano Corse", "MotoGP"},
    {"KestrelMoto2", "Kestrel Moto2", "Moto2"},
    {"VelaJuniorTeam", "Vela Junior Team", "Moto3"},
    {"OrbitaRacing", "Orbita Racing", "Moto2"},
    {"LucaFerrante27", "Luca Ferrante", "MotoGP"},
    {"MaxBrandt12", "Max Brandt", "MotoGP"},
    {"JoaoSilva_M3", "Joao Silva", "Moto3"},
    {"TomasVeyra", "Tomas Veyra", "Moto2"},
    {"KaitoMori71", "Kaito Mori", "Moto3"},
    {"AlexRenner", "Alex Renner", "MotoGP"},
}};

quint64 mix(quint64 x)
{
    // splitmix64: a well spread number for every input, so the sequence needs no state.
    x += 0x9E3779B97F4A7C15ull;
    // The multiplications rely on unsigned arithmetic wrapping at 64 bits. The shifts carry high
    // bits down into the low ones, which matters because callers take small remainders such as %
    // 4.
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

// The salt separates independent draws for the same k: 1 picks the author, 2 the text, 3 the
// options, 5 the check digits, 7 the number of replies and 10 + r the replying account. Changing
// one changes messages that clients may already hold.
quint64 hashOf(qint64 k, quint64 salt)
{
    return mix(quint64(k) * 0x100000001B3ull + salt);
}

// Seconds from the start of a block to each of its messages.
std::array<int, MessageStream::blockMessages> blockOffsets(qint64 block)
{
    constexpr int n = MessageStream::blockMessages;
    // Squared weights: mostly short gaps with now and then one of several minutes.
    std::array<qint64, n> weights{};
    qint64 total = 0;
    for (int i = 0; i < n; ++i) {
        // A draw of 9 gives w = 10 and weight 100, a draw of 0 gives weight 1; no weight is zero,
        // so total can safely divide.
        const qint64 w = qint64(hashOf(block, 17 + i) % 100) + 1;
        weights[i] = w * w;
        total += weights[i];
    }
    // The minimum gaps are set aside first, and only the remaining seconds are shared out by
    // weight.
    constexpr qint64 spread = MessageStream::blockSeconds - n * MessageStream::minGapSeconds;
    std::array<int, n> offsets{};
    qint64 before = 0;
    for (int i = 0; i < n; ++i) {
        // The weight of message i sets the gap after it, so offsets[0] is 0. The last weight
        // counts in total but in no offset, which leaves room after the last message and keeps the
        // minimum gap across the block boundary too.
        offsets[i] = int(i * MessageStream::minGapSeconds + spread * before / total);
        before += weights[i];
    }
    return offsets;
}

// C++ division truncates towards zero, which would put index -1 in block 0. With b = 20, -1 gives
// 0 - 1 = -1, while -20 divides evenly and stays -1.
qint64 floorDiv(qint64 a, qint64 b)
{
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

// Blanks would end a hashtag early: "San Marino" becomes "SanMarinoGP".
QString hashtag(const QString &shortname)
{
    QString tag = shortname;
    tag.remove(QLatin1Char(' '));
    return tag + QStringLiteral("GP");
}

QByteArray htmlEscaped(const QString &text)
{
    return text.toHtmlEscaped().toUtf8();
}

// Undoes the backslash escapes that textOf writes. The double backslash comes last; done first, it
// could leave a single backslash before a quote, which the quote rules would then wrongly remove.
QString displayText(QString text)
{
    text.replace(QLatin1String("\\'"), QLatin1String("'"));
    text.replace(QLatin1String("\\\""), QLatin1String("\""));
    text.replace(QLatin1String("\\\\"), QLatin1String("\\"));
    return text;
}

// Title and body are inserted as they are, so callers escape plain text beforehand.
Response htmlResponse(int status, const QByteArray &title, const QByteArray &body)
{
    Response response;
    response.status = status;
    response.contentType = "text/html; charset=utf-8";
    response.body = "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\">"
                    "<meta name=\"viewport\" content=\"width=device-width\"><title>" + title
            + "</title><style>body{background:#111;color:#ddd;font-family:sans-serif;margin:12px}"
              ".m{border-bottom:1px solid #333;padding:8px 0}.u{color:#33b5e5;font-weight:bold}"
              ".t{color:#999;font-size:small}</style></head><body>\n" + body + "</body></html>\n";
    return response;
}

} // namespace

// Collects weekends in document order, which the searches by day rely on being chronological. A
// weekend is added when its session3 element is reached, so gpDate has to come before it. On
// malformed XML the reader stops, and the weekends read up to then are returned.
QList<StreamWeekend> streamWeekends(const QByteArray &seasonXml)
{
    QList<StreamWeekend> weekends;
    QXmlStreamReader xml(seasonXml);
    StreamWeekend weekend;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        const QXmlStreamAttributes a = xml.attributes();
        if (xml.name() == QLatin1String("grandprix")) {
            // Starting afresh clears both dates, so a weekend without a gpDate cannot inherit the
            // previous one's.
            weekend = StreamWeekend{a.value(QLatin1String("shortname")).toString(),
                                    a.value(QLatin1String("gpname")).toString(), {}, {}};
        } else if (xml.name() == QLatin1String("gpDate")) {
            weekend.firstDay = QDate::fromString(a.value(QLatin1String("start")).toString(), Qt::ISODate);
        } else if (xml.name() == QLatin1String("session3")) {
            weekend.raceDay = QDate::fromString(a.value(QLatin1String("start")).toString(), Qt::ISODate);
            if (weekend.firstDay.isValid() && weekend.raceDay.isValid())
                weekends.append(weekend);
        }
    }
    return weekends;
}

bool isStreamAccount(const QString &handle)
{
    return std::any_of(accounts.begin(), accounts.end(),
                       [&](const Account &a) { return handle == QLatin1String(a.handle); });
}

// The text names no time zone; readers have to take it as UTC, as messageHtml spells out.
QString createdAtText(const QDateTime &sentUtc)
{
    return sentUtc.toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

MessageStream::MessageStream(const QDateTime &epoch, const QList<StreamWeekend> &weekends,
                             const QByteArray &base)
    : m_epoch(epoch.toUTC()), m_weekends(weekends), m_base(QString::fromUtf8(base))
{
}

// Index k lies in block floor(k / blockMessages); what remains, 0 to blockMessages - 1 even for a
// negative k, selects the offset within the block.
qint64 MessageStream::sentOffsetSeconds(qint64 k)
{
    const qint64 block = floorDiv(k, blockMessages);
    return block * blockSeconds + blockOffsets(block)[k - block * blockMessages];
}

// The inverse of sentOffsetSeconds: the largest index whose time is not after the given second. At
// exactly blockSeconds, block is 1 and into is 0, so the answer is blockMessages, the first
// message of the second block.
std::optional<qint64> MessageStream::lastSentBy(qint64 secondsSinceEpoch)
{
    if (secondsSinceEpoch < 0)
        return std::nullopt;
    const qint64 block = secondsSinceEpoch / blockSeconds;
    const auto offsets = blockOffsets(block);
    const qint64 into = secondsSinceEpoch - block * blockSeconds;
    int i = 0;
    while (i + 1 < blockMessages && offsets[i + 1] <= into)
        ++i;
    return block * blockMessages + i; // offsets[0] is 0: the block's first is always sent
}

QDateTime MessageStream::sentAt(qint64 k) const
{
    return m_epoch.addSecs(sentOffsetSeconds(k));
}

// Empty before the epoch; callers treat that as a stream with no messages yet.
std::optional<qint64> MessageStream::newestAt(const QDateTime &now) const
{
    return lastSentBy(m_epoch.secsTo(now));
}

QString MessageStream::tweetIdOf(qint64 k) const
{
    // Eighteen digits like the real service's; the last three check the rest.
    return QString::number(560000000000000000ll + k * 1000 + qint64(hashOf(k, 5) % 1000));
}

// Reverses tweetIdOf. If k is 3 and its check is 42, the id is 560000000000003042, so n is 3042, k
// is 3042 / 1000 = 3 and the remainder 42 must match the hash again. The length test also refuses
// signs and padding that the number conversion would accept.
std::optional<qint64> MessageStream::messageOfTweetId(const QString &tweetId)
{
    bool ok = false;
    const qint64 n = tweetId.toLongLong(&ok) - 560000000000000000ll;
    if (!ok || n < 0 || tweetId.size() != 18)
        return std::nullopt;
    // A matching check does not mean the message has been sent; the caller compares k with the
    // newest index.
    const qint64 k = n / 1000;
    if (qint64(hashOf(k, 5) % 1000) != n % 1000)
        return std::nullopt;
    return k;
}

// Race day itself still counts as this weekend, while weekendBefore takes strictly earlier races,
// so no weekend is returned by both for one day.
const StreamWeekend *MessageStream::weekendOnOrAfter(QDate day) const
{
    for (const StreamWeekend &w : m_weekends) {
        if (w.raceDay >= day)
            return &w;
    }
    return nullptr;
}

const StreamWeekend *MessageStream::weekendBefore(QDate day) const
{
    const StreamWeekend *last = nullptr;
    for (const StreamWeekend &w : m_weekends) {
        if (w.raceDay < day)
            last = &w;
    }
    return last;
}

// Chooses wording by where the sending day falls in the season: within a weekend, up to three days
// after a race, ahead of the next weekend, or after the last one. It depends on the message's own
// day rather than the current time, so a text never changes once sent.
QString MessageStream::textOf(qint64 k) const
{
    // The same salt as in message(), so the class hashtag belongs to the account shown as the
    // author.
    const Account &account = accounts[hashOf(k, 1) % accounts.size()];
    // The epoch is held in UTC, so this is the UTC day whatever the server's time zone.
    const QDate day = sentAt(k).date();
    const StreamWeekend *next = weekendOnOrAfter(day);
    const StreamWeekend *previous = weekendBefore(day);
    const quint64 pick = hashOf(k, 2);
    // A place from 1 to 15.
    const QString place = QString::number(pick % 15 + 1);
    const QString classTag = QStringLiteral(" #") + QLatin1String(account.classTag);
    // The number here is the message id, which streamPage turns back into k.
    const QString story = m_base + QStringLiteral("teamstream/story/%1.html").arg(firstId + k);

    // Texts carry what the real service sends: markup, line breaks, backslash escapes
    // (\' \" \\), links and hashtags. A line break follows a blank, so that a row that
    // drops the breaks still reads as words.
    if (next && day >= next->firstDay) {
        const QString tag = QStringLiteral("#") + hashtag(next->shortname);
        // Passing all values in one arg() call substitutes them together, so a percent sign inside
        // a name is not taken for a placeholder.
        switch (pick % 4) {
        case 0: return QStringLiteral("P%1 in practice at %2, happy with the pace. \\\"We are close\\\" %3%4")
                    .arg(place, next->shortname, tag, classTag);
        case 1: return QStringLiteral("<b>RACE DAY</b> at %1! \r\nLights out soon. %2%3").arg(next->shortname, tag, classTag);
        case 2: return QStringLiteral("Tyres, tyres, tyres \\\\ the eternal question at %1. %2").arg(next->shortname, tag);
        default: return QStringLiteral("Paddock life at the %1 &amp; a quick chat with the crew: %2 %3")
                    .arg(next->gpname, story, tag);
        }
    }
    // With a race on the 7th this covers the 8th to the 10th. Only even picks look back, which
    // leaves pick % 4 as 0 or 2 inside; odd ones go on to the next weekend.
    if (previous && previous->raceDay.daysTo(day) <= 3 && pick % 2 == 0) {
        const QString tag = QStringLiteral("#") + hashtag(previous->shortname);
        return pick % 4 == 0
                ? QStringLiteral("What a race at %1! P%2 \\\\o/ \nThank you all %3%4").arg(previous->shortname, place, tag, classTag)
                : QStringLiteral("Debrief done after %1. <i>We\\'ll be back stronger.</i> %2").arg(previous->shortname, tag);
    }
    if (next) {
        const QString tag = QStringLiteral("#") + hashtag(next->shortname);
        // At least 1, since a day on or after firstDay has returned above.
        const qint64 days = day.daysTo(next->firstDay);
        switch (pick % 4) {
        case 0: return QStringLiteral("Training day at home before the <b>%1</b>. \nCounting the days! %2")
                    .arg(next->gpname, tag);
        case 1: return QStringLiteral("New colours for %1? Here\\'s a first look... %2%3").arg(next->shortname, tag, classTag);
        case 2: return QStringLiteral("%1 days to %2. Read the preview: %3 %4")
                    .arg(QString::number(days), next->shortname, story, tag);
        default: return QStringLiteral("Bags packed, next stop: %1 &amp; the %2! %3").arg(next->shortname, next->gpname, tag);
        }
    }
    // Reached when no race lies ahead, which includes an empty weekend list.
    return QStringLiteral("Thank you for an amazing season! \nSee you in the winter tests.%1").arg(classTag);
}

// Builds the JSON object that both the stream answers and the HTML pages use, so they show the
// same author, time and text. The tweetid is a string because its eighteen digits exceed 2^53,
// beyond which a reader using doubles loses digits.
QJsonObject MessageStream::message(qint64 k) const
{
    const Account &account = accounts[hashOf(k, 1) % accounts.size()];
    const quint64 options = hashOf(k, 3);
    QJsonObject o{
            {QStringLiteral("id"), firstId + k},
            {QStringLiteral("user"), QLatin1String(account.handle)},
            {QStringLiteral("text"), textOf(k)},
            {QStringLiteral("profile_img"),
             m_base + QStringLiteral("img/stream/profile/%1_normal.png").arg(QLatin1String(account.handle))},
            {QStringLiteral("created_at"), createdAtText(sentAt(k))},
            {QStringLiteral("tweetid"), tweetIdOf(k)},
    };
    // Absent options are sometimes "none" or "0" and sometimes missing, as the service sends them.
    const bool spellNone = (options >> 8) % 2 == 0;
    // Separate parts of one hash decide the options. With options = 5, 5 % 4 = 1 means no media,
    // (5 >> 2) % 3 = 1 no url, and (5 >> 4) % 5 = 0 a conversation; spellNone is true, so
    // media_url and url are both "none".
    if (options % 4 == 0)
        o.insert(QStringLiteral("media_url"), m_base + QStringLiteral("img/stream/media/%1.png").arg(firstId + k));
    else if (spellNone)
        o.insert(QStringLiteral("media_url"), QStringLiteral("none"));
    if ((options >> 2) % 3 == 0)
        o.insert(QStringLiteral("url"), m_base + QStringLiteral("teamstream/story/%1.html").arg(firstId + k));
    else if (spellNone)
        o.insert(QStringLiteral("url"), QStringLiteral("none"));
    if ((options >> 4) % 5 == 0)
        o.insert(QStringLiteral("conversation"), QStringLiteral("1"));
    else if (spellNone)
        o.insert(QStringLiteral("conversation"), QStringLiteral("0"));
    return o;
}

// A missing or non-numeric s gives nothing, which is distinct from the id 0.
static std::optional<qint64> idArgument(const QUrlQuery &query)
{
    bool ok = false;
    const qint64 id = query.queryItemValue(QStringLiteral("s")).toLongLong(&ok);
    return ok ? std::optional<qint64>(id) : std::nullopt;
}

Response MessageStream::streamAnswer(const QByteArray &rawQuery, const QDateTime &now) const
{
    const QUrlQuery query(QString::fromUtf8(rawQuery));
    const QString kind = query.queryItemValue(QStringLiteral("t"));
    const std::optional<qint64> newest = newestAt(now);
    const std::optional<qint64> id = idArgument(query);
    // The initial range is empty, so before the epoch an init request gets an empty array rather
    // than an error.
    qint64 from = 0, to = -1; // message indices, inclusive
    bool newestFirst = false;
    if (kind == QLatin1String("init")) {
        if (newest) {
            to = *newest;
            // Near the start of the stream there are fewer than pageSize messages, and the range
            // is cut at index 0.
            from = std::max<qint64>(0, to - pageSize + 1);
        }
    } else if (kind == QLatin1String("stream") || kind == QLatin1String("backwards")) {
        if (!id)
            return textResponse(400, "s wants a message id");
        const qint64 k = *id - firstId; // the index the id names
        if (kind == QLatin1String("stream")) {
            from = std::max<qint64>(0, k + 1);
            // The limit counts from the oldest missing message, so a client far behind gets the
            // next stretch without a hole and can ask again with the last id it received.
            to = newest ? std::min(*newest, from + streamLimit - 1) : -1;
        } else {
            // With a page of 20 and an id naming index 40, to is 39 and from is 20, sent as 39
            // down to 20. For index 0, to is -1 and the loop does not run.
            to = std::min(k - 1, newest.value_or(-1));
            from = std::max<qint64>(0, to - pageSize + 1);
            newestFirst = true;
        }
    } else {
        return textResponse(400, "t wants init, stream or backwards");
    }
    QJsonArray messages;
    for (qint64 i = from; i <= to; ++i) {
        if (newestFirst)
            messages.append(message(to - (i - from)));
        else
            messages.append(message(i));
    }
    Response response;
    response.contentType = "application/json";
    response.body = QJsonDocument(messages).toJson(QJsonDocument::Compact);
    return response;
}

// Turns a message object into a block of markup. Only the user and the time are escaped; escaping
// the text would show its tags and entities literally.
static QByteArray messageHtml(const QJsonObject &m, const QString &userPrefix = QString())
{
    const QString text = displayText(m.value(QStringLiteral("text")).toString());
    QByteArray html = "<div class=\"m\"><span class=\"u\">" + htmlEscaped(userPrefix + m.value(QStringLiteral("user")).toString())
            + "</span> <span class=\"t\">" + htmlEscaped(m.value(QStringLiteral("created_at")).toString())
            + " UTC</span><br>" + text.toUtf8() + "</div>\n"; // the text is markup already
    return html;
}

Response MessageStream::conversationPage(const QByteArray &rawQuery, const QDateTime &now) const
{
    const QUrlQuery query(QString::fromUtf8(rawQuery));
    const std::optional<qint64> k = messageOfTweetId(query.queryItemValue(QStringLiteral("t")));
    const std::optional<qint64> newest = newestAt(now);
    // An id with a valid check may still name a message from the future, which must look
    // nonexistent until it is sent.
    if (!k || !newest || *k > *newest)
        return htmlResponse(404, "Conversation", "<p>This conversation does not exist.</p>\n");
    QByteArray body = "<h3>Conversation</h3>\n" + messageHtml(message(*k));
    // Replies from other accounts, a few minutes apart, as many as have been written by now.
    const int replies = int(hashOf(*k, 7) % 4) + 1;
    // Reply r is due r * 97 seconds after the message, the second after 194. Since the times only
    // grow, the first one still to come ends the loop, and a later load adds to the page without
    // altering earlier replies.
    for (int r = 1; r <= replies; ++r) {
        const QDateTime at = sentAt(*k).addSecs(r * 97);
        if (at > now)
            break;
        const Account &who = accounts[hashOf(*k, 10 + r) % accounts.size()];
        QJsonObject reply{{QStringLiteral("user"), QLatin1String(who.handle)},
                          {QStringLiteral("created_at"), createdAtText(at)},
                          {QStringLiteral("text"), r % 2 ? QStringLiteral("Great job, see you at the track!")
                                                         : QStringLiteral("Thanks! Next one will be even better \\o/")}};
        body += messageHtml(reply, QStringLiteral("@"));
    }
    return htmlResponse(200, "Conversation", body);
}

// Serves a single story for a story path and the recent list for every other path it is given.
Response MessageStream::streamPage(const QString &relativePath, const QDateTime &now) const
{
    const std::optional<qint64> newest = newestAt(now);
    const QString storyPrefix = QStringLiteral("teamstream/story/");
    if (relativePath.startsWith(storyPrefix) && relativePath.endsWith(QLatin1String(".html"))) {
        bool ok = false;
        // chopped(5) removes ".html". An empty or non-numeric rest clears ok, which is tested
        // before k is used.
        const qint64 k = relativePath.mid(storyPrefix.size()).chopped(5).toLongLong(&ok) - firstId;
        if (!ok || k < 0 || !newest || k > *newest)
            return htmlResponse(404, "Story", "<p>This story does not exist.</p>\n");
        const QJsonObject m = message(k);
        return htmlResponse(200, "Story", "<h3>" + htmlEscaped(m.value(QStringLiteral("user")).toString())
                                    + " tells more</h3>\n" + messageHtml(m)
                                    + "<p>A longer story behind the message, from the team's own pages.</p>\n");
    }
    QByteArray body = "<h3>Team stream</h3>\n";
    if (newest) {
        // Newest first, at most pageSize messages, stopping at index 0 when fewer exist.
        for (qint64 k = *newest; k >= 0 && k > *newest - pageSize; --k)
            body += messageHtml(message(k));
    }
    return htmlResponse(200, "Team stream", body);
}

} // namespace dataserver
