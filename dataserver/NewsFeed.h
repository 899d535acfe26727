#pragma once

#include "HttpMessage.h"
#include "MessageStream.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

namespace dataserver {

enum class StoryKind { Preview, Practice, Qualifying, Race, Contract, Team, Fitness };

// One generated news story: a headline in plain text, its extract as HTML with character
// references, the outlet that ran it and when.
struct NewsStory {
    QString key;            // "<julian day>-<language>-<index>": names its page and thumbnail
    StoryKind kind = StoryKind::Team;
    QString headline;
    QString extractHtml;
    QString source;         // may end in " (blog)"
    QDateTime published;    // UTC, never after the feed's "now"
    int relevance = 0;      // larger first when sorted by relevance
    bool hasPicture = true;
    bool cutShort = false;  // the extract ends in "<b>...</b>" rather than a full stop
};

// What a feed request asks for.
struct NewsQuery {
    QString language = QStringLiteral("en"); // one of the six interface languages
    bool byDate = false;                     // scoring=n
    int count = 15;                          // num, 1 to 100
};
NewsQuery newsQueryOf(const QByteArray &rawQuery);

// The news search feed: an RSS 2.0 document of up to 100 stories of the season around the
// server's "now" (previews of the next weekend, the last weekend's sessions and result, rider
// and team stories), the same all day for the same language. Each story has an article page of
// two pages and a thumbnail on this server.
class NewsFeed
{
public:
    static constexpr int storiesPerDay = 100;

    // base: the server's address ("http://127.0.0.1:PORT/").
    NewsFeed(const QList<StreamWeekend> &weekends, const QByteArray &base);

    // The day's stories in the language, newest first.
    QList<NewsStory> stories(const QString &language, const QDateTime &now) const;

    // "/news/rss?<query>": the feed.
    Response feed(const QByteArray &rawQuery, const QDateTime &now) const;
    // "/news/story/<key>.html" and "/news/story/<key>-2.html": the article's two pages.
    Response article(const QString &relativePath, const QDateTime &now) const;

    // The item's "description": one line of HTML in the search feed's form.
    QString descriptionOf(const NewsStory &story, const QList<NewsStory> &day) const;
    QString linkOf(const NewsStory &story) const;
    QString thumbnailOf(const NewsStory &story) const; // "//127.0.0.1:PORT/news/tbn/<key>/0.jpg"

private:
    NewsStory story(QDate day, const QString &language, int index, const QDateTime &now) const;
    const StreamWeekend *lastStarted(QDate day) const;
    const StreamWeekend *nextAfter(QDate day) const;

    QList<StreamWeekend> m_weekends;
    QString m_base;
};

// The thumbnail's key and size of "news/tbn/<key>/0.jpg" (small) or ".../1.jpg" (large); false
// for any other path.
bool newsThumbnailOf(const QString &relativePath, QString *key, bool *large);

} // namespace dataserver
