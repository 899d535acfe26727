#pragma once

#include "app/base/Panel.h"
#include "news/StreamWindow.h"

#include <QDateTime>
#include <QGraphicsObject>
#include <QHash>
#include <QImage>
#include <QPointer>
#include <QStringList>
#include <QUrl>

#include <functional>

class QTimer;

namespace brisquel {

class AppRoot;
class DownloadQueue;
class ShiftLoadbar;

/// The team stream: the newest messages of teams and riders at the top, refreshed every 15 s
/// while the reader follows them, older ones loaded when the reader scrolls down, at most 20
/// rows on screen over a cache of every message received. A tap on a row opens its options
/// (picture, link, conversation, share).
///
/// The panel starts when it is first placed on a scene. It asks for the outside through
/// signals: the root opens addresses in the in-app browser and shares texts.
class teamStream : public Panel {
    Q_OBJECT
public:
    static constexpr qreal kRowPitchPx = 87;
    static constexpr int kRefreshMs = 15000;
    /// After an applied "init"/"stream" answer no new request is made for this long.
    static constexpr qint64 kRequestPauseMs = 1500;
    static constexpr int kSlideMs = 500;
    static constexpr int kFadeMs = 500;
    /// The loading indicator: its height (also the bottom margin under the last row) and its
    /// distance from the top of the screen.
    static constexpr qreal kIndicatorSizePx = 40;
    static constexpr qreal kIndicatorTopPx = 65;

    enum class Option { Picture, Link, Conversation, Share, None };

    /// `serviceAddress`: the message-stream service without query.
    teamStream(AppRoot &root, const QUrl &serviceAddress, QGraphicsItem *parent = nullptr);
    ~teamStream() override;

    /// The reader's scroll position in percent of the scrollable range (0 = top).
    void scrolling(double percent);
    void closeTweetOptions();
    void refresh();
    void loadOlder();
    /// Applies the answer to an "init", "stream" or "backwards" request.
    void applyAnswer(const QString &kind, const QByteArray &body);

    /// A tap on a row: opens its options, or, when they are open, runs the option tapped.
    void rowTapped(qint64 id, Option option);
    /// A tap on a link in a message's text: http and https addresses open in the in-app browser.
    void linkTapped(const QUrl &address);

    // What tests and the automation look at.
    const StreamWindow &window() const { return m_window; }
    bool autoScroll() const { return m_autoScroll; }
    bool timerRunning() const;
    bool oldestTweetLoaded() const { return m_oldestTweetLoaded; }
    bool loadingNew() const { return m_alreadyLoadingNew; }
    bool loadingOld() const { return m_alreadyLoadingOld; }
    /// The row whose options are open, none when closed.
    std::optional<qint64> tweetOptionsOpened() const { return m_optionsOpen; }
    QGraphicsObject *row(qint64 id) const;
    QGraphicsObject *loadingIndicator() const { return m_indicator; }
    /// The "New messages" bar, shown while messages arrived above a reader scrolled down.
    QGraphicsObject *newMessagesBar() const { return m_newMessages; }
    ShiftLoadbar *loadBar() const { return m_loadBar; }
    DownloadQueue *queue() const { return m_queue; }
    const QStringList &titles() const { return m_titles; }

    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *) override;

signals:
    void tweetsLoaded();
    void killPanel();
    /// A picture, link or conversation to show in the in-app browser.
    void openRequested(const QUrl &address);
    /// A message's text to share.
    void shareRequested(const QString &text);
    /// The reader's rows stay where they are: move the viewport's content by dy (positive: up).
    void shiftContent(qreal dy);
    /// The "New messages" bar was tapped: scroll the list to its top.
    void scrollToTopRequested();

protected:
    /// Ends the refresh timer and removes the loading indicator, which lives on the scene.
    void leaving() override;
    QVariant itemChange(GraphicsItemChange change, const QVariant &value) override;

private:
    class Row;
    void start();
    void request(const QString &kind, const QString &query);
    void onFailure(const QString &kind);
    void applyNewer(const QList<StreamMessage> &messages);
    void applyOlder(const QByteArray &body);
    /// Runs `apply`, which puts an answer's messages in, with the scroll rules paused.
    void applying(const std::function<void()> &apply);
    void add(qint64 id, StreamWindow::End end);
    void placeRows(StreamWindow::End end);
    void refreshTimeTexts();
    void showIndicator(bool shown);
    void showNewMessagesBar(bool shown);
    /// The bar after a scroll, or after messages were added (at the top or not).
    void updateNewMessagesBar(bool addedAtTop);
    void fadeOptions(qint64 id, bool open);
    void loadPicture(qint64 id, const QString &address);
    void placePicture(const QString &address);

    AppRoot &m_root;
    QUrl m_service;
    StreamWindow m_window;
    QHash<qint64, Row *> m_rowItems;
    QHash<QString, QImage> m_pictureCache;          ///< by address
    QHash<QString, QList<qint64>> m_pictureWaiters; ///< rows waiting for a picture, by address
    QStringList m_titles;
    QTimer *m_timer = nullptr;
    DownloadQueue *m_queue;
    DownloadQueue *m_pictures;
    ShiftLoadbar *m_loadBar = nullptr;
    QPointer<QGraphicsObject> m_indicator;
    QPointer<QGraphicsObject> m_newMessages;
    QDateTime m_timeLoaded;
    std::optional<qint64> m_optionsOpen;
    double m_previousPercent = 0;
    bool m_autoScroll = true;
    bool m_alreadyLoadingNew = false;
    bool m_alreadyLoadingOld = false;
    bool m_applying = false; ///< an answer's messages are going into the window
    bool m_oldestTweetLoaded = false;
    bool m_started = false;
};

} // namespace brisquel
