#pragma once

#include "platform/Stage.h"

#include <QGraphicsObject>
#include <QImage>
#include <QString>

class QGraphicsTextItem;

namespace brisquel {

class AppRoot;

/// The app's logo, a stylised wheel with a rain drop in Holo blue, `sizePx` square.
QImage drawBrisquelLogo(int sizePx);

/// The fixed header bar of the home screen: a dark band overhanging the stage on both sides,
/// the logo and the title. It lays itself out once, when first placed on a scene.
class gpHeader : public QGraphicsObject {
    Q_OBJECT
public:
    /// Bar height in pixels on Android and desktop.
    static constexpr qreal kHeightPx = 64;

    gpHeader(AppRoot &root, const DeviceFacts &device, const QImage &logo, const QString &title,
             QGraphicsItem *parent = nullptr);

    /// Lays the bar out (once; later calls do nothing).
    void layout();
    /// The background's height: 64 px, or dpToPixels(45) on iOS.
    qreal height() const;

    QGraphicsTextItem *titleField() const { return m_title; }
    QGraphicsItem *logoItem() const { return m_logo; }

    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *) override;

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant &value) override;

private:
    int stagePercentageX(double percentage) const;
    double dp(double sizeDp) const;

    AppRoot &m_root;
    DeviceFacts m_device;
    QImage m_logoImage;
    QString m_titleText;
    QRectF m_background;
    QGraphicsItem *m_logo = nullptr;
    QGraphicsTextItem *m_title = nullptr;
};

} // namespace brisquel
