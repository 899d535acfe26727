#pragma once

#include "app/base/Taps.h"

#include <QGraphicsObject>

namespace brisquel {

/// The rating prompt `rateMe`: a panel with its fixed English texts and three buttons,
/// `rateYes_btn`, `rateLater_btn` and `rateNot_btn`.
class RatePrompt : public QGraphicsObject {
    Q_OBJECT
public:
    static constexpr qreal kWidthPx = 400;
    static constexpr qreal kHeightPx = 230;

    explicit RatePrompt(QGraphicsItem *parent = nullptr);

    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *) override;

signals:
    void rateNow();
    void rateLater();
    void rateNot();
};

/// A modal layer over the whole stage: it dims what lies beneath and takes every touch that
/// misses its children; of the device keys, the back key is `backPressed` and the menu key does
/// nothing.
class ModalCover : public QGraphicsObject {
    Q_OBJECT
public:
    explicit ModalCover(const QSizeF &stage);

    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *) override;

signals:
    void backPressed();

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QSizeF m_size;
};

/// The share overlay `screenshot_overlay`: the app's name and logo on a band near the bottom of
/// the screen, drawn into the shared screenshot.
class ShareOverlay : public QGraphicsObject {
    Q_OBJECT
public:
    static constexpr qreal kHeightPx = 72;
    /// Its place on a stage of this height.
    static qreal yOn(int stageHeight) { return stageHeight - kHeightPx - 24; }

    explicit ShareOverlay(QGraphicsItem *parent = nullptr);

    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *) override;
};

} // namespace brisquel
