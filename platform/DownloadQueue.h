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
/// Every item has a timeout, so a server that never answers counts as a failure.
class DownloadQueue : public QObject {
    Q_OBJECT
public:
    enum class Kind {
        Text,   ///< any body
        Xml,    ///< body must parse as XML, else the item fails
        Image,  ///< body must decode as an image, else the item fails
        Binary  ///< any body
    };

    explicit DownloadQueue(const QString &name, QObject *parent = nullptr);
    ~DownloadQueue() override;

    QString name() const;
    void setMaxConnections(int n);      ///< default 10
    void setTimeoutMs(int ms);          ///< per item, default 15000

    /// Queues an item; `estimatedBytes` shapes the progress until the real size is known.
    void append(const QString &itemName, const QUrl &url, Kind kind = Kind::Text,
                qint64 estimatedBytes = 0);
    /// Starts loading what is queued. With nothing (left) to load, completed() is emitted at once
    /// (from the event loop, never from inside start()).
    void start();
    /// Aborts every running item; no further signals for them.
    void cancel();
    /// cancel() and forget every item and its content.
    void empty();

    bool isRunning() const;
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
    void fail(Item &item, const QString &reason);
    void report(const QString &itemName, const QString &failure);
    void updateProgress();
    void checkDone();
    Item *find(const QString &itemName);
    const Item *find(const QString &itemName) const;

    QString m_name;
    int m_maxConnections = 10;
    int m_timeoutMs = 15000;
    QList<Item *> m_items;
    bool m_running = false;
    bool m_completionPending = false;
    double m_progress = 0; ///< fraction 0..1, never decreasing within one run
};

/// The process-wide network access manager used by every queue.
QNetworkAccessManager *networkManager();

} // namespace brisquel
