// The team stream panel against canned answers on 127.0.0.1: the first load, paging in both
// directions, the scroll rules, the option overlay and closing.
#include "../platform/HttpResponder.h"
#include "app/utils/DefaultUtils.h"
#include "news/teamStream.h"
#include "app/base/ItemNames.h"
#include "app/base/ShiftLoadbar.h"
#include "app/base/TextStyles.h"
#include "platform/Dialogs.h"
#include "platform/DownloadQueue.h"
#include "platform/Stage.h"

#include <QApplication>
#include <QBuffer>
#include <QGraphicsPixmapItem>
#include <QGraphicsTextItem>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QGraphicsSceneMouseEvent>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

using namespace brisquel;

namespace {

const QDateTime kNow(QDate(2015, 4, 11), QTime(12, 0), Qt::UTC);

QJsonObject message(qint64 id)
{
    // One message a minute up to id 124, sent a minute before kNow; 125 is dated ahead of the
    // device's clock. Every third has a picture, a link and a conversation.
    QJsonObject o{{"id", id}, {"user", QStringLiteral("rider%1").arg(id)},
                  {"text", QStringLiteral("Message %1 it\\'s here%21\n").arg(id)},
                  {"created_at", kNow.addSecs(id == 125 ? 600 : (id - 125) * 60).toString("yyyy-MM-dd HH:mm:ss")},
                  {"tweetid", QString::number(560000000000000000 + id)},
                  {"media_url", id % 3 ? "none" : "http://127.0.0.1:9/p.png"},
                  {"url", id % 3 ? "none" : "http://127.0.0.1:9/l.html"},
                  {"conversation", id % 3 ? "0" : "1"}};
    return o;
}

/// Messages from..to in that order, as JSON.
QByteArray messages(qint64 from, qint64 to)
{
    QJsonArray a;
    for (qint64 i = from; from <= to ? i <= to : i >= to; i += from <= to ? 1 : -1)
        a.append(message(i));
    return QJsonDocument(a).toJson(QJsonDocument::Compact);
}

QList<qint64> range(qint64 from, qint64 to)
{
    QList<qint64> ids;
    for (qint64 i = from; from <= to ? i <= to : i >= to; i += from <= to ? 1 : -1)
        ids << i;
    return ids;
}

/// The descendant item of that name.
QGraphicsItem *childNamed(const QGraphicsItem *item, const QString &name)
{
    for (QGraphicsItem *child : item->childItems()) {
        if (itemName(child) == name)
            return child;
        if (QGraphicsItem *found = childNamed(child, name))
            return found;
    }
    return nullptr;
}

QString textOf(const QGraphicsItem *row, const QString &name)
{
    const auto *text = dynamic_cast<const QGraphicsTextItem *>(childNamed(row, name));
    return text ? text->toPlainText() : QStringLiteral("(none)");
}

/// A tap at a scene point, as a finger gives it.
void tapAt(QGraphicsScene *scene, const QPointF &at)
{
    for (const QEvent::Type type : {QEvent::GraphicsSceneMousePress, QEvent::GraphicsSceneMouseRelease}) {
        QGraphicsSceneMouseEvent event(type);
        event.setScenePos(at);
        event.setScreenPos(at.toPoint());
        event.setButtonDownScenePos(Qt::LeftButton, at);
        event.setButton(Qt::LeftButton);
        event.setButtons(type == QEvent::GraphicsSceneMousePress ? Qt::LeftButton : Qt::NoButton);
        QApplication::sendEvent(scene, &event);
    }
}

/// The scene point in the middle of the first character of `what` in a text item.
QPointF scenePointOf(const QGraphicsTextItem *text, const QString &what)
{
    const QTextCursor found = text->document()->find(what);
    const QTextBlock block = found.block();
    const int at = found.selectionStart() - block.position();
    const QTextLine line = block.layout()->lineForTextPosition(at);
    const QPointF inText(line.cursorToX(at) + 3, block.layout()->position().y() + line.y() + line.height() / 2);
    return text->mapToScene(inText);
}

struct StreamFixture {
    Stage stage{DeviceFacts{}};
    NativeDialogs dialogs;
    DefaultUtils root{&stage, &dialogs};
    test::HttpResponder server;
    std::unique_ptr<teamStream> panel;

    StreamFixture()
    {
        root.setClock(kNow);
        root.setDataServerBase(QUrl(QStringLiteral("http://127.0.0.1:9/")));
    }

    void answer(const QByteArray &query, const QByteArray &body, int status = 200)
    {
        server.answer("/twitter/MototeamStream.php?" + query, {status, body});
    }

    /// Opens the panel and waits for its first answer to be applied or to fail.
    bool open(bool expectLoaded = true)
    {
        panel = std::make_unique<teamStream>(root, server.url("/twitter/MototeamStream.php"));
        QSignalSpy loaded(panel.get(), &teamStream::tweetsLoaded);
        stage.scene()->addItem(panel.get());
        if (!expectLoaded)
            return !loaded.wait(1000);
        return loaded.wait(5000);
    }

    /// Lets the clock pass the pause after an answer.
    void later(int seconds = 2) { root.setClock(root.now().addSecs(seconds)); }

    /// The stream requests made so far, as their queries.
    QStringList queries() const
    {
        QStringList q;
        for (const auto &r : server.requests())
            q << QString::fromLatin1(r.path.mid(r.path.indexOf('?') + 1));
        return q;
    }

    bool waitFor(int requestCount)
    {
        return QTest::qWaitFor([&] { return server.requests().size() >= requestCount && !panel->queue()->isRunning(); }, 5000);
    }
};

} // namespace

class TeamStreamTest : public QObject {
    Q_OBJECT

private slots:
    void firstLoadShowsTheNewest20()
    {
        StreamFixture f;
        f.answer("t=init", messages(101, 125));
        QVERIFY(f.open());
        QCOMPARE(f.panel->window().rows(), range(125, 106));
        QCOMPARE(f.panel->window().cacheSize(), 25);
        QVERIFY(!f.panel->loadBar());
        QVERIFY(f.panel->timerRunning());
        QVERIFY(!f.panel->loadingNew());
        QCOMPARE(f.panel->titles(), (QStringList{"View image", "Visit link", "Conversation", "Share"}));
        // Rows slide to 87 px apart, newest at the top, with their time-ago texts.
        QTRY_COMPARE(f.panel->row(106)->y(), 19 * teamStream::kRowPitchPx);
        QCOMPARE(f.panel->row(125)->y(), 0.0);
        const auto time = [&](qint64 id) { return textOf(f.panel->row(id), "time_txt"); };
        QCOMPARE(time(125), QStringLiteral("just now")); // sent in the future
        QCOMPARE(time(124), QStringLiteral("1 minute ago"));
        QCOMPARE(time(106), QStringLiteral("19 minutes ago"));
        QCOMPARE(textOf(f.panel->row(125), "text_txt"), QStringLiteral("Message 125 it's here%21"));
    }

    void firstLoadThatFailsKeepsTheLoadingBar_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("server error") << 500 << QByteArray("[]");
        QTest::newRow("not a list") << 200 << QByteArray("{\"error\": 1}");
    }

    void firstLoadThatFailsKeepsTheLoadingBar()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        StreamFixture f;
        f.answer("t=init", body, status);
        QVERIFY(f.open(false));
        QVERIFY(f.waitFor(1));
        QVERIFY(f.panel->loadBar());
        QVERIFY(f.panel->window().rows().isEmpty());
        QVERIFY(!f.panel->loadingNew());
    }

    void refreshAsksForNewerAfterThePause()
    {
        StreamFixture f;
        f.answer("t=init", messages(101, 125));
        f.answer("t=stream&s=125", "oops, not JSON");
        QVERIFY(f.open());
        f.panel->refresh(); // right after the answer: paused
        QTest::qWait(100);
        QCOMPARE(f.queries(), QStringList{"t=init"});
        f.later();
        f.panel->refresh();
        QVERIFY(f.panel->loadingNew());
        QVERIFY(f.panel->loadingIndicator()->isVisible());
        QVERIFY(f.waitFor(2));
        // A broken answer changes nothing and lets the next tick ask again.
        QTRY_VERIFY(!f.panel->loadingNew());
        QVERIFY(!f.panel->loadingIndicator()->isVisible());
        QCOMPARE(f.panel->window().rows().first(), 125);
        f.answer("t=stream&s=125", messages(126, 128));
        f.panel->refresh();
        QVERIFY(f.waitFor(3));
        QTRY_COMPARE(f.panel->window().rows().first(), 128);
        QCOMPARE(f.panel->window().rows().size(), 20);
        QCOMPARE(f.panel->window().lastTweet(), 128);
    }

    void fewRowsNeverPage()
    {
        StreamFixture f;
        f.answer("t=init", messages(114, 125));
        QVERIFY(f.open());
        for (const double p : {50.0, 90.0, 100.0})
            f.panel->scrolling(p);
        QTest::qWait(100);
        QCOMPARE(f.queries(), QStringList{"t=init"});
        QVERIFY(f.panel->timerRunning());
        QVERIFY(f.panel->autoScroll());
    }

    void readingBackAndReturningToTheTop()
    {
        StreamFixture f;
        f.answer("t=init", messages(101, 125));
        f.answer("t=backwards&s=102", messages(85, 66)); // ids jump: 86..100 never came
        f.answer("t=stream&s=125", "[]");
        QVERIFY(f.open());
        QSignalSpy shifts(f.panel.get(), &teamStream::shiftContent);

        f.panel->scrolling(75); // past 70 %: stop following; 105..102 come from the cache
        QVERIFY(!f.panel->timerRunning());
        QVERIFY(!f.panel->autoScroll());
        QCOMPARE(f.panel->window().rows(), range(121, 102));
        f.panel->scrolling(90); // 101 from the cache, then a request for what lies before
        QVERIFY(f.waitFor(2));
        QCOMPARE(f.queries().last(), QStringLiteral("t=backwards&s=102"));
        QTRY_COMPARE(f.panel->window().rows(), range(85, 66));
        QCOMPARE(shifts.size(), 25); // every row kept the reader's place
        QCOMPARE(shifts.first().first().toDouble(), -teamStream::kRowPitchPx);

        // Back at the top with nothing newer cached: following again, asking for newer ones.
        f.later();
        f.panel->scrolling(1);
        QVERIFY(f.panel->timerRunning());
        QVERIFY(f.panel->autoScroll());
        QVERIFY(f.waitFor(3));
        QCOMPARE(f.queries().last(), QStringLiteral("t=stream&s=125"));
        QCOMPARE(f.panel->window().rows().first(), 85);
    }

    // The root moves the viewport (kept within its range) at each shift, and its scroll handler
    // calls scrolling() at once: inside the loop that puts the answer's rows in.
    void scrollingWhileAnOlderAnswerGoesIn()
    {
        StreamFixture f;
        f.answer("t=init", messages(101, 125));
        f.answer("t=backwards&s=102", messages(85, 66)); // ids jump: 86..100 never came
        QVERIFY(f.open());
        const qreal scrollable = 20 * teamStream::kRowPitchPx - 700;
        qreal position = 0;
        const auto scrollTo = [&](qreal to) {
            position = std::clamp(to, 0.0, scrollable);
            f.panel->scrolling(position / scrollable * 100);
        };
        QObject::connect(f.panel.get(), &teamStream::shiftContent, f.panel.get(),
                         [&](qreal dy) { scrollTo(position + dy); });
        scrollTo(0.75 * scrollable);
        scrollTo(0.9 * scrollable);
        QVERIFY(f.waitFor(2));
        QTRY_COMPARE(f.panel->window().rows(), range(85, 66));
        for (qint64 id = 66; id <= 85; ++id)
            QVERIFY(f.panel->row(id));
        QCOMPARE(f.queries().filter("t=backwards").size(), 1);
    }

    // Scrolling and ticking while both kinds of answer are slow: one request of each kind.
    void oneRequestOfEachKindAtATime()
    {
        StreamFixture f;
        f.answer("t=init", messages(101, 125));
        QVERIFY(f.open());
        f.server.answer("/twitter/MototeamStream.php?t=stream&s=125", {200, "[]", 600});
        f.server.answer("/twitter/MototeamStream.php?t=backwards&s=102", {200, messages(100, 81), 600});
        f.later();
        f.panel->refresh();
        f.panel->scrolling(75);
        f.panel->scrolling(95);
        QVERIFY(f.panel->loadingNew()); // both on their way, neither dropping the other
        QVERIFY(f.panel->loadingOld());
        for (int i = 0; i < 10; ++i) {
            f.panel->refresh();
            f.panel->scrolling(75 + i);
            f.panel->scrolling(95);
            QTest::qWait(60); // each drag on a turn of its own, so that its request goes out
        }
        QVERIFY(f.waitFor(3));
        QTRY_VERIFY(!f.panel->loadingOld() && !f.panel->loadingNew());
        QCOMPARE(f.queries(), (QStringList{"t=init", "t=stream&s=125", "t=backwards&s=102"}));
        QCOMPARE(f.panel->window().rows(), range(100, 81));
    }

    void cachedNewerComeBackFourAtATime()
    {
        StreamFixture f;
        f.answer("t=init", messages(101, 125));
        f.answer("t=backwards&s=102", messages(100, 81));
        QVERIFY(f.open());
        f.panel->scrolling(75);
        f.panel->scrolling(90);
        QVERIFY(f.waitFor(2));
        // The answer repeats nothing on screen: 101 was a row already and stays one.
        QTRY_COMPARE(f.panel->window().rows(), range(100, 81));
        QCOMPARE(f.panel->window().cacheSize(), 45);
        f.panel->scrolling(1); // within 2 %: 101..104 from the cache, no timer yet
        QCOMPARE(f.panel->window().rows().first(), 104);
        QVERIFY(!f.panel->timerRunning());
        QVERIFY(!f.panel->autoScroll());
        for (int i = 0; i < 10 && f.panel->window().rows().first() < 125; ++i)
            f.panel->scrolling(0);
        QCOMPARE(f.panel->window().rows(), range(125, 106));
        f.panel->scrolling(0); // nothing newer cached: following again
        QVERIFY(f.panel->timerRunning());
        QVERIFY(f.panel->autoScroll());
    }

    void beginningOfTheStreamEndsPaging()
    {
        StreamFixture f;
        f.answer("t=init", messages(101, 125));
        f.answer("t=backwards&s=102", "[]");
        QVERIFY(f.open());
        f.panel->scrolling(75);
        f.panel->scrolling(90);
        QVERIFY(f.waitFor(2));
        QTRY_VERIFY(f.panel->oldestTweetLoaded());
        QCOMPARE(f.panel->window().rows(), range(120, 101));
        f.panel->scrolling(95);
        f.panel->loadOlder();
        QVERIFY(!f.panel->loadingIndicator()->isVisible());
        QTest::qWait(100);
        QCOMPARE(f.server.requests().size(), 2);
    }

    void optionsOpenAndAct()
    {
        StreamFixture f;
        f.answer("t=init", messages(101, 125));
        QVERIFY(f.open());
        QSignalSpy opened(f.panel.get(), &teamStream::openRequested);
        QSignalSpy shared(f.panel.get(), &teamStream::shareRequested);
        using O = teamStream::Option;

        f.panel->rowTapped(124, O::Share); // closed: the tap only opens the overlay
        QCOMPARE(f.panel->tweetOptionsOpened(), std::optional<qint64>(124));
        QCOMPARE(shared.size(), 0);
        f.panel->rowTapped(124, O::Picture); // 124 has none: a dimmed button does nothing
        QCOMPARE(opened.size(), 0);
        QCOMPARE(f.panel->tweetOptionsOpened(), std::nullopt);

        f.panel->rowTapped(124, O::None);
        f.panel->rowTapped(123, O::None); // another row: the first one closes
        QCOMPARE(f.panel->tweetOptionsOpened(), std::optional<qint64>(123));
        f.panel->rowTapped(123, O::Conversation);
        QCOMPARE(opened.size(), 1);
        QCOMPARE(opened.last().first().toUrl().toString(),
                 QStringLiteral("http://127.0.0.1:9/twitter/getConv.php?t=560000000000000123&a=true"));
        for (const auto &[option, address] : {std::pair{O::Picture, "http://127.0.0.1:9/p.png"},
                                              std::pair{O::Link, "http://127.0.0.1:9/l.html"}}) {
            f.panel->rowTapped(123, O::None);
            f.panel->rowTapped(123, option);
            QCOMPARE(opened.last().first().toUrl(), QUrl(address));
        }
        f.panel->rowTapped(125, O::None);
        f.panel->rowTapped(125, O::Share);
        QCOMPARE(shared.last().first().toString(), QStringLiteral("Message 125 it's here!\n"));
        QCOMPARE(f.panel->tweetOptionsOpened(), std::nullopt);

        f.panel->rowTapped(122, O::None);
        f.panel->closeTweetOptions();
        QCOMPARE(f.panel->tweetOptionsOpened(), std::nullopt);
        QTRY_VERIFY(!childNamed(f.panel->row(122), "tweetOptions")->isVisible());
    }

    void picturesLoadOnceAndFailuresStayEmpty()
    {
        StreamFixture f;
        QImage picture(136, 100, QImage::Format_ARGB32);
        picture.fill(Qt::red);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, "PNG");
        f.server.answer("/img/a_bigger.png", {200, png});
        f.server.answer("/img/b_bigger.png", {200, "not a picture"});
        QJsonArray a;
        for (qint64 id = 1; id <= 6; ++id) {
            QJsonObject m = message(id);
            m.insert("profile_img", f.server.url(id % 2 ? "/img/a_normal.png" : "/img/b_normal.png").toString());
            a.append(m);
        }
        f.answer("t=init", QJsonDocument(a).toJson());
        QVERIFY(f.open());
        const auto pixmap = [&](qint64 id) {
            return static_cast<QGraphicsPixmapItem *>(childNamed(f.panel->row(id), "profileImg"))->pixmap();
        };
        QTRY_VERIFY(!pixmap(1).isNull());
        QCOMPARE(pixmap(1).size(), QSize(68, 50)); // fitted into 68 x 68, its shape kept
        QTRY_VERIFY(!pixmap(5).isNull());
        QTest::qWait(200);
        QVERIFY(pixmap(2).isNull()); // a picture that does not load leaves its place empty
        int asked = 0;
        for (const auto &r : f.server.requests())
            asked += r.path == "/img/a_bigger.png";
        QCOMPARE(asked, 1); // "normal" became "bigger", and one load served three rows
    }

    // A message with a line break, a link and an emoji: one space where the break was, the link
    // opening in the browser at a tap (the options stay closed), the emoji drawn in colour.
    void messageTextWithBreakLinkAndEmoji()
    {
        StreamFixture f;
        QJsonObject m = message(101);
        m["text"] = QStringLiteral("Americas!\nLights out \U0001F534 http://127.0.0.1:9/grid.html");
        f.answer("t=init", QJsonDocument(QJsonArray{m}).toJson(QJsonDocument::Compact));
        QVERIFY(f.open());
        QSignalSpy opened(f.panel.get(), &teamStream::openRequested);
        const auto *text = dynamic_cast<const QGraphicsTextItem *>(childNamed(f.panel->row(101), "text_txt"));
        QVERIFY(text);
        QTRY_COMPARE(f.panel->row(101)->y(), 0.0); // slid into place
        QCOMPARE(text->toPlainText(), QStringLiteral("Americas! Lights out \U0001F534 http://127.0.0.1:9/grid.html"));

        tapAt(f.stage.scene(), scenePointOf(text, "http"));
        QCOMPARE(opened.size(), 1);
        QCOMPARE(opened.first().first().toUrl(), QUrl("http://127.0.0.1:9/grid.html"));
        QCOMPARE(f.panel->tweetOptionsOpened(), std::nullopt);
        tapAt(f.stage.scene(), scenePointOf(text, "Lights")); // beside the link: the options
        QCOMPARE(f.panel->tweetOptionsOpened(), std::optional<qint64>(101));
        QCOMPARE(opened.size(), 1);
        f.panel->closeTweetOptions();
        QTRY_VERIFY(!childNamed(f.panel->row(101), "tweetOptions")->isVisible());

        // The red circle's own pixels: red, where the grey text and the blue link have none.
        const QPointF centre = scenePointOf(text, QString::fromUcs4(U"\U0001F534"));
        const QRectF glyph(centre.x() - 3, centre.y() - 8, 16, 16);
        QImage image(glyph.size().toSize(), QImage::Format_ARGB32);
        image.fill(Qt::black);
        {
            QPainter painter(&image);
            f.stage.scene()->render(&painter, QRectF(QPointF(), glyph.size()), glyph);
        }
        int red = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                red += c.red() > 150 && c.green() < 100 && c.blue() < 100;
            }
        }
        QVERIFY2(red >= 20, qPrintable(QStringLiteral("%1 red pixels").arg(red)));
    }

    // Messages arriving while the reader is scrolled down bring the "New messages" bar; a tap
    // on it asks for the top; at the top none shows.
    void newMessagesBarWhileScrolledDown()
    {
        StreamFixture f;
        f.answer("t=init", messages(101, 125));
        f.answer("t=stream&s=125", messages(126, 127));
        QVERIFY(f.open());
        QGraphicsObject *bar = f.panel->newMessagesBar();
        QVERIFY(bar && !bar->isVisible());
        QSignalSpy toTop(f.panel.get(), &teamStream::scrollToTopRequested);

        f.panel->scrolling(40);
        f.later();
        f.panel->refresh();
        QVERIFY(f.waitFor(2));
        QTRY_COMPARE(f.panel->window().rows().first(), 127);
        QVERIFY(bar->isVisible());
        QCOMPARE(textOf(bar, "newMessages_txt"), QStringLiteral("\u2191 New messages"));
        tapAt(f.stage.scene(), bar->sceneBoundingRect().center());
        QCOMPARE(toTop.size(), 1);
        QVERIFY(!bar->isVisible());

        // At the top the new rows come into sight themselves.
        f.panel->scrolling(0);
        f.answer("t=stream&s=127", messages(128, 128));
        f.later();
        f.panel->refresh();
        QTRY_COMPARE(f.panel->window().rows().first(), 128);
        QVERIFY(!bar->isVisible());
        f.panel->leave();
        QVERIFY(!f.panel->newMessagesBar());
    }

    void closingStopsEverything()
    {
        StreamFixture f;
        f.answer("t=init", messages(101, 125));
        QVERIFY(f.open());
        QSignalSpy killed(f.panel.get(), &teamStream::killPanel);
        QVERIFY(f.panel->loadingIndicator());
        f.panel->leave();
        f.panel->leave();
        QCOMPARE(killed.size(), 1);
        QVERIFY(!f.panel->timerRunning());
        QVERIFY(!f.panel->loadingIndicator());
        f.later();
        f.panel->refresh();
        f.panel->scrolling(90);
        QTest::qWait(100);
        QCOMPARE(f.server.requests().size(), 1);
        QCOMPARE(f.panel->window().rows().size(), 20); // the rows stay on screen
    }

    // A message of one unbroken word of 300,000 letters shows its first 2,000, broken to the row.
    void longWordIsCutAndBroken()
    {
        StreamFixture f;
        QJsonArray one{message(125)};
        QJsonObject long_ = one.first().toObject();
        long_["text"] = QString(300000, QLatin1Char('w'));
        one[0] = long_;
        f.answer("t=init", QJsonDocument(one).toJson(QJsonDocument::Compact));
        QVERIFY(f.open());
        const auto *text = dynamic_cast<const QGraphicsTextItem *>(childNamed(f.panel->row(125), "text_txt"));
        QVERIFY(text);
        QCOMPARE(text->toPlainText().size(), kMaxItemTextChars);
        QVERIFY(text->boundingRect().width() <= text->textWidth() + 1);
    }
};

QTEST_MAIN(TeamStreamTest)
#include "tst_team_stream.moc"
