#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

class QTextDocument;

namespace brisquel {

/// One item of the news feed as the panel reads it.
struct NewsItem {
    QString title;        ///< headline, usually ending in " - " and the source's name
    QString description;  ///< one line of HTML, as text
    QString link;         ///< the article's address
    QString source;       ///< the item's `source` element; empty when it has none
    QDateTime published;  ///< `pubDate`; invalid when missing or unreadable
};

/// The items of an RSS 2.0 feed, in order; none when the document is not RSS (no `rss` root
/// with a `channel`) or does not read as XML.
std::optional<QList<NewsItem>> parseNewsFeed(const QByteArray &document);

/// The request address of the feed: every "num=15" becomes "num=100", then "&" and a random
/// number between 0 and 1 in decimal, so that no cache answers.
QString newsRequestAddress(const QString &newsURL, double random);

/// Items on a page and the page positions: 0, 10, 20 ... 90.
inline constexpr int kNewsPageSize = 10;
inline constexpr int kNewsLastPage = 90;
/// Whether the page at position P offers Next (P < 90) and Previous (P > 0).
inline bool newsPageHasNext(int pagePos) { return pagePos < kNewsLastPage; }
inline bool newsPageHasPrevious(int pagePos) { return pagePos > 0; }

/// The description cut after its extract: before the first "<b>...</b>", else up to and
/// including the last `.</font><br /><font size="-1"`, else whole.
QString cutNewsExtract(const QString &description);

/// The thumbnail address and the source's name of a (cut) description, found together: the
/// `src` of the last `img` whose `src` is directly followed by `alt`, and the text after the last
/// `<font size="-1"><b><font color="#6f6f6f">` up to the next `</font></b></font>`, the picture
/// before the source. Both empty unless the description holds both.
struct PictureAndSource {
    QString picture;
    QString source;
};
PictureAndSource newsPictureAndSource(const QString &cutDescription);

/// The title without " - " + source and " - " + source without " (blog)"; unchanged without a
/// source.
QString cleanNewsTitle(const QString &title, const QString &source);

/// The extract text of a tile: markup removed, references decoded, then every occurrence removed
/// of the cleaned title, the source (with and without " (blog)"), the previous tile's full title,
/// leftover font markup, the site's button texts, ";" and "(blog)"; the first "...and more"
/// reads "... read more"; "..." follows.
QString newsExtractText(const QString &cutDescription, const QString &cleanTitle, const QString &source,
                        const QString &previousTitle);

/// The larger picture of the feed for a thumbnail address: the first "0.jpg" becomes "1.jpg"
/// and "http:" goes in front of the address without scheme.
QString newsPictureAddress(const QString &thumbnail);

/// What a tile shows of an item; `previousTitle` is the full title of the tile built just before
/// it on the page (empty for the first).
struct NewsTileText {
    QString headline;     ///< in capitals
    QString extract;
    QString pictureUrl;   ///< empty when the item has no picture
};
NewsTileText newsTileText(const NewsItem &item, const QString &previousTitle);

/// The story's source: the item's `source`, else the title's part after its last " - ".
QString newsSourceName(const NewsItem &item);
/// How long ago a story was published, translated: "just now" (under a minute, or a moment
/// ahead of the clock), "3 min ago", "3 h ago", "3 d ago"; empty for an invalid moment.
QString newsAgeText(const QDateTime &published, const QDateTime &now,
                    const std::function<QString(const QString &)> &translate);
/// The tile's line under the headline: the source and the age joined by " · ", either alone
/// when the other is missing ("Two Wheels Weekly · 3 h ago").
QString newsSourceLine(const NewsItem &item, const QDateTime &now,
                       const std::function<QString(const QString &)> &translate);

/// Flows a laid-out text around a picture on its right: each line, from the first and up to 100,
/// whose band overlaps the picture's visible rows (`visibleTop` to `visibleBottom`, text
/// coordinates) and that reaches past `pictureLeft` - 6 pixels gets a line break at the nearest
/// blank, hyphen or underscore before that point (that character is replaced), or at its start
/// when it has none. Returns whether the text changed.
bool flowAroundPicture(QTextDocument &text, qreal pictureLeft, qreal visibleTop, qreal visibleBottom);

} // namespace brisquel
