// The news panel on a real scene against a feed served on 127.0.0.1: the request, pages and
// paging, taps, thumbnails flowing the text, both tile designs and the empty form of a failed
// or foreign document.
#include "app/utils/DefaultUtils.h"
#include "news/newsPanel.h"
#include "app/base/ItemNames.h"
#include "app/base/ShiftLoadbar.h"
#include "platform/Dialogs.h"
#include "platform/DownloadQueue.h"
#include "platform/Stage.h"
#include "tests/platform/HttpResponder.h"

#include <QApplication>
#include <QBuffer>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QImage>
#include <QSignalSpy>
#include <QTest>
#include <QTextDocument>

using namespace brisquel;
using brisquel::test::HttpResponder;

namespace {

// Stories are dated back from this fixed instant, and init() gives the root the same one, so the
// ages shown do not depend on when the test runs.
const QDateTime kClock = QDateTime::fromString(QStringLiteral("2015-04-11T12:00:00Z"), Qt::ISODate);

QByteArray png(QSize size, QColor colour)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QString escaped(const QString &html)
{
    // The ampersand has to be replaced first. Done last, it would also hit the ones the other
    // replacements bring in, and "<" would end as "&amp;lt;". In this order "&#39;" becomes
    // "&amp;#39;" and is "&#39;" again once the XML is read.
    return QString(html).replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;");
}

// A feed of `count` items; every third has no picture; pictures point at `pictureBase`.
QByteArray feed(int count, const QString &pictureBase)
{
    QString xml = QStringLiteral("<?xml version=\"1.0\"?><rss version=\"2.0\"><channel><title>news</title>");
    for (int i = 0; i < count; ++i) {
        const QString source = i % 2 ? QStringLiteral("Track Notes (blog)") : QStringLiteral("Racing Daily");
        QString d = QStringLiteral("<table><tr><td><a href=\"x\">");
        if (i % 3 != 2)
            d += QStringLiteral("<img src=\"%1/tbn/%2/0.jpg\" alt=\"\" border=\"1\" />").arg(pictureBase).arg(i);
        // The first arg() fills both places marked %1 with the story number, the second fills %2
        // with the source.
        d += QStringLiteral("</a></td><td><div class=\"lh\"><b>Story %1</b><br />"
                            "<font size=\"-1\"><b><font color=\"#6f6f6f\">%2</font></b></font><br />"
                            "<font size=\"-1\">Story %1 tells of a long day at the track &amp; of the riders&#39; "
                            "choices; the rain came late and the grip changed lap after lap until the flag fell "
                            "over a tired but happy paddock on Sunday evening <b>...</b></font></div></td></tr></table>")
                     .arg(i).arg(source);
        // Story i appeared 50 i minutes before the test's clock.
        const QString published = QLocale::c().toString(kClock.addSecs(-3000 * i), "ddd, dd MMM yyyy HH:mm:ss 'GMT'");
        // The last three values go in by one arg() call, which replaces %2, %3 and %4 in a single
        // pass. With separate calls, a percent sign followed by a digit inside the description
        // would be taken for a place still to be filled.
        xml += QStringLiteral("<item><title>Story %1 - %2</title><link>http://127.0.0.1:9/story/%1.html</link>"
                              "<pubDate>%4</pubDate><description>%3</description></item>")
                       .arg(i)
                       .arg(source, escaped(d), published);
    }
    return (xml + QStringLiteral("</channel></rss>")).toUtf8();
}

} // namespace

// Qt Test runs the slots in the order declared here, with init() and cleanup() around them, so
// stage, root and panel are new each time. The server alone lives on and keeps its recorded
// requests: requestAddress() can look at the very first one because it stands first, while
// paging() has to count from where it starts.
class NewsPanelTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void requestAddress();
    void paging();
    void tapsOpenArticles();
    void picturesFlowTheText();
    void smallScreenTiles();
    void sourceAndAgeLine();
    void emptyForms_data();
    void emptyForms();
    void killStopsLoading();

private:
    newsPanel *open(const QByteArray &path, bool small = false);
    void tap(const QPointF &at, int holdMs = 30, QPointF drift = {});
    QPointF centreOf(const QGraphicsItem *item) const { return item->sceneBoundingRect().center(); }

    HttpResponder m_server;
    std::unique_ptr<Stage> m_stage;
    std::unique_ptr<NativeDialogs> m_dialogs;
    std::unique_ptr<DefaultUtils> m_root;
    std::unique_ptr<newsPanel> m_panel;
};

void NewsPanelTest::init()
{
    const QString pictures = m_server.url("/img").toString().mid(5); // without scheme, as the feed writes it
    m_server.answer("/feed25", {200, feed(25, pictures)});
    // The feed names pictures ending in 0.jpg, but the panel asks for 1.jpg, so that is what is
    // served. picturesFlowTheText() reckons with the size of 120 by 90.
    for (int i = 0; i < 25; ++i)
        m_server.answer(QStringLiteral("/img/tbn/%1/1.jpg").arg(i).toLatin1(), {200, png(QSize(120, 90), Qt::red)});
    DeviceFacts tall; // every page fits, so that every button can be tapped where it is
    tall.fullScreen = QSize(480, 2600);
    m_stage = std::make_unique<Stage>(tall);
    m_dialogs = std::make_unique<NativeDialogs>();
    m_root = std::make_unique<DefaultUtils>(m_stage.get(), m_dialogs.get());
    m_root->setClock(kClock, true);
    m_stage->show();
}

void NewsPanelTest::cleanup()
{
    // The order matters. The panel refers to the root, and the root was given plain pointers to
    // the stage and the dialogs. The panel is also in the stage's scene, and a graphics scene
    // deletes the items it still holds, so the panel has to go first or it would be deleted twice.
    m_panel.reset();
    m_root.reset();
    m_dialogs.reset();
    m_stage.reset();
}

newsPanel *NewsPanelTest::open(const QByteArray &path, bool small)
{
    m_panel = std::make_unique<newsPanel>(*m_root, m_server.url(path).toString() + "?q=motogp&num=15", 480, small);
    m_stage->scene()->addItem(m_panel.get());
    return m_panel.get();
}

void NewsPanelTest::tap(const QPointF &at, int holdMs, QPointF drift)
{
    m_stage->injectTouch(QEvent::MouseButtonPress, at);
    // qWait() keeps the event loop running, so the hold time really passes and downloads go on
    // meanwhile.
    QTest::qWait(holdMs);
    if (!drift.isNull())
        m_stage->injectTouch(QEvent::MouseMove, at + drift);
    m_stage->injectTouch(QEvent::MouseButtonRelease, at + drift);
    QTest::qWait(20);
}

void NewsPanelTest::requestAddress()
{
    newsPanel *panel = open("/feed25");
    // Nothing has run the event loop since open(), so the answer cannot have been handled yet and
    // the load bar must still be there.
    QVERIFY(panel->loadbar());
    QCOMPARE(panel->loadbar()->pos(), QPointF(110, 200));
    QTRY_COMPARE(panel->itemCount(), 25);
    QVERIFY(!panel->loadbar());
    const QByteArray asked = m_server.requests().first().path;
    QVERIFY2(asked.startsWith("/feed25?q=motogp&num=100&0."), asked.constData());
}

void NewsPanelTest::paging()
{
    const qsizetype requestsBefore = m_server.requests().size();
    newsPanel *panel = open("/feed25");
    QSignalSpy resized(panel, &newsPanel::contentResized);
    QTRY_COMPARE(panel->tileCount(), 10);
    QVERIFY(!panel->previousButton()->isVisible());
    QVERIFY(panel->nextButton()->isVisible());
    QCOMPARE(resized.first().first().toBool(), true); // a new page shows from its top

    // Tiles stand 6 pixels apart, the buttons just below the last one.
    for (int k = 1; k < panel->tileCount(); ++k)
        QCOMPARE(panel->tile(k)->y(), panel->tile(k - 1)->y() + panel->tile(k - 1)->boundingRect().height() + 6);
    QVERIFY(panel->nextButton()->y() >= panel->tile(9)->y() + panel->tile(9)->boundingRect().height());
    QVERIFY(panel->boundingRect().height() >= panel->nextButton()->y() + panel->nextButton()->boundingRect().height());

    struct Step { int pagePos, tiles; bool previous, next; };
    // The range of pages follows the 100 items asked for, not the 25 that came. Position 10 shows
    // items 10 to 19, position 20 the last five, and 30 to 90 are empty yet can still be reached.
    // At 90 the next button goes, since 100 would be past the end.
    const QList<Step> forward{{10, 10, true, true}, {20, 5, true, true}, {30, 0, true, true},
                              {40, 0, true, true}, {50, 0, true, true}, {60, 0, true, true},
                              {70, 0, true, true}, {80, 0, true, true}, {90, 0, true, false}};
    for (const Step &step : forward) {
        // A picture that arrives can make its tile grow and push the button down, so a tap aimed
        // before that could miss it.
        QTRY_VERIFY(!panel->pictureQueue()->isRunning()); // the page has settled
        tap(centreOf(panel->nextButton()));
        QCOMPARE(panel->pagePos(), step.pagePos);
        QCOMPARE(panel->tileCount(), step.tiles);
        QCOMPARE(panel->previousButton()->isVisible(), step.previous);
        QCOMPARE(panel->nextButton()->isVisible(), step.next);
    }
    // Paging back to the first page, without downloading the feed again.
    for (int expected = 80; expected >= 0; expected -= 10) {
        QTRY_VERIFY(!panel->pictureQueue()->isRunning());
        tap(centreOf(panel->previousButton()));
        QCOMPARE(panel->pagePos(), expected);
    }
    QCOMPARE(panel->tileCount(), 10);
    QVERIFY(!panel->previousButton()->isVisible());
    // Only paths with this start count, which leaves out the pictures under /img, and requests
    // made by earlier tests are skipped. A single request means that the pages came from the items
    // already read.
    int feedRequests = 0;
    for (const HttpResponder::Request &r : m_server.requests().mid(requestsBefore))
        feedRequests += r.path.startsWith("/feed25");
    QCOMPARE(feedRequests, 1);
}

void NewsPanelTest::tapsOpenArticles()
{
    newsPanel *panel = open("/feed25");
    QTRY_COMPARE(panel->tileCount(), 10);
    QTRY_VERIFY(!panel->pictureQueue()->isRunning());
    const QPointF third = centreOf(panel->tile(2));
    tap(third, 400);                   // too long
    tap(third, 30, QPointF(0, 40));    // too far up or down
    QVERIFY(!m_root->navigationCalls().join(' ').contains("OpenNews"));
    // The drift goes 60 across and 25 down. 25 is accepted where 40 was not, so the vertical limit
    // lies between them.
    tap(third, 30, QPointF(60, 25));   // sideways does not count
    QCOMPARE(m_root->navigationCalls().last(), QStringLiteral("OpenNews http://127.0.0.1:9/story/2.html"));
    QTRY_VERIFY(!panel->pictureQueue()->isRunning());
    tap(centreOf(panel->nextButton()));
    QTRY_VERIFY(!panel->pictureQueue()->isRunning());
    // After paging, the first tile stands for item 10, so the link has to be counted from the page
    // position and not from the tile's place on the page.
    tap(centreOf(panel->tile(0)));
    QCOMPARE(m_root->navigationCalls().last(), QStringLiteral("OpenNews http://127.0.0.1:9/story/10.html"));
}

void NewsPanelTest::picturesFlowTheText()
{
    newsPanel *panel = open("/feed25");
    QTRY_COMPARE(panel->tileCount(), 10);
    QTRY_VERIFY(!panel->pictureQueue()->isRunning());
    const QGraphicsItem *tile = panel->tile(0);
    const QGraphicsPixmapItem *picture = nullptr;
    const QGraphicsTextItem *body = nullptr;
    for (QGraphicsItem *child : tile->childItems()) {
        if (auto *p = qgraphicsitem_cast<QGraphicsPixmapItem *>(child))
            picture = p;
        if (auto *t = qgraphicsitem_cast<QGraphicsTextItem *>(child); t && itemName(t) == "newsBody")
            body = t;
    }
    QVERIFY(picture && body);
    // The picture is 120 wide, so its left edge has to be at 474 - 20 - 120 = 334.
    QCOMPARE(picture->x() + 120, 474.0 - 20);          // 20 pixels from the tile's right edge
    QCOMPARE(picture->y(), body->y());                 // level with the extract
    // toRawText() is needed here: toPlainText() would turn the line separator U+2028 into an
    // ordinary newline, and the check could not find it.
    QVERIFY(body->document()->toRawText().contains(QChar(0x2028))); // lines were broken before the picture
    QVERIFY(tile->boundingRect().height() >= picture->y() + 90 + 20);
    // The third item has no picture; the tiles below moved down with the grown ones.
    QVERIFY(qgraphicsitem_cast<QGraphicsPixmapItem *>(panel->tile(2)->childItems().last()) == nullptr);
    for (int k = 1; k < panel->tileCount(); ++k)
        QCOMPARE(panel->tile(k)->y(), panel->tile(k - 1)->y() + panel->tile(k - 1)->boundingRect().height() + 6);
}

void NewsPanelTest::smallScreenTiles()
{
    newsPanel *panel = open("/feed25", true);
    QTRY_COMPARE(panel->tileCount(), 10);
    QTRY_VERIFY(!panel->pictureQueue()->isRunning());
    for (int k : {0, 2}) {
        int texts = 0;
        for (QGraphicsItem *child : panel->tile(k)->childItems())
            texts += qgraphicsitem_cast<QGraphicsTextItem *>(child) != nullptr;
        QCOMPARE(texts, 2); // the headline and its source line
    }
    QCOMPARE(panel->tile(0)->boundingRect().height(), 100.0); // short headline with a picture
    QVERIFY(panel->tile(2)->boundingRect().height() < 100);   // no picture: headline + 15
}

// Under each headline, between it and the divider, the source and age the feed gives.
void NewsPanelTest::sourceAndAgeLine()
{
    newsPanel *panel = open("/feed25");
    QTRY_COMPARE(panel->tileCount(), 10);
    // Ages are cut to whole units. Story 1 is 50 minutes old; story 3 is 150 minutes old, which
    // reads as 2 h, not 3. Tiles 1 and 3 have odd numbers and so carry the blog's name.
    for (const auto &[tile, line] : QList<std::pair<int, QString>>{{0, "Racing Daily · just now"},
                                                                   {1, "Track Notes (blog) · 50 min ago"},
                                                                   {3, "Track Notes (blog) · 2 h ago"}}) {
        const QGraphicsItem *header = findItemNamed(panel->tile(tile), "newsHeader");
        const auto *source = qgraphicsitem_cast<const QGraphicsTextItem *>(findItemNamed(panel->tile(tile), "newsSource_txt"));
        const QGraphicsItem *divider = findItemNamed(panel->tile(tile), "newsDivider");
        QVERIFY(header && source && divider);
        QCOMPARE(source->toPlainText(), line);
        QCOMPARE(source->y(), header->y() + header->boundingRect().height());
        QVERIFY(divider->y() >= source->y() + source->boundingRect().height());
    }
}

void NewsPanelTest::emptyForms_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::newRow("not found") << 404 << QByteArray("not here");
    QTest::newRow("web page") << 200 << QByteArray("<html><body>Sorry</body></html>");
    QTest::newRow("not XML") << 200 << QByteArray("{\"items\": []}");
    QTest::newRow("empty") << 200 << QByteArray();
    QTest::newRow("no items") << 200 << QByteArray("<rss><channel/></rss>");
}

void NewsPanelTest::emptyForms()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    m_server.answer("/bad", {status, body});
    newsPanel *panel = open("/bad");
    // The tile count is zero from the start, so it says nothing until the load bar has gone, which
    // must happen after a failure as well.
    QTRY_VERIFY(!panel->loadbar());
    QCOMPARE(panel->tileCount(), 0);
    // The row with a readable feed that has no items may keep its next button, since paging does
    // not follow the number of items received; the other four rows must hide it.
    QVERIFY(!panel->nextButton()->isVisible() || body.startsWith("<rss"));
    QVERIFY(!panel->previousButton()->isVisible());
}

void NewsPanelTest::killStopsLoading()
{
    m_server.answer("/slow", {200, feed(3, {}), 3000});
    newsPanel *panel = open("/slow");
    QTRY_VERIFY(!m_server.requests().isEmpty());
    panel->leave();
    panel->leave(); // again, as the root does for panels closed long ago
    // The queue has to be stopped by the time leave() returns, since nothing runs the event loop
    // before this check.
    QVERIFY(!panel->feedQueue()->isRunning());
    QTest::qWait(200);
    QCOMPARE(panel->tileCount(), 0);
}

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    NewsPanelTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_news_panel.moc"
