/*
 * Turns a news feed into the texts and picture addresses of tiles, by string rules that rely on
 * the exact markup of the descriptions. parseNewsFeed reads the items; newsTileText then runs the
 * chain for one item: cut the description, find picture and source in what is left, clean the
 * title by that source, and strip both from the extract. newsSourceLine builds the line of source
 * and age from the item alone. flowAroundPicture works on a laid-out document and breaks the lines
 * that would run under the picture.
 */
#include "news/NewsFeedRules.h"

#include "news/corvaneMain.h"
#include "platform/XmlReading.h"

#include <QDebug>
#include <QDomDocument>

#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>

namespace brisquel {

namespace {

const QString kSourceOpen = QStringLiteral("<font size=\"-1\"><b><font color=\"#6f6f6f\">");
const QString kSourceClose = QStringLiteral("</font></b></font>");
const QString kCutMarker = QStringLiteral("<b>...</b>");
const QString kRelatedStart = QStringLiteral(".</font><br /><font size=\"-1\"");
constexpr int kMaxFlowLines = 100;
constexpr qreal kPictureGapPx = 6;

// A line break inside a paragraph, as a laid-out text item draws it.
constexpr QChar kLineBreak(0x2028);

/// An RFC 822 date as feeds write it, with a numeric offset or the zone names of UTC ("GMT",
/// which Qt's reader does not take).
QDateTime parsePubDate(const QString &text)
{
    // A time of "10:00:00 GMT" becomes "10:00:00 +0000". The text is trimmed first, as the pattern
    // matches only at the end.
    static const QRegularExpression utcName(QStringLiteral("\\s(GMT|UTC|UT|Z)$"));
    return QDateTime::fromString(text.trimmed().replace(utcName, QStringLiteral(" +0000")), Qt::RFC2822Date);
}

QString removeAll(QString text, const QString &what)
{
    return what.isEmpty() ? text : text.remove(what);
}

} // namespace

std::optional<QList<NewsItem>> parseNewsFeed(const QByteArray &document)
{
    QDomDocument doc;
    XmlReadError error;
    if (!readXmlDocument(document, doc, &error)) {
        qWarning().noquote() << "news feed does not read:" << error.message;
        return std::nullopt;
    }
    const QDomElement channel = doc.documentElement().firstChildElement(QStringLiteral("channel"));
    // Anything but rss with a channel gives nullopt, while a channel without items gives an empty
    // list, so a caller can tell the two apart.
    if (doc.documentElement().tagName() != QLatin1String("rss") || channel.isNull())
        return std::nullopt;
    QList<NewsItem> items;
    for (QDomElement item = channel.firstChildElement(QStringLiteral("item")); !item.isNull();
         item = item.nextSiblingElement(QStringLiteral("item"))) {
        items.append({item.firstChildElement(QStringLiteral("title")).text(),
                      item.firstChildElement(QStringLiteral("description")).text(),
                      item.firstChildElement(QStringLiteral("link")).text().trimmed(),
                      item.firstChildElement(QStringLiteral("source")).text().trimmed(),
                      parsePubDate(item.firstChildElement(QStringLiteral("pubDate")).text())});
    }
    return items;
}

QString newsRequestAddress(const QString &newsURL, double random)
{
    // With 0.5 as the random number, "num=15" becomes "num=100&0.50000000000000000"; another
    // number makes another address for the same feed.
    return QString(newsURL).replace(QLatin1String("num=15"), QLatin1String("num=100")) + QLatin1Char('&')
            + QString::number(random, 'f', 17);
}

QString cutNewsExtract(const QString &description)
{
    const qsizetype marker = description.indexOf(kCutMarker);
    if (marker >= 0)
        return description.left(marker);
    const qsizetype related = description.lastIndexOf(kRelatedStart);
    // The cut keeps kRelatedStart, whose last tag has no closing bracket. newsExtractText removes
    // that rest by its literal text, because its tag pattern needs the bracket.
    return related >= 0 ? description.left(related + kRelatedStart.size()) : description;
}

PictureAndSource newsPictureAndSource(const QString &cutDescription)
{
    const qsizetype sourceAt = cutDescription.lastIndexOf(kSourceOpen);
    if (sourceAt < 0)
        return {};
    const qsizetype sourceEnd = cutDescription.indexOf(kSourceClose, sourceAt + kSourceOpen.size());
    if (sourceEnd < 0)
        return {};
    // The last picture before the source whose src is directly followed by alt.
    static const QRegularExpression image(QStringLiteral("<img\\s+src=\"([^\"]*)\"\\s+alt="));
    QString picture;
    for (const QRegularExpressionMatch &m : image.globalMatch(cutDescription.left(sourceAt)))
        picture = m.captured(1);
    // Without a picture the source is dropped too, and cleanNewsTitle then returns the title as it
    // is.
    if (picture.isEmpty())
        return {};
    return {picture, cutDescription.mid(sourceAt + kSourceOpen.size(), sourceEnd - sourceAt - kSourceOpen.size())};
}

QString cleanNewsTitle(const QString &title, const QString &source)
{
    if (source.isEmpty())
        return title;
    const QString plain = QString(source).remove(QLatin1String(" (blog)"));
    // The full source goes first: "Rain - Post (blog)" becomes "Rain", where removing the plain
    // name first would leave "Rain (blog)". A title that ends in just " - Post" is caught by the
    // second removal.
    return QString(title).remove(QStringLiteral(" - ") + source).remove(QStringLiteral(" - ") + plain);
}

QString newsExtractText(const QString &cutDescription, const QString &cleanTitle, const QString &source,
                        const QString &previousTitle)
{
    static const QRegularExpression tag(QStringLiteral("<[^<>]*>"));
    // Tags go before decoding, so angle brackets that htmlDecode may bring in are not taken for
    // tags.
    QString text = htmlDecode(QString(cutDescription).remove(tag));
    const QString plainSource = QString(source).remove(QLatin1String(" (blog)"));
    // The order matters: the longer "font size" phrases stand before the short one, which would
    // break them up, and "(blog)" is last because removing plainSource from "Post (blog)" leaves
    // it behind.
    for (const QString &what : {cleanTitle, plainSource, source, previousTitle, QStringLiteral("<font size=\"-1\""),
                                QStringLiteral("font size decrease "), QStringLiteral("font size increase "),
                                QStringLiteral("font size"), QStringLiteral(";"), QStringLiteral("Print Share: Tweet."),
                                QStringLiteral("Print. Share: Tweet."), QStringLiteral("(blog)")})
        text = removeAll(text, what);
    const qsizetype more = text.indexOf(QLatin1String("...and more"));
    // Eleven is the length of "...and more". With the dots added below, "Rain...and more" ends as
    // "Rain... read more...".
    if (more >= 0)
        text.replace(more, 11, QStringLiteral("... read more"));
    return text + QStringLiteral("...");
}

QString newsPictureAddress(const QString &thumbnail)
{
    QString address = thumbnail;
    const qsizetype small = address.indexOf(QLatin1String("0.jpg"));
    if (small >= 0)
        address.replace(small, 5, QStringLiteral("1.jpg"));
    return QStringLiteral("http:") + address;
}

NewsTileText newsTileText(const NewsItem &item, const QString &previousTitle)
{
    const QString cut = cutNewsExtract(item.description);
    const PictureAndSource found = newsPictureAndSource(cut);
    // The extract gets this title before toUpper, because the removal there is case-sensitive.
    const QString title = cleanNewsTitle(item.title, found.source);
    return {title.toUpper(), newsExtractText(cut, title, found.source, previousTitle),
            found.picture.isEmpty() ? QString() : newsPictureAddress(found.picture)};
}

QString newsSourceName(const NewsItem &item)
{
    if (!item.source.isEmpty())
        return item.source;
    const qsizetype dash = item.title.lastIndexOf(QLatin1String(" - "));
    return dash < 0 ? QString() : item.title.mid(dash + 3).trimmed();
}

QString newsAgeText(const QDateTime &published, const QDateTime &now,
                    const std::function<QString(const QString &)> &translate)
{
    if (!published.isValid())
        return {};
    // Whole minutes, with the rest dropped: 59 seconds are "just now", 90 minutes "1 h ago" and
    // 2880 minutes "2 d ago". A date in the future gives zero or less and also reads "just now".
    const qint64 minutes = published.secsTo(now) / 60;
    if (minutes < 1)
        return translate(QStringLiteral("just now"));
    if (minutes < 60)
        return translate(QStringLiteral("%1 min ago")).arg(minutes);
    if (minutes < 24 * 60)
        return translate(QStringLiteral("%1 h ago")).arg(minutes / 60);
    return translate(QStringLiteral("%1 d ago")).arg(minutes / (24 * 60));
}

QString newsSourceLine(const NewsItem &item, const QDateTime &now,
                       const std::function<QString(const QString &)> &translate)
{
    QStringList parts{newsSourceName(item), newsAgeText(item.published, now, translate)};
    // An unknown source or date leaves no separator standing alone.
    parts.removeAll(QString());
    return parts.join(QStringLiteral(" · "));
}

bool flowAroundPicture(QTextDocument &text, qreal pictureLeft, qreal visibleTop, qreal visibleBottom)
{
    const qreal limit = pictureLeft - kPictureGapPx;
    bool changed = false;
    text.size(); // laid out: the lines exist
    int lineNumber = 0;
    // The line count runs on over all blocks and ends the walk after 100 lines, since the breaks
    // inserted below add lines to it.
    for (QTextBlock block = text.begin(); block.isValid() && lineNumber < kMaxFlowLines; block = block.next()) {
        for (int i = 0; i < block.layout()->lineCount() && lineNumber < kMaxFlowLines; ++i, ++lineNumber) {
            const QTextLine line = block.layout()->lineAt(i);
            const qreal top = block.layout()->position().y() + line.y();
            if (top >= visibleBottom || top + line.height() <= visibleTop || line.naturalTextWidth() <= limit)
                continue;
            const QString blockText = block.text();
            const int start = line.textStart();
            // The search starts at the character under the limit, held to the last one in the
            // block so that the index stays valid, and goes back to a space, hyphen or underscore.
            // With a picture at 200 the limit is 194; if that falls inside "expected" in "heavy
            // rain expected", the search stops at the space before the word.
            int at = std::min<int>(line.xToCursor(limit, QTextLine::CursorOnCharacter), int(blockText.size()) - 1);
            while (at > start && blockText[at] != QLatin1Char(' ') && blockText[at] != QLatin1Char('-')
                   && blockText[at] != QLatin1Char('_'))
                --at;
            QTextCursor cursor(block);
            // The character found is replaced by the break; a line without one gets the break at
            // its start and loses nothing.
            if (at > start) {
                cursor.setPosition(block.position() + at);
                cursor.setPosition(block.position() + at + 1, QTextCursor::KeepAnchor);
            } else {
                cursor.setPosition(block.position() + start);
            }
            cursor.insertText(QString(kLineBreak));
            changed = true;
            text.size(); // lays the text out again: the lines from here on are new
        }
    }
    return changed;
}

} // namespace brisquel
