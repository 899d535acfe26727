#pragma once

#include "app/base/Panel.h"
#include "history/ui/WeatherHistoryRules.h"
#include "results/ResultsClient.h"

#include <QGraphicsObject>
#include <QStringList>

#include <functional>

namespace brisquel {

class AppRoot;
class DownloadQueue;
class NativeDialogs;
class ShiftLoadbar;

/// The weather of past editions at one circuit for one session kind: air and ground temperature
/// and humidity season by season as line charts, and how often each condition occurred as a
/// pie. Loads when first placed on a scene and again after every choice of circuit or session.
class weatherHistory_m : public Panel {
    Q_OBJECT
public:
    static constexpr qreal kWidthPx = 474;

    weatherHistory_m(AppRoot &root, NativeDialogs &dialogs, int stageWidth, const QString &track,
                     const QString &sessionList = QStringLiteral("('RAC')"), QGraphicsItem *parent = nullptr);
    ~weatherHistory_m() override;

    QString track() const { return m_track; }
    QString session() const { return m_session; }
    const QStringList &tracks() const { return m_tracks; }
    /// Seasons of the rows shown, in answer order; empty with the unavailable message.
    const QStringList &seasons() const { return m_seasons; }
    bool showsUnavailable() const { return m_unavailable; }
    DownloadQueue *queue() const { return m_queue; }

    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *) override;

signals:
    void HistoryReady();

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant &value) override;

private:
    void load();
    void show();
    qreal addLineSection(qreal y, const QString &title, const QList<SeasonValue> &values, const QString &unit);
    qreal addPieSection(qreal y, const QString &title, const QStringList &conditions);
    qreal addTitleBar(qreal y, const QString &title);
    void chooseTrack();
    void chooseSession();

    AppRoot &m_root;
    NativeDialogs &m_dialogs;
    int m_stageWidth;
    QString m_track;
    QString m_session;
    QStringList m_tracks;
    bool m_tracksTaken = false;
    QStringList m_seasons;
    bool m_unavailable = false;
    DownloadQueue *m_queue = nullptr;
    ShiftLoadbar *m_loadbar = nullptr;
    QGraphicsObject *m_content = nullptr;
    qreal m_height = 0;
    bool m_started = false;
};

} // namespace brisquel
