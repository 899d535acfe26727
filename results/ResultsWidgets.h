#pragma once

#include "app/base/Taps.h"

#include <QGraphicsObject>

class QGraphicsTextItem;

#include <functional>

namespace brisquel {

class DownloadQueue;
class NativeDialogs;
class Panel;
class ShiftLoadbar;

/// A named single-line text at (x, y) of its parent.
QGraphicsTextItem *namedText(const QString &value, const QFont &font, const QColor &colour, QGraphicsItem *parent,
                             const QString &name, qreal x, qreal y);

/// The faint vertical gradient behind a results panel.
void paintPanelBackground(QPainter *painter, const QRectF &rect);

/// The loading bar of a panel placed in the content area, centred on the stage 200 px down; it
/// follows the queue's progress.
ShiftLoadbar *showLoadbar(QGraphicsItem *panel, int stageWidth, DownloadQueue *queue);

/// A flat Holo band with a title, acting on a tap within its limits; shaded while pressed.
class TapBar : public QGraphicsObject {
public:
    TapBar(const QString &name, const QRectF &rect, const TapLimits &limits, std::function<void()> tapped,
           QGraphicsItem *parent);
    QRectF boundingRect() const override { return m_rect; }
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *) override;

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *event) override;
    bool sceneEvent(QEvent *event) override;

private:
    QRectF m_rect;
    TapTracker m_tap;
    std::function<void()> m_tapped;
    bool m_pressed = false;
};

/// One table row's band "row_<index>", 474 x 36: a horizontal two-colour gradient that runs one
/// way on even rows (from 0) and the other way on odd ones.
class RowBand : public QGraphicsObject {
public:
    static constexpr qreal kWidthPx = 474;
    static constexpr qreal kHeightPx = 36;
    RowBand(int index, QGraphicsItem *parent);
    QRectF boundingRect() const override { return {0, 0, kWidthPx, kHeightPx}; }
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *) override;

private:
    bool m_even;
};

/// A native single-choice list with the one button "OK", the entry `current` marked (-1: none)
/// and no other way to close it; OK waits for a marked entry. `chosen` gets the index marked. The
/// dialog is `owner`'s: it closes without an answer when the panel leaves.
void chooseOne(NativeDialogs &dialogs, Panel &owner, const QString &title, const QStringList &entries, int current,
               std::function<void(int)> chosen);

/// The class selector's title as a text item: the translated "MotoGP / Moto2 / Moto3" with the
/// current class in the heavy face, centred over `widthPx`.
QGraphicsTextItem *classTitle(const QString &translatedClasses, const QString &classCode, qreal widthPx,
                              QGraphicsItem *parent);

} // namespace brisquel
