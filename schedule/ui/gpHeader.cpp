/*
 * Draws the app's logo in code and lays out the home screen's header bar. The constructor only
 * stores its arguments; the bar, logo and title come into being in layout(), which itemChange()
 * calls once the item is on a scene. That call sets the background rectangle which height(),
 * boundingRect() and paint() all read, so until then the bar has no size and paints nothing.
 */
#include "schedule/ui/gpHeader.h"

#include "app/base/AppRoot.h"
#include "app/base/Fonts.h"
#include "app/base/ScreenHelpers.h"
#include "app/base/TextStyles.h"
#include "schedule/ui/PanelText.h"

#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QPainter>
#include <QPainterPath>
#include <QTextDocument>

namespace brisquel {

// The shapes are given on a 48-unit grid and the painter scales them: at 96 pixels the factor is
// 2, so the tyre's radius of 20 units becomes 40 pixels.
QImage drawBrisquelLogo(int sizePx)
{
    QImage image(sizePx, sizePx, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(sizePx / 48.0, sizePx / 48.0);
    // Tyre and rim.
    p.setPen(QPen(kHoloBlue, 5));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(24, 24), 20, 20);
    p.setPen(QPen(QColor(0x0099CC), 2));
    for (int i = 0; i < 6; ++i) {
        // Saving and restoring around each spoke makes every angle count from upright; without it
        // the turns and shifts would add up from one spoke to the next.
        p.save();
        p.translate(24, 24);
        p.rotate(i * 60);
        p.drawLine(QPointF(0, 6), QPointF(0, 15));
        p.restore();
    }
    // The drop at the hub.
    QPainterPath drop;
    drop.moveTo(24, 10);
    drop.cubicTo(30, 19, 33, 24, 33, 28);
    // The arc goes on from (33, 28), where the first curve ended, and the negative sweep takes it
    // round the bottom to (15, 28), where the last curve starts.
    drop.arcTo(QRectF(15, 19, 18, 18), 0, -180);
    drop.cubicTo(15, 24, 18, 19, 24, 10);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawPath(drop);
    return image;
}

gpHeader::gpHeader(AppRoot &root, const DeviceFacts &device, const QImage &logo,
                   const QString &title, QGraphicsItem *parent)
    : QGraphicsObject(parent), m_root(root), m_device(device), m_logoImage(logo),
      m_titleText(title)
{
    setObjectName(QStringLiteral("gpHeader"));
}

int gpHeader::stagePercentageX(double percentage) const
{
    return stagePercentage(QStringLiteral("x"), percentage, m_device.fullScreen.width(),
                           m_root.stageHeight());
}

double gpHeader::dp(double sizeDp) const
{
    return dpToPixels(sizeDp, m_device.dpi);
}

void gpHeader::layout()
{
    // The title doubles as the mark that layout has run, so a move to another scene does not add a
    // second logo and title.
    if (m_title)
        return;
    const qreal barHeight = getOS(m_device.platformVersion) == QLatin1String("IOS") ? dp(45)
                                                                                  : kHeightPx;
    // Qt must hear of the change before m_background is altered, because boundingRect() returns
    // that rectangle and the scene would otherwise keep stale bounds.
    prepareGeometryChange();
    m_background = QRectF(-stagePercentageX(20), 0, stagePercentageX(140), barHeight);

    const qreal logoSize = dp(15);
    auto *logo = new QGraphicsPixmapItem(QPixmap::fromImage(m_logoImage), this);
    logo->setTransformationMode(Qt::SmoothTransformation);
    // A null image has width 0, so the division is skipped for it.
    if (!m_logoImage.isNull())
        logo->setScale(logoSize / m_logoImage.width());
    // Centred in the bar: a height of 64 and a logo of 24 would give y = 20.
    logo->setPos(100, (barHeight - logoSize) / 2);
    m_logo = logo;

    QFont font = Fonts::mediumItalic(qRound(dp(8)));
    font.setLetterSpacing(QFont::AbsoluteSpacing, -1);
    const qreal top = stagePercentageX(1.8);
    m_title = fittedText(m_titleText, font, font.pixelSize(), stagePercentageX(45), Qt::white,
                         this);
    m_title->setPos(100 + logoSize + 6, top);
    m_title->setTextWidth(stagePercentageX(50));
    // Centred on its text inside the bar below the title's top margin.
    verticalAlignTextField(m_title, barHeight - 2 * top);
}

qreal gpHeader::height() const
{
    return m_background.height();
}

QRectF gpHeader::boundingRect() const
{
    return m_background;
}

void gpHeader::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    painter->fillRect(m_background, QColor(51, 51, 51));
    // A hairline under the bar separates it from the dark content.
    painter->fillRect(QRectF(m_background.left(), m_background.bottom() - 1,
                             m_background.width(), 1),
                      QColor(255, 255, 255, 26));
}

QVariant gpHeader::itemChange(GraphicsItemChange change, const QVariant &value)
{
    // The same change arrives when the item leaves a scene; scene() is null then and there is
    // nothing to lay out.
    if (change == ItemSceneHasChanged && scene())
        layout();
    return QGraphicsObject::itemChange(change, value);
}

} // namespace brisquel
