/*
 * Builds a column of tappable tiles, one for each weekend of the race data, and adds the flags as
 * their downloads arrive. Placing the panel on a scene triggers build(), which creates the tiles
 * and then calls requestFlags(); placeFlag() leads a finished download back to its tile through
 * the number in the item name. The weekend's index thus links m_data, m_tiles, the flag names and
 * the tileTapped() signal, so the tiles must stay in race order.
 */
#include "schedule/ui/_calendarPanel.h"

#include "app/base/AppRoot.h"
#include "app/base/Fonts.h"
#include "app/base/TextStyles.h"
#include "platform/DownloadQueue.h"
#include "schedule/EventTimes.h"
#include "schedule/ui/PanelRules.h"
#include "schedule/ui/PanelText.h"

#include <QGraphicsPixmapItem>
#include <QGraphicsSimpleTextItem>
#include <QLinearGradient>
#include <QPainter>

namespace brisquel {

namespace {

constexpr qreal kTileX = 2;
constexpr qreal kTileWidthPx = 474;
constexpr qreal kUpperBandHeightPx = 46;
// The bands overlap by one pixel: the upper one covers 0 to 46, the lower one 45 to 90. With a
// pitch of 93 px that leaves 3 px between tiles.
constexpr qreal kLowerBandY = 45;
constexpr qreal kLowerBandHeightPx = 45;
constexpr qreal kGradientWidthPx = 480;
constexpr int kNameStartPx = 24;
constexpr qreal kNameMaxWidthPx = 408;
constexpr qreal kTextX = 64;
constexpr qreal kRoundWidthPx = 60;
const QPointF kFlagPos(1, -10);

QString flagItemName(int index)
{
    return QStringLiteral("flag_%1").arg(index);
}

/// "Friday 10 April" of a weekend's session after the track-time conversion.
QString weekendDayText(const AppRoot &root, const QString &day, const QString &time,
                       int offsetMinutes)
{
    // The conversion can carry a session over midnight, so the weekday and date are taken from the
    // converted moment and not from `day`.
    const QDateTime wallClock = parseSeasonMoment(day + QLatin1Char(' ') + time);
    const QDateTime shown =
        root.unit(QStringLiteral("timeZoneT"), wallClock, offsetMinutes).toDateTime();
    return dayLabel(shown, root.dayNamesFull(), root.monthNamesFull());
}

/// A tile's label at (x, y).
void label(const char *name, const QString &text, const QFont &font, const QColor &colour, qreal x, qreal y,
           QGraphicsItem *tile)
{
    createSimpleText(QString::fromLatin1(name), text, font, colour, tile)->setPos(x, y);
}

/// The round number, centred in a field of its own width: the field is what it occupies.
class RoundLabel : public QGraphicsSimpleTextItem {
public:
    using QGraphicsSimpleTextItem::QGraphicsSimpleTextItem;

    QRectF boundingRect() const override
    {
        return {0, 0, kRoundWidthPx, QGraphicsSimpleTextItem::boundingRect().height()};
    }
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override
    {
        // Shifts the text by half the free width: a number 30 px wide moves (60 - 30) / 2 = 15 px
        // to the right. The base class has to be asked for the width, since the override above
        // answers 60 and the shift would be 0.
        painter->translate((kRoundWidthPx - QGraphicsSimpleTextItem::boundingRect().width()) / 2, 0);
        QGraphicsSimpleTextItem::paint(painter, option, widget);
    }
};

/// The shared narrow style in the thin face of large numbers, its letter spacing kept.
QFont roundFont()
{
    const QFont narrow = narrowFormat(32).font;
    QFont font = Fonts::thin(32);
    font.setLetterSpacing(narrow.letterSpacingType(), narrow.letterSpacing());
    return font;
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
        // Tile 3, for example, stands at y = 3 * 93 = 279.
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
        // The gradients span 480 px and the tile is 474 px wide, so the right edge shows the end
        // colour at just under 99 %. The upper band runs from dark to light, the lower one back
        // from light to dark.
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
    // The tile emits the panel's signal, so a listener connects once to the panel instead of to
    // every tile.
    void tapped() override { emit m_panel->tileTapped(m_index); }

private:
    int m_index;
    TileColours m_colours;
    _calendarPanel *m_panel;
};

// The highlighted index is worked out once from the given date; a panel kept past that race keeps
// its highlight.
_calendarPanel::_calendarPanel(AppRoot &root, const RaceData &appData, const QDateTime &todaysDate,
                               QGraphicsItem *parent)
    : Panel(parent), m_root(root), m_data(appData), m_today(todaysDate),
      m_upComing(calendarHighlightIndex(appData, todaysDate))
{
    setObjectName(QStringLiteral("_calendarPanel"));
}

_calendarPanel::~_calendarPanel() = default;

void _calendarPanel::build()
{
    if (!m_tiles.isEmpty())
        return;
    // boundingRect() grows with the number of tiles, so the scene is told before the list changes.
    prepareGeometryChange();
    const QFont nameFont = italicText(kNameStartPx).font;
    const QFont rangeFont = Fonts::light(13), moreInfoFont = Fonts::light(11), round = roundFont();
    const QString moreInfo = m_root._(QStringLiteral("press for more details"));
    for (int i = 0; i < m_data.weekendCount(); ++i) {
        const RaceWeekend w = m_data.weekend(i);
        auto *tile = new Tile(i, i == m_upComing, this);
        const int offset = w.offsetMinutes();
        // The range runs from the first practice to the race. Each end is converted with its own
        // start time, as the conversion may shift one day and not the other.
        const QString range = weekendDayText(m_root, w.session1Start, w.fp1, offset)
            + QStringLiteral(" - ") + weekendDayText(m_root, w.session3Start, w.rac, offset);
        label("raceweekend_txt", range, rangeFont, QColor(0xdddddd), kTextX + 2, 3, tile);
        // Put in capitals before fitting: capitals are mostly wider, so a size fitted to the
        // mixed-case name could overrun the 408 px.
        const QString country = w.gpname.toUpper(), track = w.circuit.toUpper();
        label("countryName_txt", country, fittedFont(country, nameFont, kNameStartPx, kNameMaxWidthPx),
              Qt::white, kTextX, 17, tile);
        label("trackName_txt", track, fittedFont(track, nameFont, kNameStartPx, kNameMaxWidthPx),
              QColor(0xeeeeee), kTextX, kLowerBandY + 1, tile);
        label("moreInfo", moreInfo, moreInfoFont, QColor(0xbbbbbb), kTextX + 2, kLowerBandY + 29, tile);
        auto *gpNo = new RoundLabel(tile);
        setSimpleText(gpNo, QStringLiteral("GPNo_txt"), w.gpno, round, Qt::white);
        // The number's field is 60 px wide and so ends before the texts, which start at x = 64.
        gpNo->setPos(0, 38);
        // No weekend is skipped, so position i in m_tiles is weekend i, on which placeFlag() and
        // tile() rely.
        m_tiles.append(tile);
    }
    requestFlags();
}

void _calendarPanel::requestFlags()
{
    m_flags = new DownloadQueue(QStringLiteral("calendarFlags"), this);
    connect(m_flags, &DownloadQueue::itemCompleted, this, &_calendarPanel::placeFlag);
    // A placed flag holds a pixmap of its own: the downloaded files and images are let go of.
    connect(m_flags, &DownloadQueue::completed, m_flags, &DownloadQueue::empty);
    bool any = false;
    for (int i = 0; i < m_data.weekendCount(); ++i) {
        const RaceWeekend w = m_data.weekend(i);
        // A weekend without a country code gets a tile but no flag. The others are unaffected,
        // because an item is named after its race index and not its place in the queue.
        if (w.ccode.isEmpty())
            continue;
        m_flags->append(flagItemName(i), m_root.dataServerBase().resolved(QUrl(w.flagPath())),
                        DownloadQueue::Kind::Image);
        any = true;
    }
    // If no weekend has a country code, the queue exists but is not started.
    if (any)
        m_flags->start();
}

void _calendarPanel::placeFlag(const QString &itemName)
{
    // Cuts off the five characters of the prefix: "flag_12" gives 12.
    const int index = itemName.mid(int(qstrlen("flag_"))).toInt();
    // value() yields null for an index outside the list, which the test below catches together
    // with an unusable image.
    QGraphicsObject *tile = m_tiles.value(index);
    const QImage image = m_flags->image(itemName);
    if (!tile || image.isNull())
        return;
    // The tile owns the flag and is drawn beneath it. With y = -10 the flag begins 10 px above the
    // tile's top edge.
    auto *flag = new QGraphicsPixmapItem(QPixmap::fromImage(image), tile);
    flag->setTransformationMode(Qt::SmoothTransformation);
    flag->setPos(kFlagPos);
}

QRectF _calendarPanel::boundingRect() const
{
    // Room below the last tile, a screen high, lets any tile (the last one too) be scrolled to
    // the top of the list.
    const qreal room = m_tiles.isEmpty() ? 0 : m_root.stageHeight() - kTilePitchPx;
    // With 20 tiles and a stage 800 px high this is 1860 + 707 = 2567 px. The last tile starts at
    // 19 * 93 = 1767, and 1767 + 800 = 2567, so it can just reach the top. Without tiles the
    // height is 0.
    return {0, 0, kTileX + kTileWidthPx, kTilePitchPx * m_tiles.size() + room};
}

QVariant _calendarPanel::itemChange(GraphicsItemChange change, const QVariant &value)
{
    // A removal from the scene arrives as the same change with scene() null, and is passed on
    // without building.
    if (change == ItemSceneHasChanged && scene())
        build();
    return Panel::itemChange(change, value);
}

} // namespace brisquel
