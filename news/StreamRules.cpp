/*
 * Turns a stream answer into messages, and message fields into what is shown, shared or opened.
 * parseStreamAnswer calls the readers for ids, dates and options but leaves the text as sent;
 * rowText and sharedMessageText each clean such text in their own way, and linkedText works on
 * markup. The functions keep no state between calls, so the caller supplies elapsed times, the
 * scroll position and the bar's previous state.
 */
#include "news/StreamRules.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QUrl>

#include <array>

namespace brisquel {

namespace {

/// An option's address: "none", an empty text or a missing key mean none.
QString optionAddress(const QJsonObject &o, const QString &key)
{
    const QString value = o.value(key).toString();
    return value == QLatin1String("none") ? QString() : value;
}

bool hasConversation(const QJsonObject &o)
{
    const QJsonValue v = o.value(QStringLiteral("conversation"));
    if (v.isUndefined() || v.isNull())
        return false;
    // Numbers become text first, so 0 and "0" both mean no conversation.
    const QString text = v.isDouble() ? QString::number(v.toDouble()) : v.toString();
    return text != QLatin1String("0");
}

} // namespace

std::optional<qint64> messageId(const QJsonValue &value)
{
    if (value.isDouble()) {
        const double d = value.toDouble();
        // Converting to a whole number and back exposes a fraction: 2.5 becomes 2, which differs,
        // so it is refused.
        if (d != double(qint64(d)))
            return std::nullopt;
        return qint64(d);
    }
    bool ok = false;
    // A missing key yields an empty text here, which does not convert, so the message gets no id.
    const qint64 id = value.toString().trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(id) : std::nullopt;
}

QDateTime parseCreatedAt(const QString &text)
{
    QString t = text.trimmed();
    t.replace(QLatin1Char('/'), QLatin1Char('-'));
    QDateTime at = QDateTime::fromString(t, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    // "2015/04/12 14:05" has its slashes turned into hyphens, fails the first format for lack of
    // seconds and is read by this one.
    if (!at.isValid())
        at = QDateTime::fromString(t, QStringLiteral("yyyy-MM-dd HH:mm"));
    // setTimeSpec relabels the time without moving its hours; toUTC would shift them by the
    // device's offset.
    at.setTimeSpec(Qt::UTC); // the wall clock as written, in UTC
    return at;
}

std::optional<QList<StreamMessage>> parseStreamAnswer(const QByteArray &body)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    // An empty array passes and gives an empty list, which callers can tell from an unreadable
    // answer.
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return std::nullopt;
    QList<StreamMessage> messages;
    for (const QJsonValue &element : document.array()) {
        const QJsonObject o = element.toObject();
        const std::optional<qint64> id = messageId(o.value(QStringLiteral("id")));
        // Only the faulty element is dropped; the messages around it are kept.
        if (!element.isObject() || !id)
            continue;
        StreamMessage m;
        m.id = *id;
        m.user = o.value(QStringLiteral("user")).toString();
        m.text = o.value(QStringLiteral("text")).toString();
        m.profileImg = o.value(QStringLiteral("profile_img")).toString();
        m.sentAt = parseCreatedAt(o.value(QStringLiteral("created_at")).toString());
        m.mediaUrl = optionAddress(o, QStringLiteral("media_url"));
        m.url = optionAddress(o, QStringLiteral("url"));
        // Going through a variant accepts the id as a number or as text.
        m.tweetId = o.value(QStringLiteral("tweetid")).toVariant().toString();
        m.conversation = hasConversation(o);
        messages.append(m);
    }
    return messages;
}

QString timeAgoText(qint64 elapsedMs)
{
    struct Unit {
        qint64 ms;
        const char *name;
    };
    static constexpr qint64 second = 1000, minute = 60 * second, hour = 60 * minute, day = 24 * hour;
    // Largest unit first, because the loop stops at the first one that fits.
    static constexpr std::array<Unit, 7> units{{{365 * day, "year"}, {31 * day, "month"}, {7 * day, "week"},
                                                {day, "day"}, {hour, "hour"}, {minute, "minute"},
                                                {second, "second"}}};
    for (const Unit &u : units) {
        // The comparison is strict: 60000 ms reads "60 seconds ago" and 90000 ms "1 minute ago".
        // Up to 1000 ms, and for negative times, no unit fits and "just now" remains.
        if (elapsedMs > u.ms) {
            const qint64 n = elapsedMs / u.ms;
            return QStringLiteral("%1 %2%3 ago").arg(n).arg(QLatin1String(u.name), n > 1 ? QStringLiteral("s") : QString());
        }
    }
    return QStringLiteral("just now");
}

QString undoBackslashEscapes(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\\') && i + 1 < text.size()) {
            const QChar next = text.at(i + 1);
            // Skipping the escaped character keeps it from starting another escape: two
            // backslashes and a quote become one backslash and the quote. A backslash before
            // anything else, or at the end, is copied.
            if (next == QLatin1Char('\'') || next == QLatin1Char('"') || next == QLatin1Char('\\')) {
                out += next;
                ++i;
                continue;
            }
        }
        out += c;
    }
    return out;
}

QString rowText(const QString &text)
{
    // A line break between two sentences is a word break: it leaves one space; at either end
    // it leaves nothing.
    static const QRegularExpression outerBreaks(QStringLiteral("^[\\r\\n]+|[\\r\\n]+$"));
    static const QRegularExpression lineBreaks(QStringLiteral("[\\r\\n]+"));
    return undoBackslashEscapes(
            QString(text).remove(outerBreaks).replace(lineBreaks, QStringLiteral(" ")));
}

QString linkedText(const QString &rowMarkup)
{
    // A whole tag, a run of text, or a lone "<". Together they cover every character, so joining
    // the pieces loses nothing.
    static const QRegularExpression piece(QStringLiteral("<[^<>]*>|[^<]+|<"));
    // The last character may not be closing punctuation, which leaves a sentence's full stop
    // outside the link. Quotes are excluded too, so a match cannot end the href attribute early.
    static const QRegularExpression address(QStringLiteral("(https?://[^\\s<>\"']*[^\\s<>\"'.,;:!?)])"),
                                            QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression anchorOpen(QStringLiteral("^<a[\\s>]"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression anchorClose(QStringLiteral("^</a\\s*>"), QRegularExpression::CaseInsensitiveOption);
    QString out;
    bool inAnchor = false;
    for (const QRegularExpressionMatch &m : piece.globalMatch(rowMarkup)) {
        const QString part = m.captured();
        if (part.startsWith(QLatin1Char('<'))) {
            // An opening link tag sets the flag, its closing tag clears it, and other tags leave
            // it alone, so bold text inside a link is still not linked again.
            inAnchor = anchorOpen.match(part).hasMatch() || (inAnchor && !anchorClose.match(part).hasMatch());
            out += part;
        } else if (inAnchor) {
            out += part;
        } else {
            out += QString(part).replace(address, QStringLiteral("<a href=\"\\1\">\\1</a>"));
        }
    }
    return out;
}

/// The value of a hexadecimal digit, -1 for any other character.
static int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

QString decodeUrlEscapes(const QString &text)
{
    // Decoding works on bytes because one character may span several escapes: "%C3%A9" must become
    // two bytes before they read as "é".
    const QByteArray in = text.toUtf8();
    QByteArray out;
    out.reserve(in.size());
    for (qsizetype i = 0; i < in.size(); ++i) {
        // The bounds test leaves a cut-off "%4" at the end as it is. For "%41" the digits give 4 *
        // 16 + 1 = 65, the letter "A".
        const int high = in.at(i) == '%' && i + 2 < in.size() ? hexValue(in.at(i + 1)) : -1;
        const int low = high >= 0 ? hexValue(in.at(i + 2)) : -1;
        if (low < 0) {
            out += in.at(i);
            continue;
        }
        out += char(high * 16 + low);
        i += 2;
    }
    return QString::fromUtf8(out);
}

QString sharedMessageText(const QString &text)
{
    // URL escapes go first, since they may hide a backslash: "%5C%27" becomes a backslash and an
    // apostrophe, then the apostrophe alone.
    return undoBackslashEscapes(decodeUrlEscapes(text));
}

QString biggerPicture(const QString &profileImg)
{
    return QString(profileImg).replace(QLatin1String("normal"), QLatin1String("bigger"));
}

bool newMessagesBarShown(bool shownBefore, double scrolledPercent, bool addedAtTop)
{
    // Being at the top wins over new messages: at 1 percent the bar stays hidden even when some
    // were just added.
    if (scrolledPercent < kStreamAtTopPercent)
        return false;
    return shownBefore || addedAtTop;
}

QString conversationAddress(const QString &dataServerBase, const QString &tweetId)
{
    QString base = dataServerBase;
    if (!base.endsWith(QLatin1Char('/')))
        base += QLatin1Char('/');
    // Encoding the id keeps characters such as "&" or "#" from ending the parameter early.
    return base + QStringLiteral("twitter/getConv.php?t=") + QString::fromLatin1(QUrl::toPercentEncoding(tweetId))
            + QStringLiteral("&a=true");
}

} // namespace brisquel
