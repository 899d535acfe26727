// The stand-in news search feed: its query, the form of every item as the app reads it, the
// languages, the two orders, and the article pages and thumbnails it links to.
#include "NewsFeed.h"

#include <QDomDocument>
#include <QRegularExpression>
#include <QSet>
#include <QTest>
#include <QTimeZone>

using namespace dataserver;

namespace {

// articlePages cuts this many characters off a link to get the path, so the slash at the end must
// stay: the path then starts with "news/" and not with "/".
const QByteArray base = "http://127.0.0.1:8080/";

// The dates are the first day and the race day. On 14 April, the day used by most tests, two races
// are over and the third weekend is still ahead; on 11 April the second weekend is in progress.
QList<StreamWeekend> season()
{
    return {
        {QStringLiteral("Losail"), QStringLiteral("Grand Prix of Qatar"), QDate(2015, 3, 26), QDate(2015, 3, 29)},
        {QStringLiteral("Americas"), QStringLiteral("Grand Prix of The Americas"), QDate(2015, 4, 10), QDate(2015, 4, 12)},
        {QStringLiteral("Termas"), QStringLiteral("Gran Premio de Argentina"), QDate(2015, 4, 17), QDate(2015, 4, 19)},
    };
}

// The values are read after XML decoding, so description holds HTML with its tags and character
// references still in it.
struct Item {
    QString title, link, description;
    QDateTime published;
};

// XML that does not parse gives an empty list and leaves language untouched, so callers check the
// size before they use an item.
QList<Item> itemsOf(const Response &response, QString *language = nullptr)
{
    QDomDocument doc;
    if (!doc.setContent(response.body))
        return {};
    if (language)
        *language = doc.documentElement().firstChildElement("channel").firstChildElement("language").text();
    QList<Item> items;
    const QDomNodeList nodes = doc.elementsByTagName(QStringLiteral("item"));
    for (int i = 0; i < nodes.size(); ++i) {
        const QDomElement e = nodes.at(i).toElement();
        // The C locale reads the English day and month names of pubDate whatever the language of
        // the machine or of the feed.
        items.append({e.firstChildElement("title").text(), e.firstChildElement("link").text(),
                      e.firstChildElement("description").text(),
                      QLocale::c().toDateTime(e.firstChildElement("pubDate").text(),
                                              QStringLiteral("ddd, dd MMM yyyy HH:mm:ss 'GMT'")).toUTC()});
        items.last().published.setTimeZone(QTimeZone::utc());
    }
    return items;
}

// Takes the last open and the first close after it: for "a[b]c[d]" with "[" and "]" the result is
// "d". If either is missing the result is a null string, which callers see as empty.
QString between(const QString &text, const QString &open, const QString &close)
{
    const qsizetype start = text.lastIndexOf(open);
    if (start < 0)
        return {};
    const qsizetype end = text.indexOf(close, start + open.size());
    return end < 0 ? QString() : text.mid(start + open.size(), end - start - open.size());
}

// The markup is matched character for character. A changed quote, colour or tag order makes
// between() return nothing, and the check of the source fails.
const QString sourceOpen = QStringLiteral("<font size=\"-1\"><b><font color=\"#6f6f6f\">");
const QString sourceClose = QStringLiteral("</font></b></font>");

} // namespace

// Qt Test calls the slots in the order declared here and pairs each _data slot with the test of
// the same name.
class NewsFeedTest : public QObject {
    Q_OBJECT
private slots:
    void query_data();
    void query();
    void itemsHaveTheFormTheAppReads_data();
    void itemsHaveTheFormTheAppReads();
    void ordersAndCount();
    void sameAllDay();
    void storiesFollowTheSeason();
    void articlePages();
    void articleAddressesOutsideTheFeed_data();
    void articleAddressesOutsideTheFeed();
    void thumbnailAddresses_data();
    void thumbnailAddresses();
};

void NewsFeedTest::query_data()
{
    QTest::addColumn<QByteArray>("query");
    QTest::addColumn<QString>("language");
    QTest::addColumn<bool>("byDate");
    QTest::addColumn<int>("count");
    // The bare 0.418 has no name and must not disturb the parsing. An empty scoring means the
    // order by relevance, while scoring=n in the next row means by date.
    QTest::newRow("as the app asks") << QByteArray("q=motogp&num=100&output=rss&ned=uk&hl=en&gl=en&scoring=&0.418")
                                     << "en" << false << 100;
    QTest::newRow("by date") << QByteArray("q=motogp&ned=de&hl=de&gl=de&scoring=n") << "de" << true << 15;
    QTest::newRow("dutch") << QByteArray("ned=nl_nl&hl=nl&gl=nl") << "nl" << false << 15;
    // hl decides the language, as the row with hl alone shows. Portuguese is not among the six
    // served, so the query falls back to English instead of being refused.
    QTest::newRow("language not of the interface") << QByteArray("ned=pt-BR_br&hl=pt&gl=pt") << "en" << false << 15;
    QTest::newRow("no language") << QByteArray("q=motogp") << "en" << false << 15;
    QTest::newRow("capitals") << QByteArray("hl=FR") << "fr" << false << 15;
    // Numbers are limited to the range 1 to 100: 500 becomes 100 and 0 becomes 1. Text that is no
    // number counts as absent and gives the default of 15.
    QTest::newRow("too many") << QByteArray("num=500") << "en" << false << 100;
    QTest::newRow("none") << QByteArray("num=0") << "en" << false << 1;
    QTest::newRow("not a number") << QByteArray("num=ten") << "en" << false << 15;
}

void NewsFeedTest::query()
{
    QFETCH(QByteArray, query);
    QFETCH(QString, language);
    QFETCH(bool, byDate);
    QFETCH(int, count);
    const NewsQuery parsed = newsQueryOf(query);
    QCOMPARE(parsed.language, language);
    QCOMPARE(parsed.byDate, byDate);
    QCOMPARE(parsed.count, count);
}

// The language code is both the row name and the value, so a failure names the language it came
// from.
void NewsFeedTest::itemsHaveTheFormTheAppReads_data()
{
    QTest::addColumn<QString>("language");
    for (const char *language : {"de", "en", "es", "fr", "it", "nl"})
        QTest::newRow(language) << QString::fromLatin1(language);
}

void NewsFeedTest::itemsHaveTheFormTheAppReads()
{
    QFETCH(QString, language);
    const NewsFeed feed(season(), base);
    const QDateTime now(QDate(2015, 4, 14), QTime(9, 30), QTimeZone::utc());
    QString channelLanguage;
    // Asks for the largest count, so that the forms which only some items take have enough chances
    // to occur.
    const QList<Item> items = itemsOf(feed.feed("num=100&hl=" + language.toLatin1(), now), &channelLanguage);
    QCOMPARE(items.size(), 100);
    QCOMPARE(channelLanguage, language);

    // Captures an address without a scheme that ends in /0.jpg, the small picture size. The quotes
    // around it keep the match inside one attribute.
    static const QRegularExpression picture(QStringLiteral("<img src=\"(//[^\"]+/0\\.jpg)\" alt="));
    int pictures = 0, cutShort = 0, fullStop = 0, references = 0;
    for (const Item &item : items) {
        const QString source = between(item.description, sourceOpen, sourceClose);
        QVERIFY2(!source.isEmpty(), qPrintable(item.description));
        // source was cut from the HTML and the title is plain text, so this holds as long as a
        // source name has no character that HTML must escape.
        QVERIFY2(item.title.endsWith(QStringLiteral(" - ") + source), qPrintable(item.title));
        QVERIFY(item.link.startsWith(QString::fromLatin1(base) + "news/story/"));
        QVERIFY(item.published <= now);
        QVERIFY(item.published > now.addDays(-40));
        QVERIFY(!item.description.contains(QLatin1Char('\n')));
        const QRegularExpressionMatch m = picture.match(item.description);
        if (m.hasMatch()) {
            ++pictures;
            // This is base without its "http:", written out by hand, so it has to change together
            // with base.
            QVERIFY(m.captured(1).startsWith(QStringLiteral("//127.0.0.1:8080/news/tbn/")));
            QVERIFY2(item.description.indexOf(m.captured(0)) < item.description.lastIndexOf(sourceOpen),
                     "the picture comes before the source");
        }
        if (!m.hasMatch()) {
            // Without the picture cell the reader cannot find the source; the parts read apart.
            static const QRegularExpression tag(QStringLiteral("<[^<>]*>"));
            // Only tags are removed. Character references stay, which is why the headline is
            // escaped before the two are compared.
            const QString text = QString(item.description).remove(tag);
            // The 3 stands for " - ". From "Race won - Daily" with the source "Daily", eight
            // characters go and "Race won" is left.
            const QString headline = item.title.chopped(source.size() + 3);
            // toHtmlEscaped() leaves apostrophes alone, but the feed writes them as &#39;. The
            // replacement must come after the escaping, or its ampersand would be escaped as well.
            // The spaces and the colon show that the parts do not run together once the tags are
            // gone.
            QVERIFY2(text.startsWith(headline.toHtmlEscaped().replace('\'', "&#39;") + " " + source + ": "), qPrintable(text));
        }
        // An extract is either cut short with bold dots or complete with a full stop. Anything
        // else fails at once, with the description in the message.
        if (item.description.contains(QStringLiteral("<b>...</b>")))
            ++cutShort;
        else if (item.description.contains(QStringLiteral(".</font><br /><font size=\"-1\"")))
            ++fullStop;
        else
            QFAIL(qPrintable("an extract without either end: " + item.description));
        static const QRegularExpression reference(QStringLiteral("&(#[0-9]+|[A-Za-z]+);"));
        // The extract is the text in the small font right after the source, so the search string
        // joins the end of the source to the start of the extract.
        const QString extract = between(item.description, sourceClose + "<br /><font size=\"-1\">", "</font>");
        if (reference.match(extract).hasMatch())
            ++references;
    }
    // Both extract endings, items with and without a picture, and texts with references occur.
    QVERIFY(pictures > 50 && pictures < 100);
    QVERIFY(cutShort > 10 && fullStop > 10);
    QVERIFY(references > 20);
}

void NewsFeedTest::ordersAndCount()
{
    const NewsFeed feed(season(), base);
    const QDateTime now(QDate(2015, 4, 14), QTime(9, 30), QTimeZone::utc());
    const QList<Item> byDate = itemsOf(feed.feed("num=100&hl=en&scoring=n", now));
    QCOMPARE(byDate.size(), 100);
    // Equal times are allowed, so the order among items published at the same moment is left open.
    for (int i = 1; i < byDate.size(); ++i)
        QVERIFY(byDate[i - 1].published >= byDate[i].published);

    const QList<Item> byRelevance = itemsOf(feed.feed("num=100&hl=en&scoring=", now));
    QSet<QString> a, b;
    for (int i = 0; i < 100; ++i) {
        a.insert(byDate[i].link);
        b.insert(byRelevance[i].link);
    }
    // Comparing sets ignores the order: the two scorings must offer the same stories and differ
    // only in how they arrange them.
    QCOMPARE(a, b);
    // A difference in either of the first two places is enough, since the same story may lead both
    // lists.
    QVERIFY(byDate.first().link != byRelevance.first().link || byDate[1].link != byRelevance[1].link);

    const QList<Item> fifteen = itemsOf(feed.feed("hl=en&scoring=", now));
    QCOMPARE(fifteen.size(), 15);
    // A shorter request starts with the same story as the long one, so the count must not
    // influence the order by relevance.
    QCOMPARE(fifteen.first().link, byRelevance.first().link);
}

void NewsFeedTest::sameAllDay()
{
    const NewsFeed feed(season(), base);
    const QDate day(2015, 4, 14);
    const QList<Item> morning = itemsOf(feed.feed("num=100&hl=it&scoring=", QDateTime(day, QTime(6, 0), QTimeZone::utc())));
    const QList<Item> evening = itemsOf(feed.feed("num=100&hl=it&scoring=", QDateTime(day, QTime(22, 0), QTimeZone::utc())));
    QCOMPARE(morning.size(), 100);
    for (int i = 0; i < 100; ++i) {
        // Links and titles must agree place by place between 06:00 and 22:00, so the hour may
        // change neither the choice of stories nor their order. Publication times are not
        // compared.
        QCOMPARE(morning[i].link, evening[i].link);
        QCOMPARE(morning[i].title, evening[i].title);
    }
    const QList<Item> nextDay = itemsOf(feed.feed("num=100&hl=it&scoring=", QDateTime(day.addDays(1), QTime(6, 0), QTimeZone::utc())));
    QVERIFY(nextDay.first().link != morning.first().link);
    const QList<Item> english = itemsOf(feed.feed("num=100&hl=en&scoring=", QDateTime(day, QTime(6, 0), QTimeZone::utc())));
    // Titles are compared here because the links differ anyway: their key contains the language.
    QVERIFY(english.first().title != morning.first().title);
}

// Race reports name a weekend whose race lies before today; previews the next one.
void NewsFeedTest::storiesFollowTheSeason()
{
    const NewsFeed feed(season(), base);
    // The middle day of the Americas weekend, 10 to 12 April. Its race is still to come, which
    // leaves Qatar as the one finished race in season().
    const QDateTime saturday(QDate(2015, 4, 11), QTime(12, 0), QTimeZone::utc());
    // Despite its name, this is set by a preview that names Argentina, the weekend starting on 17
    // April. The Americas weekend has already begun, so the next one to preview is Termas.
    bool previewOfAmericas = false;
    for (const NewsStory &story : feed.stories(QStringLiteral("en"), saturday)) {
        QVERIFY(story.published <= saturday);
        if (story.kind == StoryKind::Race)
            QVERIFY2(story.headline.contains(QStringLiteral("Qatar")), qPrintable(story.headline));
        // These headlines are recognised by the short name Losail, the race headlines by the Qatar
        // in the full name.
        if (story.kind == StoryKind::Qualifying) // Americas qualifies today: not reported yet
            QVERIFY2(story.headline.contains(QStringLiteral("Losail")), qPrintable(story.headline));
        if (story.kind == StoryKind::Preview && story.headline.contains(QStringLiteral("Argentina")))
            previewOfAmericas = true;
    }
    QVERIFY(previewOfAmericas);
}

void NewsFeedTest::articlePages()
{
    const NewsFeed feed(season(), base);
    const QDateTime now(QDate(2015, 4, 14), QTime(9, 30), QTimeZone::utc());
    const QList<Item> items = itemsOf(feed.feed("num=3&hl=fr", now));
    QVERIFY(!items.isEmpty());
    // Turns the link from the feed into the path that article() takes, so the test follows an
    // address the feed really gave out.
    const QString path = items.first().link.mid(base.size());
    const Response first = feed.article(path, now);
    QCOMPARE(first.status, 200);
    QVERIFY(first.contentType.startsWith("text/html"));
    const QString html = QString::fromUtf8(first.body);
    QVERIFY(html.contains(QStringLiteral("<html lang=\"fr\">")));
    // Drops "news/story/" in front and the five characters of ".html" behind:
    // "news/story/2457127-fr-1.html" would give "2457127-fr-1". The same key names the picture and
    // the second page.
    const QString key = path.mid(QStringLiteral("news/story/").size()).chopped(5);
    QVERIFY(html.contains(QStringLiteral("<img src=\"/news/tbn/%1/1.jpg\"").arg(key)));
    // The second page adds -2 to the key, and its link back has no number. Both links start at the
    // root and do not contain base.
    QVERIFY(html.contains(QStringLiteral("href=\"/news/story/%1-2.html\"").arg(key)));
    const Response second = feed.article(QStringLiteral("news/story/%1-2.html").arg(key), now);
    QCOMPARE(second.status, 200);
    QVERIFY(QString::fromUtf8(second.body).contains(QStringLiteral("href=\"/news/story/%1.html\"").arg(key)));
}

void NewsFeedTest::articleAddressesOutsideTheFeed_data()
{
    // Each row spoils one part of an address of the form day, language, index and optional page.
    // The index 100 is already too high, and a page 3 does not exist. Plain literals suit this
    // column, because Qt Test stores them as QString.
    QTest::addColumn<QString>("path");
    QTest::newRow("no key") << "news/story/.html";
    QTest::newRow("not a day") << "news/story/x-en-1.html";
    QTest::newRow("language not served") << "news/story/2457127-pt-1.html";
    QTest::newRow("index past the day") << "news/story/2457127-en-100.html";
    QTest::newRow("third page") << "news/story/2457127-en-1-3.html";
    QTest::newRow("not html") << "news/story/2457127-en-1.txt";
}

void NewsFeedTest::articleAddressesOutsideTheFeed()
{
    QFETCH(QString, path);
    const NewsFeed feed(season(), base);
    QCOMPARE(feed.article(path, QDateTime(QDate(2015, 4, 14), QTime(9, 30), QTimeZone::utc())).status, 404);
}

void NewsFeedTest::thumbnailAddresses_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<bool>("large");
    QTest::newRow("small") << "news/tbn/2457127-en-4/0.jpg" << true << false;
    QTest::newRow("large") << "news/tbn/2457127-en-4/1.jpg" << true << true;
    // The file name chooses the size: 0 is small, 1 is large, and other numbers are refused. In
    // refused rows the value of large is a filler that the test does not look at.
    QTest::newRow("other size") << "news/tbn/2457127-en-4/2.jpg" << false << false;
    QTest::newRow("no key") << "news/tbn//0.jpg" << false << false;
    // A key must be a single path segment, so a further slash makes the address invalid.
    QTest::newRow("deeper") << "news/tbn/a/b/0.jpg" << false << false;
}

void NewsFeedTest::thumbnailAddresses()
{
    QFETCH(QString, path);
    QFETCH(bool, valid);
    QFETCH(bool, large);
    QString key;
    bool isLarge = false;
    QCOMPARE(newsThumbnailOf(path, &key, &isLarge), valid);
    // After a refusal the contents of key and isLarge are left open; callers must look at the
    // return value first.
    if (valid) {
        QCOMPARE(key, QStringLiteral("2457127-en-4"));
        QCOMPARE(isLarge, large);
    }
}

// Runs without any application object, so code reached from these tests must not depend on a
// QCoreApplication.
QTEST_APPLESS_MAIN(NewsFeedTest)
#include "tst_news_feed.moc"
