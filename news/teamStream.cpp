/*
 * Shows a live message list: it polls a service, turns messages into rows and loads older ones as
 * the reader scrolls down. start sends the first request and runs the timer; answers come through
 * m_queue to applyAnswer, are stored in m_window and go one by one through add, which keeps
 * m_rowItems in step with the window's ids. refresh and loadOlder take cached messages first and
 * ask the service when one is missing. The m_alreadyLoading flags hold back a second request in
 * the same direction; m_autoScroll decides whether rows slide into place or the content is shifted
 * instead.
 */
#include "news/teamStream.h"

#include "app/base/AppRoot.h"
#include "app/base/Fonts.h"
#include "app/base/IconCanvas.h"
#include "app/base/ShiftLoadbar.h"
#include "app/base/Taps.h"
#include "app/base/TextStyles.h"
#include "news/BrowserPolicy.h"
#include "platform/DownloadQueue.h"
#include "platform/Stage.h"
#include "platform/TouchControl.h"
#include "platform/Tween.h"

#include <QDebug>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsTextItem>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QAbstractTextDocumentLayout>
#include <QTextDocument>
#include <QTimer>

#include <optional>

namespace brisquel {

namespace {

constexpr qreal kWidthPx = 480;
constexpr QRectF kPictureBox(8, 9, 68, 68);
constexpr qreal kTextX = 84;
constexpr qreal kTextWidthPx = 330;
constexpr qreal kIconsX = 418;
// Four options side by side fill the row: 4 x 120 = 480, so a tap's x divided by 120 is its
// option.
constexpr qreal kOptionWidthPx = 120;
constexpr qreal kLoadBarY = 200;
/// Above the panels and the header, below the menu and dialogs.
constexpr qreal kIndicatorZ = 15;

/// Row taps: at most 300 ms, at most 30 px up or down.
constexpr TapLimits kRowTap{300, std::numeric_limits<qreal>::infinity(), 30};

// The order is shared: an entry's index is its column in the overlay, its place in m_titles and,
// for the first three, in m_has. If one changes, the others have to follow.
constexpr std::array<teamStream::Option, 4> kOptions{teamStream::Option::Picture, teamStream::Option::Link,
                                                     teamStream::Option::Conversation,
                                                     teamStream::Option::Share};

/// A message's text: its markup with the links in the accent colour, wrapped at the text column.
TextStyle messageTextStyle()
{
    TextStyle style;
    style.font = Fonts::light(13);
    style.color = QColor(0xdddddd);
    style.wrapWidthPx = kTextWidthPx;
    style.breakAnywhere = true;
    style.markup = true;
    return style;
}

/// The option glyphs, flat white lines in a 24 x 24 grid scaled into `box`.
void drawOptionIcon(QPainter *painter, teamStream::Option option, const QRectF &box, const QColor &colour)
{
    IconCanvas p(painter, box, colour, 1.8);
    switch (option) {
    case teamStream::Option::Picture: // a framed mountain and sun
        p->drawRect(QRectF(3, 5, 18, 14));
        p->drawPolyline(QPolygonF({QPointF(4, 18), QPointF(10, 11), QPointF(14, 15), QPointF(16, 13), QPointF(20, 18)}));
        p->drawEllipse(QPointF(16, 9), 1.6, 1.6);
        break;
    case teamStream::Option::Link: // two chain links
        p->drawRoundedRect(QRectF(2, 9, 11, 6), 3, 3);
        p->drawRoundedRect(QRectF(11, 9, 11, 6), 3, 3);
        break;
    case teamStream::Option::Conversation: { // a speech bubble with a tail
        QPainterPath bubble;
        bubble.addRoundedRect(QRectF(3, 4, 18, 12), 3, 3);
        p->drawPath(bubble);
        p->drawPolyline(QPolygonF({QPointF(8, 16), QPointF(7, 21), QPointF(12, 16)}));
        break;
    }
    case teamStream::Option::Share: // an arrow leaving a tray
        p->drawPolyline(QPolygonF({QPointF(4, 13), QPointF(4, 20), QPointF(20, 20), QPointF(20, 13)}));
        p->drawLine(QPointF(12, 4), QPointF(12, 15));
        p->drawPolyline(QPolygonF({QPointF(8, 8), QPointF(12, 4), QPointF(16, 8)}));
        break;
    case teamStream::Option::None:
        break;
    }
}

/// A small glyph item of a row.
class Glyph : public QGraphicsItem {
public:
    Glyph(teamStream::Option option, qreal size, QGraphicsItem *parent)
        : QGraphicsItem(parent), m_option(option), m_size(size) {}
    QRectF boundingRect() const override { return {0, 0, m_size, m_size}; }
    void paint(QPainter *p, const QStyleOptionGraphicsItem *, QWidget *) override
    {
        drawOptionIcon(p, m_option, boundingRect(), QColor(0xbbbbbb));
    }

private:
    teamStream::Option m_option;
    qreal m_size;
};

/// The indicator of later loads: a Holo-blue ring segment on a dark disc.
class LoadingIndicator : public QGraphicsObject {
public:
    LoadingIndicator() { setObjectName(QStringLiteral("streamLoading")); }
    QRectF boundingRect() const override { return {0, 0, teamStream::kIndicatorSizePx, teamStream::kIndicatorSizePx}; }
    void paint(QPainter *p, const QStyleOptionGraphicsItem *, QWidget *) override
    {
        p->setRenderHint(QPainter::Antialiasing);
        p->setPen(Qt::NoPen);
        p->setBrush(QColor(0x22, 0x22, 0x22, 230));
        p->drawEllipse(boundingRect());
        p->setPen(QPen(kHoloBlue, 3, Qt::SolidLine, Qt::RoundCap));
        // Qt counts arcs in sixteenths of a degree, counter-clockwise from three o'clock: this one
        // starts at the top and runs 270 degrees, leaving the upper right quarter open. The inset
        // of 9 keeps the thick line inside the disc.
        p->drawArc(boundingRect().adjusted(9, 9, -9, -9), 90 * 16, 270 * 16);
    }
};

/// The bar "newMessages_btn" over the top of the list: messages arrived above the ones read.
class NewMessagesBar : public TapSurface {
public:
    static constexpr qreal kWidthPx = 200;
    static constexpr qreal kHeightPx = 36;

    NewMessagesBar(const QString &caption, std::function<void()> onTap)
        : TapSurface(kRowTap), m_onTap(std::move(onTap))
    {
        setObjectName(QStringLiteral("newMessages_btn"));
        auto *text = createTextItem(QStringLiteral("\u2191 ") + caption, Fonts::regular(15), Qt::white, this);
        text->setObjectName(QStringLiteral("newMessages_txt"));
        setTextBlock(text, kWidthPx, Qt::AlignHCenter);
        text->setPos(0, (kHeightPx - text->boundingRect().height()) / 2);
    }
    QRectF boundingRect() const override { return {0, 0, kWidthPx, kHeightPx}; }
    void paint(QPainter *p, const QStyleOptionGraphicsItem *, QWidget *) override
    {
        p->setRenderHint(QPainter::Antialiasing);
        p->setPen(Qt::NoPen);
        p->setBrush(kHoloBlue);
        p->drawRoundedRect(boundingRect(), kHeightPx / 2, kHeightPx / 2);
    }

protected:
    void tapped() override { m_onTap(); }

private:
    std::function<void()> m_onTap;
};

} // namespace

/// One message row "tweet_<id>": picture, name, text, time-ago text, the option icons and the
/// option overlay "tweetOptions" with its four buttons.
class teamStream::Row : public QGraphicsObject {
public:
    Row(const StreamMessage &m, const QStringList &titles, teamStream *panel)
        : QGraphicsObject(panel), m_id(m.id), m_panel(panel), m_titles(titles),
          m_has{m.hasPicture(), m.hasLink(), m.conversation}
    {
        setObjectName(QStringLiteral("tweet_%1").arg(m.id));
        markTouchControl(this);
        // Cuts a long text at the row's edge; without it the text could run into the row below.
        setFlag(ItemClipsChildrenToShape);
        m_picture = new QGraphicsPixmapItem(this);
        m_picture->setTransformationMode(Qt::SmoothTransformation);
        m_picture->setData(0, QStringLiteral("profileImg"));
        auto *user = createTextItem(m.user, Fonts::mediumItalic(15), kHoloBlue, this);
        user->setObjectName(QStringLiteral("user_txt"));
        user->setPos(kTextX, 4);
        m_time = createTextItem(QString(), Fonts::light(11), QColor(0x999999), this);
        m_time->setObjectName(QStringLiteral("time_txt"));
        m_text = messageTextStyle().create(linkedText(boundedItemText(rowText(m.text))), this);
        m_text->setObjectName(QStringLiteral("text_txt"));
        m_text->setPos(kTextX, 25);
        for (int i = 0; i < 3; ++i) {
            if (!m_has[i])
                continue; // a lacking option shows no icon
            auto *icon = new Glyph(kOptions[i], 14, this);
            // Each option has its own slot, so a lacking one leaves a hole: a message with only a
            // conversation shows its icon at 418 + 36 = 454.
            icon->setPos(kIconsX + i * 18, 66);
        }
    }

    qint64 id() const { return m_id; }
    /// The option overlay, built when it first opens: most rows pass by without it.
    QGraphicsObject *overlay()
    {
        if (!m_overlay)
            buildOverlay();
        return m_overlay;
    }
    void setPicture(const QImage &image)
    {
        // A 200 x 100 picture becomes 68 x 34 and, centred in its box, lands at y 9 + 17 = 26.
        const QImage fitted = image.scaled(kPictureBox.size().toSize(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
        m_picture->setPixmap(QPixmap::fromImage(fitted));
        m_picture->setPos(kPictureBox.x() + (kPictureBox.width() - fitted.width()) / 2,
                          kPictureBox.y() + (kPictureBox.height() - fitted.height()) / 2);
    }
    void setTimeText(const QString &text)
    {
        // Refreshed with every answer, and mostly the same as before: laid out only when it changes.
        if (m_timeText == text)
            return;
        m_timeText = text;
        m_time->setPlainText(text);
        m_time->adjustSize();
        // Right-aligned, so the width must be that of the new text: 30 pixels wide gives x 440,
        // ending at 470.
        m_time->setPos(kWidthPx - 10 - m_time->boundingRect().width(), 6);
    }

    QRectF boundingRect() const override { return {0, 0, kWidthPx, kRowPitchPx}; }
    void paint(QPainter *p, const QStyleOptionGraphicsItem *, QWidget *) override
    {
        p->fillRect(QRectF(0, kRowPitchPx - 1, kWidthPx, 1), QColor(255, 255, 255, 28));
        p->fillRect(kPictureBox, QColor(255, 255, 255, 12)); // the picture's place, empty until it comes
    }

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override
    {
        m_tap.press(event->scenePos());
        event->accept();
    }
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *event) override
    {
        // The tap is measured in scene coordinates, so a row sliding under a still finger counts
        // as no movement; the second test drops a release outside the row.
        if (!m_tap.release(event->scenePos()) || !boundingRect().contains(event->pos()))
            return;
        // A link in the text opens at once; with the options open, the tap is theirs.
        if (m_panel->tweetOptionsOpened() != m_id) {
            const QString link = m_text->document()->documentLayout()->anchorAt(m_text->mapFromParent(event->pos()));
            if (!link.isEmpty()) {
                m_panel->linkTapped(QUrl(link));
                return;
            }
        }
        // x 250 gives column 2, Conversation. The rectangle test lets x 480 through, which would
        // be column 4, so it becomes None. rowTapped ignores the option when it only opens the
        // overlay.
        const int column = int(event->pos().x() / kOptionWidthPx);
        m_panel->rowTapped(m_id, column >= 0 && column < 4 ? kOptions[column] : Option::None);
    }

private:
    // Starts transparent and hidden, the state from which fadeOptions opens it. It is the row's
    // youngest child and so covers picture and text.
    void buildOverlay()
    {
        m_overlay = new Overlay(this);
        m_overlay->setObjectName(QStringLiteral("tweetOptions"));
        m_overlay->setOpacity(0);
        m_overlay->setVisible(false);
        for (int i = 0; i < 4; ++i) {
            const qreal x = i * kOptionWidthPx;
            auto *icon = new Glyph(kOptions[i], 26, m_overlay);
            icon->setPos(x + (kOptionWidthPx - 26) / 2, 16);
            auto *caption = createTextItem(m_titles.value(i), Fonts::light(13), Qt::white, m_overlay);
            setTextBlock(caption, kOptionWidthPx, Qt::AlignHCenter);
            caption->setPos(x, 50);
            caption->setObjectName(QStringLiteral("option_%1").arg(i));
            // Share, the fourth, needs nothing from the message and is never dimmed; the others
            // are covered by a dark box added after icon and caption, so that it lies above them.
            if (i < 3 && !m_has[i]) {
                auto *dim = new QGraphicsRectItem(x, 0, kOptionWidthPx, kRowPitchPx, m_overlay);
                dim->setPen(Qt::NoPen);
                dim->setBrush(QColor(0, 0, 0, 178)); // tinted black at 70 %
                dim->setData(0, QStringLiteral("disabledOption_%1").arg(i));
            }
        }
    }

    class Overlay : public QGraphicsObject {
    public:
        using QGraphicsObject::QGraphicsObject;
        QRectF boundingRect() const override { return {0, 0, kWidthPx, kRowPitchPx}; }
        void paint(QPainter *p, const QStyleOptionGraphicsItem *, QWidget *) override
        {
            p->fillRect(boundingRect(), QColor(0x10, 0x10, 0x10, 250));
            for (int i = 1; i < 4; ++i)
                p->fillRect(QRectF(i * kOptionWidthPx, 14, 1, kRowPitchPx - 28), QColor(255, 255, 255, 40));
            p->fillRect(QRectF(0, kRowPitchPx - 2, kWidthPx, 2), kHoloBlue);
        }
    };

    qint64 m_id;
    teamStream *m_panel;
    QGraphicsPixmapItem *m_picture;
    QGraphicsTextItem *m_text;
    QGraphicsTextItem *m_time;
    std::optional<QString> m_timeText; ///< none until the first is set
    QStringList m_titles;
    bool m_has[3]; ///< picture, link, conversation
    QGraphicsObject *m_overlay = nullptr;
    TapTracker m_tap{kRowTap};
};

// Sets up the two queues and nothing more; no request goes out before start. Items in m_queue are
// named after their request kind, those in m_pictures after the picture's address, and the
// handlers rely on these names.
teamStream::teamStream(AppRoot &root, const QUrl &serviceAddress, QGraphicsItem *parent)
    : Panel(parent), m_root(root), m_service(serviceAddress),
      m_queue(new DownloadQueue(QStringLiteral("teamStream"), this)),
      m_pictures(new DownloadQueue(QStringLiteral("teamStreamPictures"), this))
{
    setObjectName(QStringLiteral("teamStream"));
    connect(m_queue, &DownloadQueue::itemCompleted, this,
            [this](const QString &kind) { applyAnswer(kind, m_queue->content(kind)); });
    connect(m_queue, &DownloadQueue::itemFailed, this, [this](const QString &kind, const QString &reason) {
        qInfo().noquote() << "team stream" << kind << "failed:" << reason;
        onFailure(kind);
    });
    connect(m_pictures, &DownloadQueue::itemCompleted, this, &teamStream::placePicture);
    // Forgets the waiting rows; were the entry kept, loadPicture would take the address as already
    // asked for and not ask again.
    connect(m_pictures, &DownloadQueue::itemFailed, this,
            [this](const QString &address, const QString &) { m_pictureWaiters.remove(address); });
}

teamStream::~teamStream()
{
    delete m_indicator; // these live on the scene, outside the panel
    delete m_newMessages;
}

QVariant teamStream::itemChange(GraphicsItemChange change, const QVariant &value)
{
    // start sets m_started only when it runs, so more than one call may be waiting; it tests the
    // flag again itself. The delayed call is tied to this object and is dropped with it.
    if (change == ItemSceneHasChanged && scene() && !m_started)
        QTimer::singleShot(0, this, &teamStream::start); // once placed, not while being placed
    return Panel::itemChange(change, value);
}

QRectF teamStream::boundingRect() const
{
    return {0, 0, kWidthPx, m_window.rows().size() * kRowPitchPx + kIndicatorSizePx};
}

void teamStream::paint(QPainter *p, const QStyleOptionGraphicsItem *, QWidget *)
{
    QLinearGradient background(0, 0, 0, boundingRect().height());
    background.setColorAt(0, QColor(0x1c1c1c));
    background.setColorAt(1, QColor(0x141414));
    p->fillRect(boundingRect(), background);
}

QGraphicsObject *teamStream::row(qint64 id) const
{
    return m_rowItems.value(id);
}

bool teamStream::timerRunning() const
{
    return m_timer && m_timer->isActive();
}

void teamStream::start()
{
    // Between the scene change and this call the panel may have started, stopped being live or
    // left its scene.
    if (m_started || !live() || !scene())
        return;
    m_started = true;
    // Each row copies these titles when it is made, so they must be filled before the first
    // answer; their order is that of kOptions.
    m_titles = {m_root._(QStringLiteral("View image")), m_root._(QStringLiteral("Visit link")),
                m_root._(QStringLiteral("Conversation")), m_root._(QStringLiteral("Share"))};
    m_loadBar = new ShiftLoadbar(this);
    m_loadBar->setObjectName(QStringLiteral("streamLoadbar"));
    m_loadBar->setPos((kWidthPx - kLoadbarWidthPx) / 2, kLoadBarY);
    // Tied to the bar itself, so that deleting it in applyAnswer also ends this connection and its
    // captured pointer is not used afterwards.
    connect(m_queue, &DownloadQueue::progressChanged, m_loadBar,
            [bar = m_loadBar](double fraction) { bar->loadProgress(int(fraction * 10)); });

    // An item of the scene, not a child of the panel, so it does not move along with the list; it
    // therefore has to be deleted by hand.
    auto *indicator = new LoadingIndicator;
    indicator->setZValue(kIndicatorZ);
    indicator->setPos((m_root.stageWidth() - kIndicatorSizePx) / 2, kIndicatorTopPx);
    indicator->setVisible(false);
    scene()->addItem(indicator);
    m_indicator = indicator;

    auto *bar = new NewMessagesBar(m_root._(QStringLiteral("New messages")), [this] {
        showNewMessagesBar(false);
        emit scrollToTopRequested();
    });
    bar->setZValue(kIndicatorZ);
    bar->setPos((m_root.stageWidth() - NewMessagesBar::kWidthPx) / 2, kIndicatorTopPx);
    bar->setVisible(false);
    scene()->addItem(bar);
    m_newMessages = bar;

    m_timer = new QTimer(this);
    m_timer->setInterval(kRefreshMs);
    connect(m_timer, &QTimer::timeout, this, &teamStream::refresh);
    request(QStringLiteral("init"), QStringLiteral("t=init"));
    m_alreadyLoadingNew = true;
    m_timer->start();
}

void teamStream::request(const QString &kind, const QString &query)
{
    // At most one request of each kind: the callers ask only while their flag is down, and an
    // item of the same name replaces the last answer of its kind.
    QUrl address = m_service;
    address.setQuery(query);
    m_queue->append(kind, address, DownloadQueue::Kind::Text);
    m_queue->start();
}

void teamStream::applyAnswer(const QString &kind, const QByteArray &body)
{
    if (kind == QLatin1String("backwards")) {
        applyOlder(body);
        return;
    }
    const std::optional<QList<StreamMessage>> messages = parseStreamAnswer(body);
    if (!messages) {
        // Not an array: nothing changes on screen, and the next tick asks again.
        qInfo() << "team stream" << kind << "answer is not a list of messages";
        onFailure(kind);
        return;
    }
    if (m_loadBar) {
        delete m_loadBar;
        m_loadBar = nullptr;
    }
    applyNewer(*messages);
}

// Lowers only the flag of the failed kind, so the other direction's request stays guarded.
// m_timeLoaded is left alone: a failure adds no pause before the next try.
void teamStream::onFailure(const QString &kind)
{
    showIndicator(false);
    if (kind == QLatin1String("backwards"))
        m_alreadyLoadingOld = false;
    else
        m_alreadyLoadingNew = false;
}

void teamStream::applyNewer(const QList<StreamMessage> &messages)
{
    m_timeLoaded = m_root.now();
    applying([&] {
        for (const StreamMessage &m : messages) {
            m_window.store(m);
            // The window takes an id at the top only if it is above the newest row, so a full set
            // of rows needs an answer that runs upward: after 12, an 11 is cached but gets no row.
            add(m.id, StreamWindow::End::Top);
        }
    });
    emit tweetsLoaded();
    showIndicator(false);
    m_alreadyLoadingNew = false;
    refreshTimeTexts();
}

void teamStream::applyOlder(const QByteArray &body)
{
    const std::optional<QList<StreamMessage>> messages = parseStreamAnswer(body);
    // Exactly this body marks the end of the stream. An unreadable one marks nothing: the flag is
    // still lowered below, so the same messages can be asked for again.
    if (body == "[]")
        m_oldestTweetLoaded = true;
    if (!m_oldestTweetLoaded && messages) {
        applying([&] {
            for (const StreamMessage &m : *messages) {
                m_window.store(m);
                // Here the answer has to run downward: after 7, an 8 is cached but gets no row.
                add(m.id, StreamWindow::End::Bottom);
            }
        });
    }
    emit tweetsLoaded();
    showIndicator(false);
    m_alreadyLoadingOld = false;
    refreshTimeTexts();
}

// Runs apply with m_applying set, so that scrolling ignores the reports that shiftContent causes
// meanwhile. Rows added from the cache by refresh or loadOlder do not go through here.
void teamStream::applying(const std::function<void()> &apply)
{
    m_applying = true;
    apply();
    m_applying = false;
}

// Makes one row for an already cached message and brings the panel in step with the window. An id
// the window refuses ends here, so a repeated message creates no second item.
void teamStream::add(qint64 id, StreamWindow::End end)
{
    const StreamWindow::Change change = m_window.add(id, end);
    if (!change.added)
        return;
    prepareGeometryChange();
    const StreamMessage &m = *m_window.cached(id);
    auto *row = new Row(m, m_titles, this);
    // Must be in the map before loadPicture, which looks the row up there and uses it unchecked
    // when the picture is cached.
    m_rowItems.insert(id, row);
    row->setTimeText(m.sentAt.isValid() ? timeAgoText(m.sentAt.msecsTo(m_root.now())) : QString());
    // Enters one row above the first place, or below the last row.
    row->setY(end == StreamWindow::End::Top ? -kRowPitchPx : m_window.rows().size() * kRowPitchPx);
    if (!m.profileImg.isEmpty())
        loadPicture(id, biggerPicture(m.profileImg));
    updateNewMessagesBar(end == StreamWindow::End::Top);
    if (change.removed) {
        // The open options go with their row; left set, the id would still count as open if the
        // row came back.
        if (m_optionsOpen == change.removed)
            m_optionsOpen.reset();
        delete m_rowItems.take(*change.removed);
    }
    // The window already counts the new row: as the sixth at the bottom it starts 6 pitches down
    // and is moved to 5 here.
    placeRows(end);
}

void teamStream::placeRows(StreamWindow::End end)
{
    const QList<qint64> &rows = m_window.rows();
    for (int i = 0; i < rows.size(); ++i) {
        Row *row = m_rowItems.value(rows[i]);
        if (m_autoScroll)
            Tween::to(row, "y", i * kRowPitchPx, kSlideMs, Easing::ExpoInOut);
        else
            row->setY(i * kRowPitchPx);
    }
    // A row added at the top pushes those being read down by one pitch; one added below a full
    // window pulls them up, as the top row leaves. The signal carries that same distance, so the
    // view can follow.
    if (!m_autoScroll)
        emit shiftContent(end == StreamWindow::End::Top ? kRowPitchPx : -kRowPitchPx);
}

void teamStream::refreshTimeTexts()
{
    const QDateTime now = m_root.now();
    for (Row *row : std::as_const(m_rowItems)) {
        const StreamMessage *m = m_window.cached(row->id());
        row->setTimeText(m && m->sentAt.isValid() ? timeAgoText(m->sentAt.msecsTo(now)) : QString());
    }
}

// Looks up to four ids above the newest row. With 50 on top, 51 and 52 cached and 53 not, it adds
// two rows and then asks for more, unless a load is running or too recent; with all four cached it
// adds four and sends nothing.
void teamStream::refresh()
{
    refreshTimeTexts();
    const std::optional<qint64> newest = m_window.newestRow();
    if (!newest || !live())
        return;
    for (qint64 i = *newest + 1; i <= *newest + 4; ++i) {
        if (m_window.isCached(i)) {
            add(i, StreamWindow::End::Top);
            continue;
        }
        const bool paused = m_timeLoaded.isValid() && m_timeLoaded.msecsTo(m_root.now()) <= kRequestPauseMs;
        if (m_alreadyLoadingNew || paused)
            return;
        m_alreadyLoadingNew = true;
        showIndicator(true);
        // Asks from the highest id added so far, not from the top row: after reading far down, the
        // newest rows have left the window but are still cached.
        request(QStringLiteral("stream"), QStringLiteral("t=stream&s=%1").arg(m_window.lastTweet()));
        return;
    }
}

void teamStream::loadOlder()
{
    refreshTimeTexts();
    if (m_oldestTweetLoaded) {
        showIndicator(false);
        return;
    }
    const std::optional<qint64> oldest = m_window.oldestRow();
    if (!oldest || !live())
        return;
    for (qint64 i = *oldest - 1; i >= *oldest - 4; --i) {
        if (i == 1) {
            m_oldestTweetLoaded = true;
            return;
        }
        if (m_window.isCached(i)) {
            add(i, StreamWindow::End::Bottom);
        } else if (!m_alreadyLoadingOld) {
            m_alreadyLoadingOld = true;
            showIndicator(true);
            request(QStringLiteral("backwards"), QStringLiteral("t=backwards&s=%1").arg(*oldest));
            return;
        }
    }
}

void teamStream::scrolling(double percent)
{
    const double previous = m_previousPercent;
    // Updated before the bar, whose update reads the new percent from here.
    m_previousPercent = percent;
    updateNewMessagesBar(false);
    // While an answer's rows go in, each of them moves the content: the reader has not scrolled.
    if (m_window.rows().size() < StreamWindow::kMaxRows || !live() || m_applying)
        return;
    // Going down, a step from 60 to 75 stops the running timer and loads once; from 75 to 78
    // nothing happens, and past 80 each further step tries again while older messages remain. With
    // the timer stopped, no tick adds rows at the top while the reader is below.
    if (previous < percent) {
        if (percent > 70 && timerRunning()) {
            m_timer->stop();
            m_autoScroll = false;
            if (!m_oldestTweetLoaded)
                loadOlder();
        } else if (percent > 80) {
            m_autoScroll = false;
            if (!m_oldestTweetLoaded)
                loadOlder();
        }
        return;
    }
    if (percent < 20 && !timerRunning() && m_autoScroll) {
        refresh();
    } else if (percent < kStreamAtTopPercent && !timerRunning()) {
        // If the id above the top row is cached, the window still trails what was loaded before:
        // the timer stays off and refresh adds up to four rows per call. Once it is not cached,
        // the window has caught up and regular updating resumes.
        const std::optional<qint64> newest = m_window.newestRow();
        if (newest && !m_window.isCached(*newest + 1)) {
            m_autoScroll = true;
            m_timer->start();
        }
        refresh();
    }
}

// Works in two taps: the first on a row opens its options and ignores the column, closing another
// row's; the second carries out the option and closes them.
void teamStream::rowTapped(qint64 id, Option option)
{
    if (!m_rowItems.contains(id))
        return;
    if (m_optionsOpen != id) {
        if (m_optionsOpen)
            fadeOptions(*m_optionsOpen, false);
        fadeOptions(id, true);
        m_optionsOpen = id;
        return;
    }
    const StreamMessage &m = *m_window.cached(id);
    switch (option) {
    case Option::Share:
        emit shareRequested(sharedMessageText(m.text));
        break;
    case Option::Picture:
        // A dimmed option still receives its tap, so the message is asked again; without a picture
        // the tap only closes the options.
        if (m.hasPicture())
            emit openRequested(QUrl(m.mediaUrl));
        break;
    case Option::Link:
        if (m.hasLink())
            emit openRequested(QUrl(m.url));
        break;
    case Option::Conversation:
        if (m.conversation)
            emit openRequested(QUrl(conversationAddress(m_root.dataServerBase().toString(), m.tweetId)));
        break;
    case Option::None:
        break;
    }
    closeTweetOptions();
}

void teamStream::closeTweetOptions()
{
    if (m_optionsOpen)
        fadeOptions(*m_optionsOpen, false);
    m_optionsOpen.reset();
}

void teamStream::fadeOptions(qint64 id, bool open)
{
    Row *row = m_rowItems.value(id);
    if (!row)
        return;
    QGraphicsObject *overlay = row->overlay();
    // Shown before it fades in and hidden only after it has faded out, because a hidden overlay is
    // not drawn and the fade would not be seen.
    if (open)
        overlay->setVisible(true);
    Tween::to(overlay, "opacity", open ? 1.0 : 0.0, kFadeMs, Easing::Linear, [overlay, open] {
        if (!open)
            overlay->setVisible(false);
    });
}

void teamStream::showIndicator(bool shown)
{
    if (m_indicator)
        m_indicator->setVisible(shown);
}

void teamStream::showNewMessagesBar(bool shown)
{
    if (m_newMessages)
        m_newMessages->setVisible(shown && live());
}

void teamStream::updateNewMessagesBar(bool addedAtTop)
{
    // The bar's own visibility is the only record of whether it was up; it goes into the decision
    // with the last scroll percent.
    if (m_newMessages)
        showNewMessagesBar(newMessagesBarShown(m_newMessages->isVisible(), m_previousPercent, addedAtTop));
}

void teamStream::linkTapped(const QUrl &address)
{
    // Links come from message text, so other addresses are dropped silently; the tap is used up
    // all the same and opens no options.
    if (isBrowsableAddress(address))
        emit openRequested(address);
}

void teamStream::loadPicture(qint64 id, const QString &address)
{
    // Senders are few: each picture is loaded once and shared by all of its rows.
    if (const auto it = m_pictureCache.constFind(address); it != m_pictureCache.cend()) {
        m_rowItems.value(id)->setPicture(*it);
        return;
    }
    // Has to be read before the next line, which creates the entry. Three rows waiting for one
    // address make one request and three waiters.
    const bool asked = m_pictureWaiters.contains(address);
    m_pictureWaiters[address].append(id);
    if (asked)
        return;
    m_pictures->append(address, QUrl(address), DownloadQueue::Kind::Image);
    m_pictures->start();
}

void teamStream::placePicture(const QString &address)
{
    // A picture that fails to load leaves its place empty (and is asked for again by the next
    // row); rows that have gone meanwhile are skipped.
    const QImage image = m_pictures->image(address);
    m_pictureCache.insert(address, image);
    // Ids wait rather than row pointers, as a row may be deleted before its picture comes. Taking
    // the list out clears it; later rows find the picture in the cache.
    for (const qint64 id : m_pictureWaiters.take(address)) {
        if (Row *row = m_rowItems.value(id))
            row->setPicture(image);
    }
}

void teamStream::leaving()
{
    delete m_timer;
    // timerRunning tests this pointer, so it must not keep the deleted timer.
    m_timer = nullptr;
    delete m_indicator;
    delete m_newMessages;
    emit killPanel();
}

} // namespace brisquel
