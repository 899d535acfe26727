/*
 * Downloads a news feed once and shows it page by page as a column of tappable tiles. The
 * constructor queues the feed; its arrival removes the load bar, the parsed items go to m_items,
 * and buildPage makes tiles for one stretch of them and queues their pictures. A picture that
 * arrives can make its tile taller, so the column is stacked again. A tile knows only its position
 * on the page: m_pagePos plus that position finds its article, and the same position is carried in
 * the picture's queue name.
 */
#include "news/newsPanel.h"

#include "app/base/AppRoot.h"
#include "app/base/Fonts.h"
#include "app/base/ItemNames.h"
#include "app/base/ShiftLoadbar.h"
#include "app/base/Taps.h"
#include "app/base/TextStyles.h"
#include "platform/DownloadQueue.h"

#include <QDebug>
#include <QGraphicsPixmapItem>
#include <QGraphicsTextItem>
#include <QLinearGradient>
#include <QPainter>
#include <QRandomGenerator>
#include <QTextDocument>

namespace brisquel {

namespace {

// Tiles and paging buttons: at most 300 ms and 30 pixels up or down.
constexpr TapLimits kNewsTap{300, std::numeric_limits<qreal>::infinity(), 30};
constexpr qreal kTileX = 3;
constexpr qreal kTextX = 7;
constexpr qreal kHeadlineY = 8;
constexpr qreal kPictureRightMarginPx = 20;
constexpr qreal kLoadbarY = 200;
constexpr qreal kButtonHeightPx = 56;
const QColor kExtractColour(0xcc, 0xcc, 0xcc);

/// The rows of a picture that hold visible (not fully transparent) pixels, as top and bottom.
std::pair<int, int> visibleRows(const QImage &image)
{
    // Top stays at the first visible row while bottom moves on past each later one, so transparent
    // rows in between are counted in. Rows 5 to 9 visible gives {5, 10}; a picture with no visible
    // pixel gives {-1, -1}.
    int top = -1, bottom = -1;
    // One fixed 32-bit format lets a scan line be read as QRgb values whatever format the picture
    // came in.
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < argb.height(); ++y) {
        const QRgb *row = reinterpret_cast<const QRgb *>(argb.constScanLine(y));
        if (std::any_of(row, row + argb.width(), [](QRgb p) { return qAlpha(p) > 0; })) {
            top = top < 0 ? y : top;
            bottom = y + 1;
        }
    }
    return {top, bottom};
}

/// A tile's wrapped text, laid out once at the tile's width; a long word breaks anywhere.
TextStyle tileText(const QFont &font, const QColor &color)
{
    TextStyle style;
    style.font = font;
    style.color = color;
    style.wrapWidthPx = newsPanel::kTextWidthPx;
    style.breakAnywhere = true;
    return style;
}

} // namespace

/// One article: headline, divider and extract (normal screens), background, thumbnail.
class newsPanel::Tile : public TapSurface {
public:
    // Built from the top down, since each part is placed from the measured height of the one
    // above: headline, source line, then divider and extract. The small tile leaves out the last
    // two, so m_line and m_body stay null there.
    Tile(int position, const NewsTileText &text, const QString &sourceLine, bool small, newsPanel *panel)
        : TapSurface(kNewsTap, panel), m_position(position), m_small(small), m_panel(panel)
    {
        setObjectName(QStringLiteral("newsTile_%1").arg(position));
        m_header = tileText(Fonts::mediumItalic(19), Qt::white).create(boundedItemText(text.headline), this);
        setItemName(m_header, QStringLiteral("newsHeader"));
        m_header->setPos(kTextX, kHeadlineY);
        // Where and when the story appeared, in the extract's style under the headline.
        m_source = createTextItem(sourceLine, Fonts::light(13), kExtractColour, this);
        setItemName(m_source, QStringLiteral("newsSource_txt"));
        m_source->setTextWidth(kTextWidthPx);
        m_source->setPos(kTextX, m_header->y() + m_header->boundingRect().height());
        // An empty line is hidden rather than left out; headlineBottom goes by this visibility, so
        // it must be settled before the divider is placed.
        m_source->setVisible(!sourceLine.isEmpty());
        if (!small) {
            const qreal below = headlineBottom();
            m_line = new QGraphicsRectItem(0, 0, kTextWidthPx, 1, this);
            setItemName(m_line, QStringLiteral("newsDivider"));
            m_line->setPen(Qt::NoPen);
            m_line->setBrush(QColor(255, 255, 255, 38));
            m_line->setPos(kTextX, below + 1);
            m_body = tileText(Fonts::light(15), kExtractColour).create(boundedItemText(text.extract), this);
            setItemName(m_body, QStringLiteral("newsBody"));
            m_body->setPos(kTextX, below + 4);
        }
        measure();
    }

    bool hasPicture() const { return m_picture != nullptr; }
    /// The bottom of the headline and, when shown, the source line under it.
    qreal headlineBottom() const
    {
        const QGraphicsTextItem *last = m_source->isVisible() ? m_source : m_header;
        return last->y() + last->boundingRect().height();
    }
    qreal height() const { return m_height; }

    /// Places the thumbnail at the right and flows the text around it.
    void setPicture(const QImage &image)
    {
        m_picture = new QGraphicsPixmapItem(QPixmap::fromImage(image), this);
        setItemName(m_picture, QStringLiteral("newsPicture"));
        QGraphicsTextItem *text = m_small ? m_header : m_body;
        // With a 100 pixel wide picture x is 474 - 20 - 100 = 354. The text flows in its own
        // coordinates, so its position is taken off below: the picture starts 347 pixels into it.
        const qreal x = kTileWidthPx - kPictureRightMarginPx - image.width();
        const qreal y = m_small ? 0 : text->y();
        m_picture->setPos(x, y);
        const auto [top, bottom] = visibleRows(image);
        // A wholly transparent picture has no rows to avoid, and the text keeps its full width.
        if (top >= 0)
            flowAroundPicture(*text->document(), x - text->x(), y + top - text->y(), y + bottom - text->y());
        measure();
    }

    QRectF boundingRect() const override { return {0, 0, qreal(kTileWidthPx), m_height}; }
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *) override
    {
        QLinearGradient back(0, 0, 0, m_height);
        back.setColorAt(0, QColor(0x22, 0x22, 0x22));
        back.setColorAt(1, QColor(0x1a, 0x1a, 0x1a));
        painter->fillRect(boundingRect(), back);
    }

protected:
    void tapped() override { m_panel->openArticle(m_position); }

private:
    void measure()
    {
        // Must precede the new m_height, which boundingRect returns: the scene has to learn of the
        // change while the old area still holds.
        prepareGeometryChange();
        if (m_small) {
            const qreal headline = headlineBottom() - kHeadlineY;
            // A 40 pixel headline makes a tile of 8 + 40 + 15 = 63 pixels, or 100 once it has a
            // picture; from 100 pixels on the headline decides alone, giving 123 and more.
            m_height = headline < 100 && m_picture ? 100 : kHeadlineY + headline + 15;
        } else {
            // The picture may reach below a short extract; the tile holds both.
            qreal bottom = m_body->y() + m_body->boundingRect().height();
            if (m_picture)
                bottom = std::max(bottom, m_picture->y() + m_picture->boundingRect().height());
            m_height = bottom + 20;
        }
    }

    int m_position;
    bool m_small;
    newsPanel *m_panel;
    QGraphicsTextItem *m_header;
    QGraphicsTextItem *m_source;
    QGraphicsTextItem *m_body = nullptr;
    QGraphicsRectItem *m_line = nullptr;
    QGraphicsPixmapItem *m_picture = nullptr;
    qreal m_height = 0;
};

/// Next or Previous.
class newsPanel::PageButton : public TapSurface {
public:
    PageButton(const QString &name, const QString &label, std::function<void()> onTap, newsPanel *panel)
        : TapSurface(kNewsTap, panel), m_onTap(std::move(onTap))
    {
        setObjectName(name);
        auto *text = createTextItem(label, Fonts::regular(18), Qt::white, this);
        setItemName(text, name + QStringLiteral("_txt"));
        text->setPos((width() - text->boundingRect().width()) / 2,
                     (kButtonHeightPx - text->boundingRect().height()) / 2);
        setVisible(false);
    }
    // Two buttons and the gap fill exactly one tile: (474 - 6) / 2 = 234 pixels each.
    static qreal width() { return (kTileWidthPx - kTileGapPx) / 2.0; }
    QRectF boundingRect() const override { return {0, 0, width(), kButtonHeightPx}; }
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *) override
    {
        painter->fillRect(boundingRect(), QColor(0x33, 0x33, 0x33));
        painter->fillRect(QRectF(0, kButtonHeightPx - 2, width(), 2), kHoloBlue);
    }

protected:
    void tapped() override { m_onTap(); }

private:
    std::function<void()> m_onTap;
};

newsPanel::newsPanel(AppRoot &root, const QString &newsURL, int stageWidth, bool smallScreen, QGraphicsItem *parent)
    : Panel(parent), m_root(root), m_width(stageWidth), m_smallScreen(smallScreen),
      m_requestAddress(newsRequestAddress(newsURL, QRandomGenerator::global()->generateDouble())),
      m_feed(new DownloadQueue(QStringLiteral("News"), this)),
      m_pictures(new DownloadQueue(QStringLiteral("News pictures"), this)),
      m_loadbar(new ShiftLoadbar(this))
{
    setObjectName(QStringLiteral("newsPanel"));
    m_previous = new PageButton(QStringLiteral("newsPrevious_btn"), root._(QStringLiteral("Previous")), [this] {
        // Keeps the page start from going below 0, where buildPage would index the items with a
        // negative number.
        if (m_pagePos >= kNewsPageSize)
            buildPage(m_pagePos - kNewsPageSize);
    }, this);
    m_next = new PageButton(QStringLiteral("newsNext_btn"), root._(QStringLiteral("Next")),
                            [this] { buildPage(m_pagePos + kNewsPageSize); }, this);
    m_next->setX(kTileX + PageButton::width() + kTileGapPx);
    m_previous->setX(kTileX);

    m_loadbar->setPos((m_width - kLoadbarWidthPx) / 2.0, kLoadbarY);
    m_height = kLoadbarY + m_loadbar->boundingRect().height();
    connect(m_feed, &DownloadQueue::progressChanged, this,
            [this](double fraction) { m_loadbar->loadProgress(int(fraction * kLoadbarLamps)); });
    connect(m_feed, &DownloadQueue::itemFailed, this, [](const QString &, const QString &reason) {
        qWarning().noquote() << "news feed not loaded:" << reason;
    });
    connect(m_feed, &DownloadQueue::completed, this, &newsPanel::feedArrived);
    connect(m_pictures, &DownloadQueue::itemCompleted, this, &newsPanel::pictureArrived);
    // Queued only after the signals are connected, so that no report of this download can be
    // missed.
    m_feed->append(QStringLiteral("newsfeed"), QUrl(m_requestAddress), DownloadQueue::Kind::Xml);
    m_feed->start();
}

newsPanel::~newsPanel() = default;

void newsPanel::leaving()
{
    // Only the items go. Tiles still on screen find no link in openArticle from then on, so a late
    // tap opens nothing.
    m_items.clear();
}

void newsPanel::feedArrived()
{
    delete m_loadbar;
    m_loadbar = nullptr;
    if (!m_feed->succeeded(QStringLiteral("newsfeed"))) {
        m_height = 0;
        emit contentResized(false);
        return; // logged; the panel stays empty until it is opened again
    }
    showFeed(m_feed->content(QStringLiteral("newsfeed")));
}

void newsPanel::showFeed(const QByteArray &document)
{
    // No value means an unreadable document; a list without items is still a feed and goes on to
    // buildPage, which then makes a page without tiles.
    const std::optional<QList<NewsItem>> items = parseNewsFeed(document);
    if (!items) {
        qWarning() << "news feed is not an RSS document";
        m_height = 0;
        emit contentResized(false);
        return;
    }
    m_items = *items;
    buildPage(0);
}

void newsPanel::clearPage()
{
    // Picture names start again at picture0 on each page, so the queue is emptied before the tiles
    // go: a thumbnail of the old page would otherwise be put on a new tile.
    m_pictures->empty();
    qDeleteAll(m_tiles);
    m_tiles.clear();
    m_previous->hide();
    m_next->hide();
}

void newsPanel::buildPage(int pagePos)
{
    clearPage();
    m_pagePos = pagePos;
    // Starts empty on each page, so the first tile is not given the title of the article that
    // ended the page before.
    QString previousTitle;
    for (int i = pagePos; i < pagePos + kNewsPageSize && i < m_items.size(); ++i) {
        const NewsTileText text = newsTileText(m_items[i], previousTitle);
        previousTitle = m_items[i].title;
        const QString sourceLine = newsSourceLine(m_items[i], m_root.now(),
                                                  m_root.translator());
        // The list's size before the append is the new tile's position. The picture's name is made
        // from the same number, so the append has to come last.
        auto *tile = new Tile(int(m_tiles.size()), text, sourceLine, m_smallScreen, this);
        if (!text.pictureUrl.isEmpty())
            m_pictures->append(QStringLiteral("picture%1").arg(m_tiles.size()), QUrl(text.pictureUrl),
                               DownloadQueue::Kind::Image);
        m_tiles.append(tile);
    }
    // Set before stacking, because stack leaves room for the button row only if one of the buttons
    // is visible.
    m_previous->setVisible(newsPageHasPrevious(pagePos));
    m_next->setVisible(newsPageHasNext(pagePos));
    stack();
    emit contentResized(true);
    // Started last, when each tile stands in m_tiles under the position its picture will ask for.
    m_pictures->start();
}

void newsPanel::stack()
{
    // Tiles 100 and 120 pixels high go to 0 and 106, the buttons to 232; the panel is then 232 +
    // 56 + 20 = 308 high, or 232 without buttons.
    qreal y = 0;
    for (Tile *tile : std::as_const(m_tiles)) {
        tile->setPos(kTileX, y);
        y += tile->height() + kTileGapPx;
    }
    m_previous->setY(y);
    m_next->setY(y);
    prepareGeometryChange();
    m_height = (m_previous->isVisible() || m_next->isVisible()) ? y + kButtonHeightPx + 20 : y;
}

void newsPanel::pictureArrived(const QString &itemName)
{
    // Cuts off the word picture: picture3 gives 3. A position past the end of the page yields a
    // null tile.
    const int position = itemName.mid(7).toInt();
    Tile *tile = m_tiles.value(position);
    const QImage image = m_pictures->image(itemName);
    // The last test keeps setPicture from adding a second picture item over the first.
    if (!tile || image.isNull() || tile->hasPicture())
        return;
    tile->setPicture(image);
    stack();
    emit contentResized(false);
}

void newsPanel::openArticle(int position)
{
    // Tile 3 of the page starting at 20 is item 23.
    const int index = m_pagePos + position;
    const QString link = index < m_items.size() ? m_items[index].link : QString();
    if (link.isEmpty()) {
        qWarning() << "news item" << index << "has no link to open";
        return;
    }
    m_root.OpenNews(link);
}

QGraphicsObject *newsPanel::tile(int position) const
{
    return m_tiles.value(position);
}

QGraphicsObject *newsPanel::nextButton() const
{
    return m_next;
}

QGraphicsObject *newsPanel::previousButton() const
{
    return m_previous;
}

QRectF newsPanel::boundingRect() const
{
    return {0, 0, qreal(m_width), m_height};
}

} // namespace brisquel
