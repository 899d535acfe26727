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
#include <QGraphicsItemGroup>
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

/// A container of the parts of one shown class; the rows are drawn into it as tiles.
class Content : public QGraphicsObject {
public:
    explicit Content(QGraphicsItem *parent) : QGraphicsObject(parent) { setObjectName(QStringLiteral("standings")); }
    QRectF boundingRect() const override { return {}; }
    void paint(QPainter *, const QStyleOptionGraphicsItem *, QWidget *) override {}
};

} // namespace

Standings_m::Standings_m(AppRoot &root, NativeDialogs &dialogs, int stageWidth, const QString &motoGPURL,
                         const QString &moto2URL, const QString &moto3URL, QGraphicsItem *parent)
    : QGraphicsObject(parent), m_root(root), m_dialogs(dialogs), m_stageWidth(stageWidth),
      m_urls{motoGPURL, moto2URL, moto3URL}
{
    setObjectName(QStringLiteral("Standings_m"));
}

Standings_m::~Standings_m() = default;

QVariant Standings_m::itemChange(GraphicsItemChange change, const QVariant &value)
{
    if (change == ItemSceneHasChanged && scene() && !m_started)
        start();
    return QGraphicsObject::itemChange(change, value);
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

    // The rows are drawn once and shown as tiles, so that scrolling moves a few pictures. The
    // document is read as a results answer: an array of objects, bounded in rows.
    const QList<ResultRow> table = readRows(m_queue->content(raceClass));
    auto rows = std::make_unique<Content>(nullptr);
    m_rowCount = 0;
    for (const ResultRow &row : table) {
        auto *band = new RowBand(m_rowCount, rows.get());
        band->setPos(0, m_rowCount * RowBand::kHeightPx);
        namedText(row.value(QStringLiteral("pos")), Fonts::thin(20), Qt::white, band, QStringLiteral("pos_txt"), 10, 6);
        namedText(row.value(QStringLiteral("driver")), Fonts::regular(16), Qt::white, band, QStringLiteral("driver_txt"), kDriverX, 8);
        namedText(row.value(QStringLiteral("points")), Fonts::light(17), QColor(0xdddddd), band, QStringLiteral("points_txt"), kPointsX, 7);
        ++m_rowCount;
    }
    const qreal rowsTop = kHeaderY + kHeaderHeightPx;
    if (m_rowCount > 0) {
        QGraphicsItemGroup *tiles = splitBitmapToMC(rows.get());
        tiles->setParentItem(m_content);
        tiles->setPos(0, rowsTop);
        tiles->setData(0, QStringLiteral("standingsRows"));
        // The picture's rows for a screen reader, each in its place.
        for (int i = 0; i < table.size() && i < m_rowCount; ++i) {
            auto *row = new QGraphicsRectItem(0, i * RowBand::kHeightPx, kWidthPx, RowBand::kHeightPx, tiles);
            row->setPen(Qt::NoPen);
            row->setAcceptedMouseButtons(Qt::NoButton);
            setItemName(row, QStringLiteral("standingsRow"));
            describeItem(row, ControlRole::Row,
                         standingsRowSpeech([this](const QString &english) { return m_root._(english); },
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
    chooseOne(m_dialogs, this, m_root._(QStringLiteral("MotoGP / Moto2 / Moto3")), classNames(), [this](int index) {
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
