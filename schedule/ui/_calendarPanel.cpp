#include "schedule/ui/_calendarPanel.h"

#include "app/base/AppRoot.h"
#include "app/base/Fonts.h"
#include "app/base/TextStyles.h"
#include "platform/DownloadQueue.h"
#include "schedule/EventTimes.h"
#include "schedule/ui/PanelRules.h"
#include "schedule/ui/PanelText.h"

#include <QElapsedTimer>
#include <QGraphicsPixmapItem>
#include <QGraphicsTextItem>
#include <QLinearGradient>
#include <QPainter>

namespace brisquel {

namespace {

constexpr qreal kTileX = 2;
constexpr qreal kTileWidthPx = 474;
constexpr qreal kUpperBandHeightPx = 46;
constexpr qreal kLowerBandY = 45;
constexpr qreal kLowerBandHeightPx = 45;
constexpr qreal kGradientWidthPx = 480;
constexpr int kNameStartPx = 24;
constexpr qreal kNameMaxWidthPx = 408;
constexpr qreal kTextX = 64;
const QPointF kFlagPos(1, -10);

QString flagItemName(int index)
{
    return QStringLiteral("flag_%1").arg(index);
}

/// "Friday 10 April" of a weekend's session after the track-time conversion.
QString weekendDayText(const AppRoot &root, const QString &day, const QString &time,
                       int offsetMinutes)
{
    const QDateTime wallClock = parseSeasonMoment(day + QLatin1Char(' ') + time);
    const QDateTime shown =
        root.unit(QStringLiteral("timeZoneT"), wallClock, offsetMinutes).toDateTime();
    return dayLabel(shown, root.dayNamesFull(), root.monthNamesFull());
}

QGraphicsTextItem *namedText(QGraphicsTextItem *field, const char *name, qreal x, qreal y)
{
    field->setObjectName(QString::fromLatin1(name));
    field->setPos(x, y);
    return field;
}

} // namespace

/// One weekend's tile "tile_<index>": the gradient bands and the texts. A tap reports its index.
class _calendarPanel::Tile : public TapSurface {
public:
    Tile(int index, bool nextRace, _calendarPanel *panel)
        : TapSurface(kCalendarTileTap, panel), m_index(index), m_colours(calendarTileColours(nextRace)),
          m_panel(panel)
    {
        setObjectName(QStringLiteral("tile_%1").arg(index));
        setPos(kTileX, kTilePitchPx * index);
    }
    QRectF boundingRect() const override
    {
        return {0, 0, kTileWidthPx, kLowerBandY + kLowerBandHeightPx};
    }
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *) override
    {
        QColor dark = m_colours.dark, light = m_colours.light;
        dark.setAlphaF(0.3);
        light.setAlphaF(0.4);
        QLinearGradient upper(0, 0, kGradientWidthPx, 0);
        upper.setColorAt(0, dark);
        upper.setColorAt(1, light);
        painter->fillRect(QRectF(0, 0, kTileWidthPx, kUpperBandHeightPx), upper);
        QLinearGradient lower(0, 0, kGradientWidthPx, 0);
        lower.setColorAt(0, light);
        lower.setColorAt(1, dark);
        painter->fillRect(QRectF(0, kLowerBandY, kTileWidthPx, kLowerBandHeightPx), lower);
    }

protected:
    void tapped() override { emit m_panel->tileTapped(m_index); }

private:
    int m_index;
    TileColours m_colours;
    _calendarPanel *m_panel;
};

_calendarPanel::_calendarPanel(AppRoot &root, const RaceData &appData, const QDateTime &todaysDate,
                               QGraphicsItem *parent)
    : QGraphicsObject(parent), m_root(root), m_data(appData), m_today(todaysDate),
      m_upComing(calendarHighlightIndex(appData, todaysDate))
{
    setObjectName(QStringLiteral("_calendarPanel"));
}

_calendarPanel::~_calendarPanel() = default;

void _calendarPanel::setShown(bool shown)
{
    m_shown = shown;
}

void _calendarPanel::build()
{
    if (!m_tiles.isEmpty())
        return;
    prepareGeometryChange();
    const QFont nameFont = italicText(kNameStartPx).font;
    const QString moreInfo = m_root._(QStringLiteral("press for more details"));
    for (int i = 0; i < m_data.weekendCount(); ++i) {
        const RaceWeekend w = m_data.weekend(i);
        auto *tile = new Tile(i, i == m_upComing, this);
        const int offset = w.offsetMinutes();
        const QString range = weekendDayText(m_root, w.session1Start, w.fp1, offset)
            + QStringLiteral(" - ") + weekendDayText(m_root, w.session3Start, w.rac, offset);
        namedText(createTextItem(range, Fonts::light(13), QColor(0xdddddd), tile),
                  "raceweekend_txt", kTextX + 2, 3);
        namedText(fittedText(w.gpname.toUpper(), nameFont, kNameStartPx, kNameMaxWidthPx,
                             Qt::white, tile),
                  "countryName_txt", kTextX, 17);
        namedText(fittedText(w.circuit.toUpper(), nameFont, kNameStartPx, kNameMaxWidthPx,
                             QColor(0xeeeeee), tile),
                  "trackName_txt", kTextX, kLowerBandY + 1);
        namedText(createTextItem(moreInfo, Fonts::light(11), QColor(0xbbbbbb), tile), "moreInfo",
                  kTextX + 2, kLowerBandY + 29);
        // The shared narrow style in the thin face of large numbers, its letter spacing kept.
        TextStyle round = narrowFormat(32);
        const QFont narrow = round.font;
        round.font = Fonts::thin(32);
        round.font.setLetterSpacing(narrow.letterSpacingType(), narrow.letterSpacing());
        auto *gpNo = namedText(round.create(w.gpno, tile), "GPNo_txt", 0, 38);
        setTextBlock(gpNo, 60, Qt::AlignHCenter);
        m_tiles.append(tile);
    }
    requestFlags();
}

void _calendarPanel::requestFlags()
{
    m_flags = new DownloadQueue(QStringLiteral("calendarFlags"), this);
    connect(m_flags, &DownloadQueue::itemCompleted, this, &_calendarPanel::placeFlag);
    bool any = false;
    for (int i = 0; i < m_data.weekendCount(); ++i) {
        const RaceWeekend w = m_data.weekend(i);
        if (w.ccode.isEmpty())
            continue;
        m_flags->append(flagItemName(i), m_root.dataServerBase().resolved(QUrl(w.flagPath())),
                        DownloadQueue::Kind::Image);
        any = true;
    }
    if (any)
        m_flags->start();
}

void _calendarPanel::placeFlag(const QString &itemName)
{
    if (!m_shown)
        return;
    const int index = itemName.mid(int(qstrlen("flag_"))).toInt();
    QGraphicsObject *tile = m_tiles.value(index);
    const QImage image = m_flags->image(itemName);
    if (!tile || image.isNull())
        return;
    auto *flag = new QGraphicsPixmapItem(QPixmap::fromImage(image), tile);
    flag->setTransformationMode(Qt::SmoothTransformation);
    flag->setPos(kFlagPos);
}

QRectF _calendarPanel::boundingRect() const
{
    // Room below the last tile, a screen high, lets any tile (the last one too) be scrolled to
    // the top of the list.
    const qreal room = m_tiles.isEmpty() ? 0 : m_root.stageHeight() - kTilePitchPx;
    return {0, 0, kTileX + kTileWidthPx, kTilePitchPx * m_tiles.size() + room};
}

QVariant _calendarPanel::itemChange(GraphicsItemChange change, const QVariant &value)
{
    if (change == ItemSceneHasChanged && scene())
        build();
    return QGraphicsObject::itemChange(change, value);
}

} // namespace brisquel
