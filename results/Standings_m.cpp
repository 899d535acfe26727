#include "results/Standings_m.h"

#include "app/base/AppRoot.h"
#include "app/base/Describable.h"
#include "app/base/ItemNames.h"
#include "app/base/Fonts.h"
#include "app/base/ShiftLoadbar.h"
#include "app/base/TextStyles.h"
#include "app/base/Tiles.h"
#include "platform/Dialogs.h"
#include "platform/DownloadQueue.h"
#include "results/RaceHistoryRules.h"
#include "results/ResultsClient.h"
#include "results/ResultsWidgets.h"

#include <QGraphicsRectItem>

#include <QDebug>
#include <QGraphicsPixmapItem>
#include <QGraphicsTextItem>
#include <QLinearGradient>
#include <QPainter>

#include <limits>
#include <memory>

namespace brisquel {

namespace {

constexpr qreal kSelectorHeightPx = 48;
constexpr qreal kHeaderHeightPx = 30;
constexpr qreal kDriverX = 64;
constexpr qreal kPointsX = 380;
constexpr qint64 kEstimatedBytes = 25000;
/// Released no later than 300 ms after the press, at most 30 px up or down.
constexpr TapLimits kSelectorTap{300, std::numeric_limits<qreal>::infinity(), 30};

constexpr int kRowsPerStrip = 8;
/// Pictures of strips held at once: more than a screen of rows, whichever way it scrolls.
constexpr int kKeptStrips = 6;

/// A container of the parts of one shown class.
class Content : public QGraphicsObject {
public:
    explicit Content(QGraphicsItem *parent) : QGraphicsObject(parent) { setObjectName(QStringLiteral("standings")); }
    QRectF boundingRect() const override { return {}; }
    void paint(QPainter *, const QStyleOptionGraphicsItem *, QWidget *) override {}
};

/// The rows `first` to `first + count` laid out as items, ready to be drawn into a picture.
std::unique_ptr<Content> layOutRows(const QList<ResultRow> &table, int first, int count)
{
    auto rows = std::make_unique<Content>(nullptr);
    for (int i = 0; i < count; ++i) {
        const ResultRow &row = table.at(first + i);
        auto *band = new RowBand(first + i, rows.get());
        band->setPos(0, i * RowBand::kHeightPx);
        namedText(row.value(QStringLiteral("pos")), Fonts::thin(20), Qt::white, band, QStringLiteral("pos_txt"), 10, 6);
        namedText(row.value(QStringLiteral("driver")), Fonts::regular(16), Qt::white, band, QStringLiteral("driver_txt"), kDriverX, 8);
        namedText(row.value(QStringLiteral("points")), Fonts::light(17), QColor(0xdddddd), band, QStringLiteral("points_txt"), kPointsX, 7);
    }
    return rows;
}

class RowStrips;

/// A strip of rows shown as a picture, drawn the first time it shows (a pixmap item, for those
/// that look at the screen's items).
class RowStrip : public QGraphicsPixmapItem {
public:
    RowStrip(RowStrips *strips, int first, int count);
    QRectF boundingRect() const override { return {0, 0, RowBand::kWidthPx, m_count * RowBand::kHeightPx}; }
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *) override;
    void release() { m_picture = {}; }

private:
    RowStrips *m_strips;
    int m_first;
    int m_count;
    RenderedGraphic m_picture;
};

/// The table's rows as strips of kRowsPerStrip, of which only the last kKeptStrips shown hold a
/// picture: the table keeps its values, and only what comes on screen is drawn.
class RowStrips : public QGraphicsObject {
public:
    RowStrips(QList<ResultRow> table, QGraphicsItem *parent) : QGraphicsObject(parent), m_table(std::move(table))
    {
        setFlag(ItemHasNoContents);
        setData(0, QStringLiteral("standingsRows"));
        for (int first = 0; first < m_table.size(); first += kRowsPerStrip) {
            auto *strip = new RowStrip(this, first, std::min<int>(kRowsPerStrip, int(m_table.size()) - first));
            strip->setPos(0, first * RowBand::kHeightPx);
        }
    }
    QRectF boundingRect() const override { return {}; }
    void paint(QPainter *, const QStyleOptionGraphicsItem *, QWidget *) override {}

    const QList<ResultRow> &table() const { return m_table; }
    /// Notes that `strip` drew its picture; the strip shown longest ago lets its picture go.
    void drawn(RowStrip *strip)
    {
        m_recent.removeOne(strip);
        m_recent.prepend(strip);
        if (m_recent.size() > kKeptStrips)
            m_recent.takeLast()->release();
    }

private:
    QList<ResultRow> m_table;
    QList<RowStrip *> m_recent;
};

RowStrip::RowStrip(RowStrips *strips, int first, int count)
    : QGraphicsPixmapItem(strips), m_strips(strips), m_first(first), m_count(count)
{
}

void RowStrip::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    if (outsideClip(*painter, boundingRect()))
        return;
    if (m_picture.image.isNull())
        m_picture = renderGraphic(layOutRows(m_strips->table(), m_first, m_count).get());
    painter->drawImage(m_picture.origin, m_picture.image);
    m_strips->drawn(this);
}

} // namespace

Standings_m::Standings_m(AppRoot &root, NativeDialogs &dialogs, int stageWidth, const QString &motoGPURL,
                         const QString &moto2URL, const QString &moto3URL, QGraphicsItem *parent)
    : Panel(parent), m_root(root), m_dialogs(dialogs), m_stageWidth(stageWidth),
      m_urls{motoGPURL, moto2URL, moto3URL}
{
    setObjectName(QStringLiteral("Standings_m"));
}

Standings_m::~Standings_m() = default;

QVariant Standings_m::itemChange(GraphicsItemChange change, const QVariant &value)
{
    if (change == ItemSceneHasChanged && scene() && !m_started)
        start();
    return Panel::itemChange(change, value);
}

void Standings_m::start()
{
    m_started = true;
    m_queue = new DownloadQueue(QStringLiteral("standings"), this);
    m_loadbar = showLoadbar(this, m_stageWidth, m_queue);
    for (int i = 0; i < 3; ++i) {
        if (i == 0 || !m_urls[i].isEmpty())
            m_queue->append(classNames().at(i), QUrl(m_urls[i]), DownloadQueue::Kind::Text, kEstimatedBytes);
    }
    connect(m_queue, &DownloadQueue::itemFailed, this, [] {
        qWarning() << "an error occured, please check your internet connection and try again.";
    });
    connect(m_queue, &DownloadQueue::completed, this, [this] {
        delete m_loadbar;
        m_loadbar = nullptr;
        display_drivers(classNames().first());
    });
    m_queue->start();
}

void Standings_m::display_drivers(const QString &raceClass)
{
    const qsizetype index = classNames().indexOf(raceClass);
    if (raceClass.isEmpty() || index < 0 || !m_queue)
        return;
    prepareGeometryChange();
    delete m_content;
    m_content = new Content(this);
    m_class = raceClass;

    auto *selector = new TapBar(QStringLiteral("classSelector"), QRectF(0, 0, kWidthPx, kSelectorHeightPx), kSelectorTap,
                                [this] { openClassChoiceDialog(); }, m_content);
    classTitle(m_root._(QStringLiteral("MotoGP / Moto2 / Moto3")), classCodes().at(index), kWidthPx, selector)->setPos(0, 12);

    auto *header = new QGraphicsRectItem(0, 0, kWidthPx, kHeaderHeightPx, m_content);
    header->setPen(Qt::NoPen);
    header->setBrush(QColor(255, 255, 255, 20));
    header->setPos(0, kHeaderY);
    const QFont headerFont = Fonts::regular(14);
    namedText(m_root._(QStringLiteral("Pos")), headerFont, kHoloBlue, header, QStringLiteral("posHeader"), 10, 6);
    namedText(m_root._(QStringLiteral("Rider")), headerFont, kHoloBlue, header, QStringLiteral("riderHeader"), kDriverX, 6);
    namedText(m_root._(QStringLiteral("Points")), headerFont, kHoloBlue, header, QStringLiteral("pointsHeader"), kPointsX, 6);

    // The rows are shown as pictures of strips, drawn as they come on screen, so that scrolling
    // moves a few pictures and a long table holds pictures of a screenful only. The document is
    // read as a results answer: an array of objects, bounded in rows.
    QList<ResultRow> table = readRows(m_queue->content(raceClass));
    m_rowCount = int(table.size());
    const qreal rowsTop = kHeaderY + kHeaderHeightPx;
    if (m_rowCount > 0) {
        auto *strips = new RowStrips(table, m_content);
        strips->setPos(0, rowsTop);
        // The picture's rows for a screen reader, each in its place.
        for (int i = 0; i < m_rowCount; ++i) {
            auto *row = new QGraphicsRectItem(0, i * RowBand::kHeightPx, kWidthPx, RowBand::kHeightPx, strips);
            row->setPen(Qt::NoPen);
            row->setAcceptedMouseButtons(Qt::NoButton);
            setItemName(row, QStringLiteral("standingsRow"));
            describeItem(row, ControlRole::Row,
                         standingsRowSpeech(m_root.translator(),
                                            table[i].value(QStringLiteral("pos")), table[i].value(QStringLiteral("driver")),
                                            table[i].value(QStringLiteral("points"))));
        }
    }
    m_height = rowsTop + m_rowCount * RowBand::kHeightPx + 10;
    update();
    emit tableShown();
}

void Standings_m::openClassChoiceDialog()
{
    chooseOne(m_dialogs, *this, m_root._(QStringLiteral("MotoGP / Moto2 / Moto3")), classNames(),
              int(classNames().indexOf(m_class)), [this](int index) {
        if (index >= 0)
            display_drivers(classNames().at(index));
    });
}

QRectF Standings_m::boundingRect() const
{
    return {0, 0, kWidthPx, std::max<qreal>(m_height, 300)};
}

void Standings_m::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    paintPanelBackground(painter, boundingRect());
}

} // namespace brisquel
