#pragma once

#include "HttpMessage.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace dataserver {

// What the messages say about a weekend of the served season.
struct StreamWeekend {
    QString shortname;
    QString gpname;
    QDate firstDay;
    QDate raceDay;
};

QList<StreamWeekend> streamWeekends(const QByteArray &seasonXml);

// The team stream: one endless sequence of short messages of fictional team and rider
// accounts. Message k (from 0) has the id firstId + k and a send time that only depends on k,
// so every answer is the same for the same "now". Time runs in blocks of blockMessages
// messages over blockSeconds; inside a block the gaps are irregular (at least minGapSeconds).
class MessageStream
{
public:
    static constexpr qint64 firstId = 1001;
    static constexpr int blockMessages = 16;
    static constexpr int blockSeconds = 1200;
    static constexpr int minGapSeconds = 3;
    static constexpr int pageSize = 20;   // init and backwards
    static constexpr int streamLimit = 50; // newer messages given by one stream answer

    // epoch: when message 0 was sent; base: the server's address ("http://127.0.0.1:PORT/").
    MessageStream(const QDateTime &epoch, const QList<StreamWeekend> &weekends, const QByteArray &base);

    // Seconds from the epoch to the sending of message k.
    static qint64 sentOffsetSeconds(qint64 k);
    // The last message sent at or before secondsSinceEpoch; none before the first.
    static std::optional<qint64> lastSentBy(qint64 secondsSinceEpoch);

    QDateTime sentAt(qint64 k) const;
    QJsonObject message(qint64 k) const;

    // "/twitter/MototeamStream.php?<query>": t=init, t=stream&s=ID or t=backwards&s=ID.
    Response streamAnswer(const QByteArray &rawQuery, const QDateTime &now) const;
    // "/twitter/getConv.php?t=<tweetid>": the conversation of a message as a web page.
    Response conversationPage(const QByteArray &rawQuery, const QDateTime &now) const;
    // "/teamstream/": the newest messages as a web page (the link shared with a message);
    // "/teamstream/story/<id>.html": the page a message links to.
    Response streamPage(const QString &relativePath, const QDateTime &now) const;

    QString tweetIdOf(qint64 k) const;
    // The message of a conversation identifier, none when it names no message.
    static std::optional<qint64> messageOfTweetId(const QString &tweetId);

private:
    std::optional<qint64> newestAt(const QDateTime &now) const;
    QString textOf(qint64 k) const;
    const StreamWeekend *weekendOnOrAfter(QDate day) const;
    const StreamWeekend *weekendBefore(QDate day) const;

    QDateTime m_epoch;
    QList<StreamWeekend> m_weekends;
    QString m_base;
};

// Whether a handle is one of the stream's accounts.
bool isStreamAccount(const QString &handle);

// "created_at" of a message: its send time in UTC as "YYYY-MM-DD HH:MM:SS".
QString createdAtText(const QDateTime &sentUtc);

} // namespace dataserver
