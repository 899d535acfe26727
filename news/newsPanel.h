#pragma once

#include "app/base/Panel.h"
#include "news/NewsFeedRules.h"

#include <QGraphicsObject>
#include <QList>
#include <QString>

namespace brisquel {

class AppRoot;
class DownloadQueue;
class ShiftLoadbar;

/// The news panel: the regional news feed ten articles to a page, each a tile with its
/// headline, extract and thumbnail; a tap on a tile opens the article in the in-app browser.
/// It starts loading at once and builds the first page when the feed has arrived; Next and
/// Previous page through the same document without downloading again.
class newsPanel : public Panel {
    Q_OBJECT
public:
    static constexpr int kTileWidthPx = 474;
    static constexpr int kTextWidthPx = 460;
    static constexpr int kTileGapPx = 6;

    /// `newsURL` is the feed address of the data set-up; `smallScreen` picks the reduced tiles
    /// (headline and thumbnail only).
    newsPanel(AppRoot &root, const QString &newsURL, int stageWidth, bool smallScreen,
              QGraphicsItem *parent = nullptr);
    ~newsPanel() override;

    /// Reads a downloaded feed document and builds its first page; a document that is no RSS
    /// leaves the panel empty.
    void showFeed(const QByteArray &document);
    /// Builds the page whose first item is `pagePos` (0, 10 ... 90).
    void buildPage(int pagePos);
    int pagePos() const { return m_pagePos; }

    /// What automation and tests look at.
    QString requestAddress() const { return m_requestAddress; }
    int itemCount() const { return int(m_items.size()); }
    int tileCount() const { return int(m_tiles.size()); }
    QGraphicsObject *tile(int position) const;
    QGraphicsObject *nextButton() const;
    QGraphicsObject *previousButton() const;
    ShiftLoadbar *loadbar() const { return m_loadbar; }
    DownloadQueue *feedQueue() const { return m_feed; }
    DownloadQueue *pictureQueue() const { return m_pictures; }

    QRectF boundingRect() const override;
    void paint(QPainter *, const QStyleOptionGraphicsItem *, QWidget *) override {}

signals:
    /// The content changed height; `toTop`: a new page, to be shown from its top.
    void contentResized(bool toTop);

protected:
    /// Forgets the feed's items, so that a late thumbnail finds no tile.
    void leaving() override;

private:
    class Tile;
    class PageButton;
    void feedArrived();
    void openArticle(int position);
    void pictureArrived(const QString &itemName);
    void stack();
    void clearPage();

    AppRoot &m_root;
    int m_width;
    bool m_smallScreen;
    QString m_requestAddress;
    DownloadQueue *m_feed;
    DownloadQueue *m_pictures;
    ShiftLoadbar *m_loadbar;
    QList<NewsItem> m_items; ///< the feed document, once loaded
    int m_pagePos = 0;
    QList<Tile *> m_tiles;
    PageButton *m_previous;
    PageButton *m_next;
    qreal m_height = 0;
};

} // namespace brisquel
