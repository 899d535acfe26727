#pragma once

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

class QNetworkAccessManager;
class QNetworkReply;

namespace brisquel {

/// A named queue of downloads over HTTP. Items are fetched with at most maxConnections in
/// parallel; each reports completion or failure by name, and the queue reports completion once
/// every item has arrived or failed. A failed or never-queued item's content reads as empty.
/// Every item has a timeout and a deadline, so a server that never answers, or answers too slowly,
/// counts as a failure; a body larger than the item's cap or an image larger than a screen can
/// show fails too.
class DownloadQueue : public QObject {
    Q_OBJECT
public:
    enum class Kind {
        Text,   ///< any body
        Xml,    ///< body must parse as XML, else the item fails
        Image,  ///< body must decode as an image, else the item fails
        Binary  ///< any body
    };

    /// Largest body accepted by default, per kind: far above the largest real file (season file
    /// 16 KB, forecast 20 KB, track drawing 17 KB), yet small enough that a broken server cannot
    /// fill the phone's memory. XML covers the season file, the forecasts and the feeds; Text and
    /// Binary the JSON answers and catalogues.
    static constexpr qint64 kMaxXmlBytes = 2 * 1024 * 1024;
    static constexpr qint64 kMaxImageBytes = 8 * 1024 * 1024;
    static constexpr qint64 kMaxOtherBytes = 4 * 1024 * 1024;
    static qint64 defaultMaxBytes(Kind kind);
    /// Largest image accepted, in pixels on either side: more than any phone screen shows, and
    /// 64 MB when decoded.
    static constexpr int kMaxImageSide = 4096;
    /// Most decoded pixels the images of one queue hold together (a screen's queue): one image
    /// of the largest size, 64 MB; an image past it fails.
    static constexpr qint64 kMaxHeldImagePixels = qint64(kMaxImageSide) * kMaxImageSide;

    explicit DownloadQueue(const QString &name, QObject *parent = nullptr);
    ~DownloadQueue() override;

    QString name() const;
    void setMaxConnections(int n);      ///< default 10
    void setTimeoutMs(int ms);          ///< per item without data arriving, default 15000
    void setDeadlineMs(int ms);         ///< per item from request to last byte, default 60000

    /// Queues an item; `estimatedBytes` shapes the progress until the real size is known. A body
    /// larger than `maxBytes` (0: the kind's default) fails the item.
    void append(const QString &itemName, const QUrl &url, Kind kind = Kind::Text,
                qint64 estimatedBytes = 0, qint64 maxBytes = 0);
    /// Starts loading what is queued. With nothing (left) to load, completed() is emitted at once
    /// (from the event loop, never from inside start()).
    void start();
    /// Aborts every running item; no further signals for them.
    void cancel();
    /// Starts again what cancel() stopped: the items that were under way are fetched anew.
    /// Nothing happens when every item has ended.
    void resume();
    /// cancel() and forget every item and its content.
    void empty();

    bool isRunning() const;
    /// Whether an item of that name is queued, in whatever state.
    bool contains(const QString &itemName) const { return find(itemName) != nullptr; }
    bool succeeded(const QString &itemName) const;
    QByteArray content(const QString &itemName) const;
    QString text(const QString &itemName) const;   ///< content as UTF-8
    QImage image(const QString &itemName) const;   ///< null unless an Image item arrived
    double progress() const;                       ///< 0..1

    /// Number of items being fetched by all queues of the process (for "idle" checks).
    static int activeDownloads();

signals:
    void itemCompleted(const QString &itemName);
    void itemFailed(const QString &itemName, const QString &reason);
    void progressChanged(double fraction);
    void completed();

private:
    struct Item;
    void launchMore();
    void launch(Item &item);
    void abort(Item &item);                 ///< back to queued, silently
    void release(Item &item);               ///< lets go of the item's reply
    void finishItem(Item &item, QNetworkReply *reply);
    void stopEarly(QNetworkReply *reply, const QString &reason); ///< fails the reply's item
    Item *itemOf(QNetworkReply *reply);
    void fail(Item &item, const QString &reason);
    qint64 heldImagePixels() const;
    void report(const QString &itemName, const QString &failure);
    void updateProgress();
    void checkDone();
    Item *find(const QString &itemName);
    const Item *find(const QString &itemName) const;

    QString m_name;
    int m_maxConnections = 10;
    int m_timeoutMs = 15000;
    int m_deadlineMs = 60000;
    QList<Item *> m_items;
    bool m_running = false;
    bool m_completionPending = false;
    double m_progress = 0; ///< fraction 0..1, never decreasing within one run
};

/// The image in `bytes` decoded to fit `box`: a larger one is read scaled down into it, keeping
/// its proportions, so that what a panel holds is bounded by what it shows; one beyond
/// DownloadQueue::kMaxImageSide on either side, or no image, is null.
QImage decodeImageWithin(const QByteArray &bytes, const QSize &box);

/// The process-wide network access manager used by every queue.
QNetworkAccessManager *networkManager();

} // namespace brisquel
