#include "platform/DownloadQueue.h"

#include "platform/XmlReading.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QPointer>
#include <QTimer>
#include <QtDebug>

#include <algorithm>

namespace brisquel {

namespace {

int g_activeDownloads = 0;
/// A body is taken from the network this much at a time, its cap checked at each piece: the
/// reply holds no more than that beyond what the item has kept.
constexpr qint64 kReadChunkBytes = 64 * 1024;

/// Keeps no cookies: every request is a plain, anonymous GET.
class NoCookieJar : public QNetworkCookieJar {
public:
    using QNetworkCookieJar::QNetworkCookieJar;
    QList<QNetworkCookie> cookiesForUrl(const QUrl &) const override { return {}; }
    bool setCookiesFromUrl(const QList<QNetworkCookie> &, const QUrl &) override { return false; }
};

bool isWebAddress(const QUrl &url)
{
    return url.isValid() && (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"));
}

/// Why a finished reply does not count as arrived, or an empty text when it does.
QString replyFailure(QNetworkReply *reply)
{
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status >= 400)
        return QStringLiteral("HTTP status %1").arg(status);
    if (reply->error() == QNetworkReply::OperationCanceledError)
        return QStringLiteral("timed out"); // the transfer timeout; cancel() never gets here
    if (reply->error() != QNetworkReply::NoError)
        return reply->errorString();
    return {};
}

/// The format a picture's first bytes name, so that the reader goes straight to its handler
/// instead of loading every image plugin to ask each; empty for the rest, which are probed.
QByteArray imageFormatOf(const QByteArray &body)
{
    if (body.startsWith("\x89PNG"))
        return "png";
    if (body.startsWith("\xFF\xD8\xFF"))
        return "jpeg";
    if (body.startsWith("GIF8"))
        return "gif";
    return {};
}

/// The image in `body`, read scaled down into `box` when larger (an invalid box: at its own
/// size), or a null image and the reason. Its size is read from the header first, so an image too
/// large for any screen is never decoded.
QImage decodeImage(const QByteArray &body, const QSize &box, QString *failure)
{
    QBuffer buffer;
    buffer.setData(body);
    const QByteArray format = imageFormatOf(body);
    QImageReader reader(&buffer, format);
    reader.setAutoDetectImageFormat(format.isEmpty());
    const QSize size = reader.size();
    if (size.width() > DownloadQueue::kMaxImageSide || size.height() > DownloadQueue::kMaxImageSide) {
        *failure = QStringLiteral("image of %1 x %2 pixels is too large").arg(size.width()).arg(size.height());
        return {};
    }
    if (box.isValid() && size.isValid() && (size.width() > box.width() || size.height() > box.height()))
        reader.setScaledSize(size.scaled(box, Qt::KeepAspectRatio));
    QImage image = reader.read();
    if (image.isNull())
        *failure = QStringLiteral("not an image");
    return image;
}

} // namespace

QImage decodeImageWithin(const QByteArray &bytes, const QSize &box)
{
    QString failure;
    return decodeImage(bytes, box, &failure);
}

struct DownloadQueue::Item {
    enum class State { Queued, Running, Arrived, Failed };

    QString name;
    QUrl url;
    Kind kind = Kind::Text;
    qint64 estimatedBytes = 0;
    qint64 maxBytes = 0;
    State state = State::Queued;
    QNetworkReply *reply = nullptr;
    qint64 receivedBytes = 0;
    qint64 totalBytes = -1; ///< -1 until the server tells
    QByteArray body;        ///< received so far
    QByteArray content;
    QImage image;

    bool finished() const { return state == State::Arrived || state == State::Failed; }
    /// Bytes this item is expected to take: the real size once known, else the estimate.
    qint64 expectedBytes() const
    {
        return std::max({totalBytes >= 0 ? totalBytes : estimatedBytes, receivedBytes, qint64(0)});
    }
};

QNetworkAccessManager *networkManager()
{
    static QPointer<QNetworkAccessManager> manager;
    if (!manager) {
        manager = new QNetworkAccessManager(QCoreApplication::instance());
        manager->setCookieJar(new NoCookieJar(manager));
    }
    return manager;
}

DownloadQueue::DownloadQueue(const QString &name, QObject *parent) : QObject(parent), m_name(name) {}

DownloadQueue::~DownloadQueue()
{
    empty();
}

QString DownloadQueue::name() const
{
    return m_name;
}

void DownloadQueue::setMaxConnections(int n)
{
    m_maxConnections = std::max(1, n);
}

void DownloadQueue::setTimeoutMs(int ms)
{
    m_timeoutMs = ms;
}

qint64 DownloadQueue::defaultMaxBytes(Kind kind)
{
    switch (kind) {
    case Kind::Xml:
        return kMaxXmlBytes;
    case Kind::Image:
        return kMaxImageBytes;
    default:
        return kMaxOtherBytes;
    }
}

void DownloadQueue::setDeadlineMs(int ms)
{
    m_deadlineMs = ms;
}

void DownloadQueue::append(const QString &itemName, const QUrl &url, Kind kind, qint64 estimatedBytes,
                           qint64 maxBytes)
{
    if (Item *old = find(itemName)) {
        abort(*old);
        m_items.removeOne(old);
        delete old;
    }
    auto *item = new Item;
    item->name = itemName;
    item->url = url;
    item->kind = kind;
    item->estimatedBytes = estimatedBytes;
    item->maxBytes = maxBytes > 0 ? maxBytes : defaultMaxBytes(kind);
    m_items.append(item);
}

void DownloadQueue::start()
{
    const bool nothingLeft =
        std::all_of(m_items.cbegin(), m_items.cend(), [](const Item *i) { return i->finished(); });
    if (nothingLeft) {
        // Reported from the event loop, so the caller can finish its own set-up first.
        m_completionPending = true;
        QTimer::singleShot(0, this, [this] {
            if (!m_completionPending || m_running)
                return;
            m_completionPending = false;
            emit completed();
        });
        return;
    }
    if (!m_running)
        m_progress = 0;
    m_running = true;
    launchMore();
}

void DownloadQueue::cancel()
{
    for (Item *item : std::as_const(m_items))
        abort(*item);
    m_running = false;
    m_completionPending = false;
}

void DownloadQueue::resume()
{
    if (!m_running && std::any_of(m_items.cbegin(), m_items.cend(), [](const Item *i) { return !i->finished(); }))
        start();
}

void DownloadQueue::empty()
{
    cancel();
    qDeleteAll(m_items);
    m_items.clear();
    m_progress = 0;
}

bool DownloadQueue::isRunning() const
{
    return m_running;
}

bool DownloadQueue::succeeded(const QString &itemName) const
{
    const Item *item = find(itemName);
    return item && item->state == Item::State::Arrived;
}

QByteArray DownloadQueue::content(const QString &itemName) const
{
    const Item *item = find(itemName);
    return item ? item->content : QByteArray();
}

QString DownloadQueue::text(const QString &itemName) const
{
    return QString::fromUtf8(content(itemName));
}

QImage DownloadQueue::image(const QString &itemName) const
{
    const Item *item = find(itemName);
    return item ? item->image : QImage();
}

double DownloadQueue::progress() const
{
    return m_progress;
}

int DownloadQueue::activeDownloads()
{
    return g_activeDownloads;
}

void DownloadQueue::launchMore()
{
    int running = int(std::count_if(m_items.cbegin(), m_items.cend(),
                                    [](const Item *i) { return i->state == Item::State::Running; }));
    for (Item *item : std::as_const(m_items)) {
        if (running >= m_maxConnections)
            break;
        if (item->state == Item::State::Queued) {
            launch(*item);
            ++running;
        }
    }
}

void DownloadQueue::launch(Item &item)
{
    item.state = Item::State::Running;
    const QString name = item.name;
    if (!isWebAddress(item.url)) {
        // Only web addresses are fetched: an address taken from a document never reads a local
        // file. The failure is reported from the event loop like any other.
        QTimer::singleShot(0, this, [this, name] {
            if (Item *i = find(name); i && i->state == Item::State::Running && !i->reply)
                fail(*i, QStringLiteral("not a web address: ") + i->url.toString());
        });
        return;
    }
    QNetworkRequest request(item.url);
    request.setTransferTimeout(m_timeoutMs);
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::AuthenticationReuseAttribute, QNetworkRequest::Manual);
    QNetworkReply *reply = networkManager()->get(request);
    reply->setReadBufferSize(kReadChunkBytes);
    item.reply = reply;
    ++g_activeDownloads;
    connect(reply, &QNetworkReply::readyRead, this, [this, reply] {
        Item *i = itemOf(reply);
        if (!i)
            return;
        i->body += reply->readAll(); // at most a chunk: the read buffer holds no more
        if (i->body.size() > i->maxBytes)
            stopEarly(reply, QStringLiteral("larger than %1 bytes").arg(i->maxBytes));
    });
    connect(reply, &QNetworkReply::downloadProgress, this, [this, reply](qint64 received, qint64 total) {
        Item *i = itemOf(reply);
        if (!i)
            return;
        // Announced or received beyond the cap: stopped before the body is held in memory.
        if (std::max(received, total) > i->maxBytes) {
            stopEarly(reply, QStringLiteral("larger than %1 bytes").arg(i->maxBytes));
            return;
        }
        i->receivedBytes = received;
        i->totalBytes = total > 0 ? total : i->totalBytes;
        updateProgress();
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply] {
        if (Item *i = itemOf(reply))
            finishItem(*i, reply);
    });
    // The transfer timeout only watches for silence; a server that trickles is stopped here.
    QTimer::singleShot(m_deadlineMs, reply, [this, reply, deadline = m_deadlineMs] {
        stopEarly(reply, QStringLiteral("not complete after %1 ms").arg(deadline));
    });
}

void DownloadQueue::stopEarly(QNetworkReply *reply, const QString &reason)
{
    if (Item *i = itemOf(reply)) {
        release(*i);
        fail(*i, reason);
    }
}

DownloadQueue::Item *DownloadQueue::itemOf(QNetworkReply *reply)
{
    const auto it = std::find_if(m_items.begin(), m_items.end(), [reply](const Item *i) { return i->reply == reply; });
    return it == m_items.end() ? nullptr : *it;
}

void DownloadQueue::abort(Item &item)
{
    if (item.state == Item::State::Running) {
        item.state = Item::State::Queued;
        if (item.reply)
            release(item);
    }
}

void DownloadQueue::release(Item &item)
{
    item.body.clear();
    QNetworkReply *reply = std::exchange(item.reply, nullptr);
    --g_activeDownloads;
    reply->disconnect(this);
    reply->abort();
    reply->deleteLater();
}

void DownloadQueue::finishItem(Item &item, QNetworkReply *reply)
{
    QString failure = replyFailure(reply);
    if (failure.isEmpty() && item.body.size() + reply->bytesAvailable() > item.maxBytes)
        failure = QStringLiteral("larger than %1 bytes").arg(item.maxBytes);
    const QByteArray body = failure.isEmpty() ? item.body + reply->readAll() : QByteArray();
    release(item);
    if (!failure.isEmpty()) {
        fail(item, failure);
        return;
    }
    if (item.kind == Kind::Xml) {
        // Its reader builds what it needs; here it is only checked.
        XmlReadError error;
        if (!isReadableXml(body, &error)) {
            fail(item, QStringLiteral("not XML (line %1: %2)").arg(error.line).arg(error.message));
            return;
        }
    } else if (item.kind == Kind::Image) {
        QString failure;
        item.image = decodeImage(body, QSize(), &failure);
        if (item.image.isNull()) {
            fail(item, failure);
            return;
        }
        if (heldImagePixels() > kMaxHeldImagePixels) {
            fail(item, QStringLiteral("images of more than %1 pixels in all").arg(kMaxHeldImagePixels));
            return;
        }
    }
    item.content = body;
    item.receivedBytes = body.size();
    item.totalBytes = body.size();
    item.state = Item::State::Arrived;
    report(item.name, {});
}

qint64 DownloadQueue::heldImagePixels() const
{
    qint64 pixels = 0;
    for (const Item *item : m_items)
        pixels += qint64(item->image.width()) * item->image.height();
    return pixels;
}

void DownloadQueue::fail(Item &item, const QString &reason)
{
    item.content.clear();
    item.image = QImage();
    item.state = Item::State::Failed;
    qWarning().noquote() << "download" << m_name << "/" << item.name << "failed:" << reason;
    report(item.name, reason);
}

void DownloadQueue::report(const QString &itemName, const QString &failure)
{
    QPointer<DownloadQueue> self(this);
    updateProgress();
    if (failure.isEmpty())
        emit itemCompleted(itemName);
    else
        emit itemFailed(itemName, failure);
    // A handler may have cancelled, emptied or deleted the queue.
    if (!self || !m_running)
        return;
    launchMore();
    checkDone();
}

void DownloadQueue::updateProgress()
{
    qint64 expected = 0;
    qint64 done = 0;
    bool allFinished = true;
    for (const Item *item : std::as_const(m_items)) {
        const qint64 bytes = item->expectedBytes();
        expected += bytes;
        done += item->finished() ? bytes : item->receivedBytes;
        allFinished = allFinished && item->finished();
    }
    const double fraction = allFinished ? 1.0 : expected > 0 ? std::min(1.0, double(done) / expected) : 0.0;
    // Real sizes replacing estimates may shrink the fraction; the bar never runs backwards.
    if (fraction > m_progress) {
        m_progress = fraction;
        emit progressChanged(m_progress);
    }
}

void DownloadQueue::checkDone()
{
    if (!m_running || !std::all_of(m_items.cbegin(), m_items.cend(), [](const Item *i) { return i->finished(); }))
        return;
    m_running = false;
    emit completed();
}

DownloadQueue::Item *DownloadQueue::find(const QString &itemName)
{
    const auto it = std::find_if(m_items.begin(), m_items.end(),
                                 [&itemName](const Item *i) { return i->name == itemName; });
    return it == m_items.end() ? nullptr : *it;
}

const DownloadQueue::Item *DownloadQueue::find(const QString &itemName) const
{
    return const_cast<DownloadQueue *>(this)->find(itemName);
}

} // namespace brisquel
