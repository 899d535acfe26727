#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <optional>

namespace brisquel {

/// One message of the team stream as the service sends it, with the absent options made plain.
struct StreamMessage {
    qint64 id = 0;
    QString user;
    QString text;        ///< as sent: markup, line breaks and backslash escapes still in it
    QString profileImg;  ///< the "normal" picture address
    QDateTime sentAt;    ///< invalid when `created_at` does not read
    QString mediaUrl;    ///< empty: no picture
    QString url;         ///< empty: no link
    QString tweetId;
    bool conversation = false;

    bool hasPicture() const { return !mediaUrl.isEmpty(); }
    bool hasLink() const { return !url.isEmpty(); }
};

/// The messages of a stream answer, in array order; none when the body is not a JSON array.
/// Elements that are no object, or whose `id` is missing or not a whole number, are left out.
std::optional<QList<StreamMessage>> parseStreamAnswer(const QByteArray &body);

/// An `id` given as a number or as numeric text.
std::optional<qint64> messageId(const QJsonValue &value);

/// `created_at` ("2015-04-12 14:05:09", date parts separated by "-") read as UTC, the zone the
/// service writes it in: read as the device's local time, every age would be off by the
/// device's distance from UTC.
QDateTime parseCreatedAt(const QString &text);

/// "just now", "59 seconds ago", "1 hour ago", ... for an elapsed time; English in every
/// interface language.
QString timeAgoText(qint64 elapsedMs);

/// `\'` → `'`, `\\` → `\`, `\"` → `"`, in one pass from the left.
QString undoBackslashEscapes(const QString &text);
/// The row's text: each run of line feeds and carriage returns one space (none at either end),
/// backslash escapes undone.
QString rowText(const QString &text);
/// `text` with its URL escapes (a "%" and two hexadecimal digits, UTF-8 bytes) decoded; any other
/// "%" stays as it is.
QString decodeUrlEscapes(const QString &text);
/// A row's markup with every http and https address of its text, outside tags and outside
/// links of its own, made a link to itself; punctuation that ends a sentence stays outside.
QString linkedText(const QString &rowMarkup);
/// The text a message share passes on: URL escapes (%xx) decoded, backslash escapes undone.
QString sharedMessageText(const QString &text);
/// The sender's picture as loaded: every "normal" of the address replaced by "bigger".
QString biggerPicture(const QString &profileImg);

/// Scrolled less than this (percent of the scrollable range), the reader is at the top of the list.
inline constexpr double kStreamAtTopPercent = 2;
/// Whether the "New messages" bar shows after a change: messages added at the top while the
/// reader is scrolled away from it bring it, the top reached again takes it away, anything else
/// leaves it as it was.
bool newMessagesBarShown(bool shownBefore, double scrolledPercent, bool addedAtTop);

/// The conversation page of a message on the data server.
QString conversationAddress(const QString &dataServerBase, const QString &tweetId);

} // namespace brisquel
