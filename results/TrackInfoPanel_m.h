#pragma once

#include "app/base/ButtonHelperEvent.h"
#include "app/base/Panel.h"
#include "schedule/RaceData.h"

#include <QGraphicsObject>
#include <QStringList>

class QGraphicsPixmapItem;

namespace brisquel {

class AppRoot;
class DownloadQueue;
class ShiftLoadbar;

/// One grand prix of the season: circuit facts and session times, then for its season and the
/// season before the race-day weather, the top three of race and qualifying and the lap
/// records, and at the bottom a large drawing of the circuit. It downloads its fourteen items
/// when first placed on a scene and builds itself in one pass when all have ended.
class TrackInfoPanel_m : public Panel {
    Q_OBJECT
public:
    static constexpr qreal kWidthPx = 474;
    /// Top of the facts block.
    static constexpr qreal kFactsY = 53;

    TrackInfoPanel_m(AppRoot &root, int stageWidth, const RaceWeekend &grandPrix,
                     QGraphicsItem *parent = nullptr);
    ~TrackInfoPanel_m() override;

    /// The downloads (null before the panel was placed).
    DownloadQueue *queue() const { return m_queue; }
    bool isBuilt() const { return m_built; }
    /// The names of the touch surfaces built, top to bottom.
    const QStringList &touchSurfaces() const { return m_surfaces; }
    /// The circuit key and the two seasons this panel asks for.
    QString circuitKey() const { return m_track; }
    int season() const { return m_season; }

    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *) override;

signals:
    void trackInfoReady();
    /// HISTORY_REQUEST or WEATHERHISTORY_REQUEST.
    void historyRequest(const brisquel::ButtonHelperEvent &event);
    /// The facts block's calendar button was tapped: export this grand prix's sessions.
    void calendarExportRequested();

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant &value) override;

private:
    class Box;
    void start();
    void build();
    qreal buildFacts();
    qreal buildSeason(qreal y, bool thisYear);
    qreal addTopThree(qreal y, bool thisYear, bool race);
    qreal addConditions(qreal y, bool thisYear);
    qreal addRecords(qreal y, bool thisYear);
    QGraphicsItem *addTapArea(QGraphicsItem *under, const QString &name);
    void addSurface(Box *box, const QString &name);
    void surfaceTapped(const QString &name);

    AppRoot &m_root;
    int m_stageWidth;
    RaceWeekend m_gp;
    QString m_track;
    int m_season = 0;
    DownloadQueue *m_queue = nullptr;
    ShiftLoadbar *m_loadbar = nullptr;
    QStringList m_surfaces;
    qreal m_height = 0;
    bool m_started = false;
    bool m_built = false;
};

} // namespace brisquel
