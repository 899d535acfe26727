#pragma once

#include "app/base/Panel.h"
#include "schedule/RaceData.h"

#include <QDateTime>
#include <QGraphicsObject>
#include <QList>

namespace brisquel {

class AppRoot;
class DownloadQueue;

/// The season calendar: one tile per race weekend in the order of the race data, the next
/// race's tile in orange. Tiles stand 93 px apart, with room below the last one so that any tile
/// can be scrolled to the top; the panel builds them once, when it is first
/// placed on a scene, and is kept for later openings.
class _calendarPanel : public Panel {
    Q_OBJECT
public:
    /// Tile pitch in pixels, also the scroll step that brings a tile to the top.
    static constexpr qreal kTilePitchPx = 93;

    _calendarPanel(AppRoot &root, const RaceData &appData, const QDateTime &todaysDate,
                   QGraphicsItem *parent = nullptr);
    ~_calendarPanel() override;

    /// Race index of the highlighted weekend: the next race, or 0 after the season.
    int upComing() const { return m_upComing; }
    /// Builds the tiles (once; later calls do nothing).
    void build();
    int tileCount() const { return m_tiles.size(); }
    /// Tile "tile_<index>"; null when out of range or before building.
    QGraphicsObject *tile(int index) const { return m_tiles.value(index); }
    /// Flag downloads of this build (null before building).
    DownloadQueue *flagQueue() const { return m_flags; }

    QRectF boundingRect() const override;
    void paint(QPainter *, const QStyleOptionGraphicsItem *, QWidget *) override {}

signals:
    /// A tap on the tile of this race index.
    void tileTapped(int raceIndex);

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant &value) override;

private:
    class Tile;
    void requestFlags();
    void placeFlag(const QString &itemName);

    AppRoot &m_root;
    RaceData m_data;
    QDateTime m_today;
    int m_upComing;
    QList<QGraphicsObject *> m_tiles;
    DownloadQueue *m_flags = nullptr;
};

} // namespace brisquel
