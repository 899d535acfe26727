// The news panel's rules without a screen: the region table and its re-derivation, the feed
// address, reading the feed, and turning an item's description into a tile's texts.
#include "news/NewsFeedRules.h"
#include "news/NewsRegions.h"

#include <QFont>
#include <QGuiApplication>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

using namespace brisquel;

namespace {

// A description in the feed's form: picture cell, headline, source, extract, related stories.
QString description(const QString &picture, const QString &source, const QString &extract,
                    const QString &related = QStringLiteral("<br /><font size=\"-1\"><a href=\"http://x/r\">Other story</a>"
                                                            "<font size=\"-1\" color=\"#6f6f6f\"><nobr>Elsewhere</nobr></font></font>"))
{
    // The source's name is written twice: small in the picture cell, and again in bold grey below
    // the headline. The second form is the one newsPictureAndSource() looks for. With an empty
    // `source` that part is left out, and the small font tag that remains is not enough for a
    // match.
    QString cell = QStringLiteral("<table><tr><td><a href=\"http://x/a\">");
    if (!picture.isEmpty())
        cell += QStringLiteral("<img src=\"") + picture + QStringLiteral("\" alt=\"\" border=\"1\" width=\"80\" height=\"80\" />");
    cell += QStringLiteral("<br /><font size=\"-2\">") + source + QStringLiteral("</font></a></td><td>"
            "<div style=\"padding-top:0.8em;\"><img alt=\"\" height=\"1\" width=\"1\" /></div>"
            "<div class=\"lh\"><a href=\"http://x/a\"><b>Pole in the wet</b></a><br />");
    if (!source.isEmpty())
        cell += QStringLiteral("<font size=\"-1\"><b><font color=\"#6f6f6f\">") + source + QStringLiteral("</font></b></font><br />");
    // The end of the extract and the start of the default `related` join to </font><br /><font
    // size="-1", the separator at whose last occurrence cutNewsExtract() drops the related
    // stories.
    return cell + QStringLiteral("<font size=\"-1\">") + extract + QStringLiteral("</font>") + related
            + QStringLiteral("</div></td></tr></table>");
}

} // namespace

// The rules are free functions that get what they need as arguments, so there is no init() or
// cleanup(). Qt Test calls a slot's _data function first and then runs the slot once for each row,
// which is why the names and types in QFETCH must match the columns.
class NewsRulesTest : public QObject {
    Q_OBJECT
private slots:
    void regionTable_data();
    void regionTable();
    void editionCode_data();
    void editionCode();
    void rederivation_data();
    void rederivation();
    void storedRegionRow_data();
    void storedRegionRow();
    void requestAddress_data();
    void requestAddress();
    void feedDocuments_data();
    void feedDocuments();
    void extractCut_data();
    void extractCut();
    void pictureAndSource_data();
    void pictureAndSource();
    void headline_data();
    void headline();
    void extractText_data();
    void extractText();
    void tileOfAnItem();
    void sourceLine_data();
    void sourceLine();
    void flowAroundPicture_data();
    void flowAroundPicture();
};

void NewsRulesTest::regionTable_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("newsLang");
    // Rows 0 and 62 give the same string, so the string alone cannot tell the default entry from
    // U.K.
    QTest::newRow("first") << 0 << "English (Default) (English)" << "&ned=en&hl=en&gl=en";
    QTest::newRow("Brasil") << 7 << "Brasil (Portuguese)" << "&ned=pt-BR_br&hl=pt&gl=pt";
    QTest::newRow("Canada Français") << 9 << u"Canada Français (French)"_qs << "&ned=fr_ca&hl=fr&gl=fr";
    QTest::newRow("Chile") << 11 << "Chile (Spanish)" << "&ned=es_cl&hl=es&gl=es";
    QTest::newRow("Deutschland") << 15 << "Deutschland (German)" << "&ned=de&hl=de&gl=de";
    QTest::newRow("Israel in Hebrew") << 28 << "Israel (Hebrew)" << "&ned=iw_il&hl=iw&gl=iw";
    QTest::newRow("Nederland") << 40 << "Nederland (Nederlands)" << "&ned=nl_nl&hl=nl&gl=nl";
    QTest::newRow("Österreich") << 44 << u"Österreich (German)"_qs << "&ned=de_at&hl=de&gl=de";
    QTest::newRow("U.K.") << 62 << "U.K. (English)" << "&ned=en&hl=en&gl=en";
    QTest::newRow("U.S.") << 63 << "U.S. (English)" << "&ned=us&hl=us&gl=us";
    // The language does not follow from the edition code: this row has the code uk_ua but asks for
    // English, so the table has to hold both.
    QTest::newRow("Ukraine in English") << 67 << "Ukraine (English)" << "&ned=uk_ua&hl=en&gl=en";
    QTest::newRow("last") << 70 << "Zimbabwe (English)" << "&ned=en_zw&hl=en&gl=en";
}

void NewsRulesTest::regionTable()
{
    QFETCH(int, row);
    QFETCH(QString, item);
    QFETCH(QString, newsLang);
    // The dialog test picks by row number, so a region added in the middle shifts the rows after
    // it and upsets both tests.
    QCOMPARE(newsRegions().size(), 71);
    QCOMPARE(newsRegionItem(newsRegions()[row]), item);
    QCOMPARE(newsLangOf(newsRegions()[row]), newsLang);
}

void NewsRulesTest::editionCode_data()
{
    QTest::addColumn<QString>("newsLang");
    QTest::addColumn<QString>("code");
    QTest::newRow("stored form") << "&ned=es_cl&hl=es&gl=es" << "es_cl";
    QTest::newRow("several equals signs") << "&ned==fr&hl=fr&gl=fr" << "fr";
    // The code runs from "&ned=" to the last "&hl=", so an earlier "&hl=" stays inside the result.
    QTest::newRow("last hl counts") << "&ned=a&hl=x&hl=y" << "a&hl=x";
    QTest::newRow("no ned") << "&hl=en&gl=en" << "";
    QTest::newRow("no hl") << "&ned=de" << "";
    // An "&hl=" that stands before "&ned=" does not end the code. Without an end the result is
    // empty, the same as with no "&hl=" at all.
    QTest::newRow("hl before ned") << "&hl=en&ned=de" << "";
    QTest::newRow("empty") << "" << "";
}

void NewsRulesTest::editionCode()
{
    QFETCH(QString, newsLang);
    QFETCH(QString, code);
    QCOMPARE(editionCodeOf(newsLang), code);
}

void NewsRulesTest::rederivation_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("newsLang"); // empty: stays as it is
    QTest::addColumn<QString>("region");
    // No row of the table carries the code "uk" (U.K. has "en"), so nothing is derived and the
    // stored value is left as it is.
    QTest::newRow("default stays") << "&ned=uk&hl=en&gl=en" << "" << "";
    // Only the code is looked up, and the first row that has it wins. Rows 0 and 62 both have
    // "en", so U.K. turns into "English (Default)".
    QTest::newRow("chosen U.K. comes back as row 0") << "&ned=en&hl=en&gl=en" << "&ned=en&hl=en&gl=en" << "English (Default)";
    QTest::newRow("Chile") << "&ned=es_cl&hl=es&gl=es" << "&ned=es_cl&hl=es&gl=es" << "Chile";
    // The stored xx and yy are ignored; the row found by "de_at" brings its own language, which
    // puts wrong values right.
    QTest::newRow("language repaired from the table") << "&ned=de_at&hl=xx&gl=yy" << "&ned=de_at&hl=de&gl=de" << u"Österreich"_qs;
    QTest::newRow("Israel: first row of the code") << "&ned=en_il&hl=iw&gl=iw" << "&ned=en_il&hl=en&gl=en" << "Israel";
    QTest::newRow("unknown edition stays") << "&ned=xx_yy&hl=en&gl=en" << "" << "";
    QTest::newRow("no code stays") << "garbage" << "" << "";
}

void NewsRulesTest::rederivation()
{
    QFETCH(QString, stored);
    QFETCH(QString, newsLang);
    QFETCH(QString, region);
    const std::optional<NewsRegion> found = rederivedNewsRegion(stored);
    QCOMPARE(found.has_value(), !newsLang.isEmpty());
    if (found) {
        QCOMPARE(newsLangOf(*found), newsLang);
        QCOMPARE(found->fancyLanguage, region);
    }
}

// The row the region dialog marks for what the store holds.
void NewsRulesTest::storedRegionRow_data()
{
    QTest::addColumn<QString>("newsLang");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("row");
    QTest::newRow("default: by its name") << "&ned=uk&hl=en&gl=en" << "U.K." << 62;
    // The name Israel stands in more than one row, so it takes the code iw_il as well to reach row
    // 28.
    QTest::newRow("code and name") << "&ned=iw_il&hl=iw&gl=iw" << "Israel" << 28;
    // For the same stored string rederivedNewsRegion() gives row 0; here the name is taken into
    // account too and picks row 62.
    QTest::newRow("code shared by two rows, name decides") << "&ned=en&hl=en&gl=en" << "U.K." << 62;
    QTest::newRow("code alone") << "&ned=es_cl&hl=es&gl=es" << "" << 11;
    QTest::newRow("neither") << "&ned=xx&hl=xx&gl=xx" << "Nowhere" << -1;
}

void NewsRulesTest::storedRegionRow()
{
    QFETCH(QString, newsLang);
    QFETCH(QString, name);
    QFETCH(int, row);
    QCOMPARE(newsRegionRow(newsLang, name), row);
}

void NewsRulesTest::requestAddress_data()
{
    QTest::addColumn<QString>("newsURL");
    QTest::addColumn<QString>("expected");
    QTest::newRow("num=15 asks for 100") << "http://h/news/rss?q=motogp&num=15&output=rss&ned=uk&hl=en&gl=en&scoring="
                                         << "http://h/news/rss?q=motogp&num=100&output=rss&ned=uk&hl=en&gl=en&scoring=&0.25000000000000000";
    QTest::newRow("without num unchanged") << "http://h/news/rss?q=motogp&scoring=n"
                                           << "http://h/news/rss?q=motogp&scoring=n&0.25000000000000000";
    // The replacement works on plain text and knows nothing of parameters, so a num=15 inside
    // another value changes too.
    QTest::newRow("every num=15") << "http://h/?num=15&x=num=15" << "http://h/?num=100&x=num=100&0.25000000000000000";
}

void NewsRulesTest::requestAddress()
{
    QFETCH(QString, newsURL);
    QFETCH(QString, expected);
    QCOMPARE(newsRequestAddress(newsURL, 0.25), expected);
}

void NewsRulesTest::feedDocuments_data()
{
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<int>("items"); // -1: not a feed
    // The link loses its surrounding spaces, and the description is unescaped once, so the escaped
    // b tags arrive as real ones.
    QTest::newRow("two items") << QByteArray("<?xml version=\"1.0\"?><rss version=\"2.0\"><channel><title>t</title>"
                                             "<item><title>A - S</title><link> http://x/a </link><description>&lt;b&gt;d&lt;/b&gt;</description></item>"
                                             "<item><title>B</title></item></channel></rss>") << 2;
    // A channel without items is a feed of size zero, while an rss element without a channel is no
    // feed at all. The two results must stay apart.
    QTest::newRow("empty channel") << QByteArray("<rss><channel/></rss>") << 0;
    QTest::newRow("no channel") << QByteArray("<rss version=\"2.0\"/>") << -1;
    QTest::newRow("atom") << QByteArray("<feed xmlns=\"http://www.w3.org/2005/Atom\"><entry/></feed>") << -1;
    QTest::newRow("web page") << QByteArray("<!DOCTYPE html><html><body>Error</body></html>") << -1;
    // One mismatched tag refuses the whole document; the item begun before it is not handed out.
    QTest::newRow("broken") << QByteArray("<rss><channel><item><title>x</channel>") << -1;
    QTest::newRow("empty") << QByteArray() << -1;
}

void NewsRulesTest::feedDocuments()
{
    QFETCH(QByteArray, document);
    QFETCH(int, items);
    const std::optional<QList<NewsItem>> feed = parseNewsFeed(document);
    QCOMPARE(feed ? int(feed->size()) : -1, items);
    if (items == 2) {
        QCOMPARE(feed->at(0).title, QStringLiteral("A - S"));
        QCOMPARE(feed->at(0).link, QStringLiteral("http://x/a"));
        QCOMPARE(feed->at(0).description, QStringLiteral("<b>d</b>"));
        QCOMPARE(feed->at(1).link, QString()); // an item without link still counts
    }
}

// The line under a tile's headline from a feed's items: the source from the `source` element or
// the title, the age from `pubDate` against the clock, translated.
void NewsRulesTest::sourceLine_data()
{
    QTest::addColumn<QByteArray>("item");
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("german");
    // Reckoned against the clock of 12:05:30 set in sourceLine(): 09:05:00 is 3 hours and 30
    // seconds earlier, which is cut to 3 h.
    QTest::newRow("title's source, hours")
            << QByteArray("<title>Pole in the wet - Two Wheels Weekly</title><pubDate>Sat, 11 Apr 2015 09:05:00 GMT</pubDate>")
            << "Two Wheels Weekly · 3 h ago" << "Two Wheels Weekly · vor 3 Std.";
    // 12:01:00 is 4 minutes and 30 seconds before the clock and still reads 4, as ages round down.
    // The spaces around the element's text are trimmed.
    QTest::newRow("source element wins, minutes")
            << QByteArray("<title>A - B - C</title><source url=\"http://x/\"> Racing Daily </source>"
                          "<pubDate>Sat, 11 Apr 2015 12:01:00 +0000</pubDate>")
            << "Racing Daily · 4 min ago" << "Racing Daily · vor 4 Min.";
    // 14:05 at +0200 is 12:05 UTC, two days and 30 seconds before the clock. Read without its zone
    // it would fall short of two days and give 1 d.
    QTest::newRow("days, other zone") << QByteArray("<title>X - S</title><pubDate>Thu, 09 Apr 2015 14:05:00 +0200</pubDate>")
                                      << "S · 2 d ago" << "S · vor 2 Tg.";
    QTest::newRow("ahead of the clock") << QByteArray("<title>X - S</title><pubDate>Sat, 11 Apr 2015 13:00:00 GMT</pubDate>")
                                        << "S · just now" << "S · gerade eben";
    // With an unreadable date the separator dot goes as well as the age.
    QTest::newRow("unreadable date") << QByteArray("<title>X - S</title><pubDate>yesterday</pubDate>") << "S" << "S";
    QTest::newRow("no source") << QByteArray("<title>Only a title</title><pubDate>Sat, 11 Apr 2015 11:00:00 GMT</pubDate>")
                               << "1 h ago" << "vor 1 Std.";
    QTest::newRow("neither") << QByteArray("<title>Only a title</title>") << "" << "";
}

void NewsRulesTest::sourceLine()
{
    QFETCH(QByteArray, item);
    QFETCH(QString, line);
    QFETCH(QString, german);
    const auto feed = parseNewsFeed("<rss version=\"2.0\"><channel><item>" + item + "</item></channel></rss>");
    QVERIFY(feed && feed->size() == 1);
    const QDateTime now = QDateTime::fromString(QStringLiteral("2015-04-11T12:05:30Z"), Qt::ISODate);
    QCOMPARE(newsSourceLine(feed->first(), now, [](const QString &english) { return english; }), line);
    // The translator is handed the pattern with %1 still in it, and the number is filled in
    // afterwards. Filled in before, "3 h ago" would miss the key "%1 h ago" here and stay English.
    const QHash<QString, QString> de{{"just now", "gerade eben"}, {"%1 min ago", "vor %1 Min."},
                                     {"%1 h ago", "vor %1 Std."}, {"%1 d ago", "vor %1 Tg."}};
    QCOMPARE(newsSourceLine(feed->first(), now, [&](const QString &english) { return de.value(english, english); }),
             german);
}

void NewsRulesTest::extractCut_data()
{
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("cut");
    QTest::newRow("cut marker") << "one <b>...</b> two <b>...</b>" << "one ";
    // The cut comes at the last separator and leaves the separator itself, without its closing
    // bracket, at the end of the text; newsExtractText() removes such a leftover.
    QTest::newRow("related stories") << "Text.</font><br /><font size=\"-1\"><a>Rel.</font><br /><font size=\"-1\"><a>x"
                                     << "Text.</font><br /><font size=\"-1\"><a>Rel.</font><br /><font size=\"-1\"";
    // The marker decides whenever it is present, even if a separator comes earlier.
    QTest::newRow("marker wins") << "A.</font><br /><font size=\"-1\" B <b>...</b>" << "A.</font><br /><font size=\"-1\" B ";
    QTest::newRow("neither") << "plain" << "plain";
}

void NewsRulesTest::extractCut()
{
    QFETCH(QString, description);
    QFETCH(QString, cut);
    QCOMPARE(cutNewsExtract(description), cut);
}

void NewsRulesTest::pictureAndSource_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("picture");
    QTest::addColumn<QString>("source");
    QTest::newRow("both") << description("//h/tbn/7/0.jpg", "Racing Daily", "x.") << "//h/tbn/7/0.jpg" << "Racing Daily";
    // Picture and source are found together or not at all: with one missing, the other is not
    // reported either.
    QTest::newRow("no picture") << description("", "Racing Daily", "x.") << "" << "";
    QTest::newRow("no source") << description("//h/p/0.jpg", "", "x.") << "" << "";
    // The alt attribute has to come straight after src; here border stands between them.
    QTest::newRow("src not followed by alt")
            << QStringLiteral("<img src=\"//h/p.jpg\" border=\"1\" alt=\"\"><font size=\"-1\"><b><font color=\"#6f6f6f\">S</font></b></font>")
            << "" << "";
    // Of several pictures, the last one before the source counts.
    QTest::newRow("last picture of several")
            << QStringLiteral("<img src=\"//a/0.jpg\" alt=\"\"><img src=\"//b/0.jpg\" alt=\"\">"
                              "<font size=\"-1\"><b><font color=\"#6f6f6f\">S</font></b></font>")
            << "//b/0.jpg" << "S";
    // A picture that only follows the source does not belong to it, so both stay empty.
    QTest::newRow("picture after the source")
            << QStringLiteral("<font size=\"-1\"><b><font color=\"#6f6f6f\">S</font></b></font><img src=\"//a/0.jpg\" alt=\"\">")
            << "" << "";
    QTest::newRow("source never closed")
            << QStringLiteral("<img src=\"//a/0.jpg\" alt=\"\"><font size=\"-1\"><b><font color=\"#6f6f6f\">S") << "" << "";
}

void NewsRulesTest::pictureAndSource()
{
    QFETCH(QString, text);
    QFETCH(QString, picture);
    QFETCH(QString, source);
    const PictureAndSource found = newsPictureAndSource(text);
    QCOMPARE(found.picture, picture);
    QCOMPARE(found.source, source);
}

void NewsRulesTest::headline_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("cleaned");
    QTest::newRow("source removed") << "Pole in the wet - Racing Daily" << "Racing Daily" << "Pole in the wet";
    // A source ending in "(blog)" is removed with and without that ending: " - Track Notes (blog)"
    // and " - Track Notes" both go, leaving "Pole and".
    QTest::newRow("blog both ways") << "Pole - Track Notes (blog) and - Track Notes" << "Track Notes (blog)" << "Pole and";
    QTest::newRow("no source") << "Pole - Racing Daily" << "" << "Pole - Racing Daily";
    QTest::newRow("other source kept") << "Pole - Racing Daily" << "MotoWire" << "Pole - Racing Daily";
}

void NewsRulesTest::headline()
{
    QFETCH(QString, title);
    QFETCH(QString, source);
    QFETCH(QString, cleaned);
    QCOMPARE(cleanNewsTitle(title, source), cleaned);
}

void NewsRulesTest::extractText_data()
{
    QTest::addColumn<QString>("cut");
    QTest::addColumn<QString>("previousTitle");
    QTest::addColumn<QString>("text");
    // Four dots are right here: the sentence's own full stop and the three that are appended.
    QTest::newRow("markup and headline go") << "<b>Pole in the wet</b><br /><font>Rain &amp; wind.</font>" << ""
                                            << "Rain & wind...." ;
    // Entities are decoded before semicolons are removed, so the one written as &#59; goes too.
    // The spaces on both sides of it stay, hence the double space.
    QTest::newRow("decoded semicolons go too") << "<font>a &#59; b; c</font>" << "" << "a  b c...";
    QTest::newRow("source and blog") << "Track Notes said (blog) it" << "" << " said  it...";
    QTest::newRow("previous title") << "Earlier story - X, then this" << "Earlier story - X" << ", then this...";
    QTest::newRow("leftover markup") << "End.</font><br /><font size=\"-1\"" << "" << "End....";
    // Only the first "...and more" is replaced.
    QTest::newRow("read more") << "One...and more, two...and more" << "" << "One... read more, two...and more...";
    QTest::newRow("buttons") << "x Print Share: Tweet. y font size decrease z" << "" << "x  y z...";
}

void NewsRulesTest::extractText()
{
    QFETCH(QString, cut);
    QFETCH(QString, previousTitle);
    QFETCH(QString, text);
    QCOMPARE(newsExtractText(cut, QStringLiteral("Pole in the wet"), QStringLiteral("Track Notes (blog)"), previousTitle),
             text);
}

void NewsRulesTest::tileOfAnItem()
{
    const NewsItem item{QStringLiteral("Pole in the wet - Racing Daily"),
                        description(QStringLiteral("//127.0.0.1:9/news/tbn/k/0.jpg"), QStringLiteral("Racing Daily"),
                                    QStringLiteral("Ferrante&#39;s lap &ndash; in the rain.")),
                        QStringLiteral("http://127.0.0.1:9/news/story/k.html"), {}, {}};
    const NewsTileText tile = newsTileText(item, QString());
    QCOMPARE(tile.headline, QStringLiteral("POLE IN THE WET"));
    // The address without a scheme gets "http:", and its last part changes from 0.jpg to 1.jpg.
    QCOMPARE(tile.pictureUrl, QStringLiteral("http://127.0.0.1:9/news/tbn/k/1.jpg"));
    QCOMPARE(tile.extract, u"Ferrante's lap \u2013 in the rain...."_qs);

    // Without the picture the source stays in the headline, and nothing is loaded.
    const NewsTileText bare = newsTileText({item.title, description({}, QStringLiteral("Racing Daily"), QStringLiteral("x.")), {}, {}, {}}, {});
    QCOMPARE(bare.headline, QStringLiteral("POLE IN THE WET - RACING DAILY"));
    QVERIFY(bare.pictureUrl.isEmpty());
    // An item with no description at all gives an extract of just the appended dots.
    const NewsTileText empty = newsTileText({QStringLiteral("Only a title"), {}, {}, {}, {}}, {});
    QCOMPARE(empty.headline, QStringLiteral("ONLY A TITLE"));
    QCOMPARE(empty.extract, QStringLiteral("..."));
}

void NewsRulesTest::flowAroundPicture_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("words") << QStringLiteral("Ferrante set the pace in practice ahead of Brandt while the track "
                                             "warmed through the afternoon and most riders switched to the harder rear "
                                             "tyre before the second session began in earnest at the circuit today");
    QTest::newRow("hyphens and underscores") << QStringLiteral("a-very-long-hyphenated-run-of-words-that-keeps-going-on-and-on_"
                                                               "with_underscores_as_well_until_it_is_wide_enough to wrap");
    // A word with no place to break has to be split inside, or it would run under the picture.
    QTest::newRow("one long word") << QString(120, QLatin1Char('x'));
}

void NewsRulesTest::flowAroundPicture()
{
    QFETCH(QString, text);
    QTextDocument doc;
    // With no margin the text starts at 0 and may use the full 460, so a line's width can be
    // compared directly with the picture's left edge.
    doc.setDocumentMargin(0);
    doc.setDefaultFont(QFont(QStringLiteral("Sans"), 15));
    doc.setTextWidth(460);
    doc.setPlainText(text);
    const qreal pictureLeft = 300, top = 10, bottom = 70;
    QVERIFY(brisquel::flowAroundPicture(doc, pictureLeft, top, bottom));
    // QTextDocument lays its text out lazily. Asking for the size makes it lay out the changed
    // text, so that there are lines to look at below.
    doc.size();
    int linesBeside = 0;
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        for (int i = 0; i < block.layout()->lineCount(); ++i) {
            const QTextLine line = block.layout()->lineAt(i);
            const qreal y = block.layout()->position().y() + line.y();
            // A line is beside the picture if it shares any height with the range from 10 to 70.
            // One that ends exactly at 10 or starts exactly at 70 is not.
            if (y < bottom && y + line.height() > top) {
                ++linesBeside;
                // The picture begins at 300 and 6 pixels stay free before it, so the text may
                // reach 294 at most.
                QVERIFY2(line.naturalTextWidth() <= pictureLeft - 6, qPrintable(QString::number(line.naturalTextWidth())));
            }
        }
    }
    // Without this check, a document with no line in the picture's range would pass the loop
    // unexamined.
    QVERIFY(linesBeside > 0);
    // Away from the picture nothing changes any more.
    QVERIFY(!brisquel::flowAroundPicture(doc, pictureLeft, top, bottom));
    // The picture now starts at 470, beyond the text width of 460, so no line can reach it and
    // there is nothing to break.
    QVERIFY(!brisquel::flowAroundPicture(doc, 470, top, bottom));
}

int main(int argc, char *argv[])
{
    // Fonts and text layout need a QGuiApplication; a QApplication is not required, since no
    // widgets or graphics items are made here.
    QGuiApplication app(argc, argv);
    NewsRulesTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_news_rules.moc"
