/*
 * Draws and wires the items that sharing and rating lay over the stage: a dimming cover, the
 * rating panel and the band for the screenshot. A tap on a prompt button, or the back key on the
 * cover, only emits a signal; storing, tracking and removal are left to the receiver. Contents sit
 * at fixed pixels from each item's top-left corner, and the lines painted on the panel must match
 * the button areas set in its constructor.
 */
#include "app/SharingOverlays.h"

#include "app/base/Fonts.h"
#include "app/base/Taps.h"
#include "app/base/TextStyles.h"
#include "schedule/ui/gpHeader.h"

#include <QGraphicsSceneMouseEvent>
#include <QKeyEvent>
#include <QPainter>

namespace brisquel {

namespace {

constexpr qreal kButtonHeightPx = 52;

/// A flat button of the prompt: its caption over a tap area.
void addPromptButton(const QString &name, const QString &caption, const QRectF &rect, std::function<void()> onTap,
                     QGraphicsItem *parent)
{
    // The tap positions are dropped, as the prompt's signals carry no data.
    auto *button = new TapArea(name, rect, TapLimits{300, 30, 30},
                               [onTap = std::move(onTap)](const QPointF &, const QPointF &) { onTap(); }, parent);
    // The highlight hangs on the literal caption, so a reworded or translated one would turn
    // white.
    auto *text = createTextItem(caption, Fonts::regular(15), caption == QLatin1String("Rate now") ? kHoloBlue : Qt::white,
                                button);
    setTextBlock(text, rect.width(), Qt::AlignHCenter);
    // Centres by the measured text height, so the block's width has to be set first.
    text->setPos(rect.x(), rect.y() + (rect.height() - text->boundingRect().height()) / 2);
}

} // namespace

RatePrompt::RatePrompt(QGraphicsItem *parent) : QGraphicsObject(parent)
{
    setObjectName(QStringLiteral("rateMe"));
    auto *title = createTextItem(QStringLiteral("Enjoying Brisquel?"), Fonts::mediumItalic(22), Qt::white, this);
    title->setPos(20, 18);
    auto *message = createTextItem(QString(), Fonts::light(15), QColor(0xcccccc), this);
    message->setPlainText(QStringLiteral("If the weather at the track helps you through the season, please take a "
                                         "moment to rate the app. Thanks for your support!"));
    message->setTextWidth(kWidthPx - 40);
    message->setPos(20, 58);
    // The buttons fill the bottom row: y = 230 - 52 = 178, and each is 400 / 3, about 133.3, wide.
    const qreal y = kHeightPx - kButtonHeightPx;
    const qreal w = kWidthPx / 3;
    addPromptButton(QStringLiteral("rateNot_btn"), QStringLiteral("No, thanks"), QRectF(0, y, w, kButtonHeightPx),
                     [this] { emit rateNot(); }, this);
    addPromptButton(QStringLiteral("rateLater_btn"), QStringLiteral("Later"), QRectF(w, y, w, kButtonHeightPx),
                     [this] { emit rateLater(); }, this);
    addPromptButton(QStringLiteral("rateYes_btn"), QStringLiteral("Rate now"), QRectF(2 * w, y, w, kButtonHeightPx),
                     [this] { emit rateNow(); }, this);
}

ModalCover::ModalCover(const QSizeF &stage) : m_size(stage)
{
    setObjectName(QStringLiteral("modalCover"));
}

QRectF ModalCover::boundingRect() const
{
    return {QPointF(0, 0), m_size};
}

void ModalCover::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    // Black at 153 of 255, which is 60 percent opaque.
    painter->fillRect(boundingRect(), QColor(0, 0, 0, 153));
}

void ModalCover::mousePressEvent(QGraphicsSceneMouseEvent *event)
{
    event->accept(); // a touch beside the prompt goes nowhere
}

// Every key is accepted, so none travels on to another item; only the back key is reported.
void ModalCover::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Back)
        emit backPressed();
    event->accept();
}

QRectF RatePrompt::boundingRect() const
{
    return {0, 0, kWidthPx, kHeightPx};
}

void RatePrompt::paint(QPainter *p, const QStyleOptionGraphicsItem *, QWidget *)
{
    p->fillRect(boundingRect(), QColor(0x282828));
    p->fillRect(QRectF(0, 0, kWidthPx, 2), kHoloBlue);
    const qreal y = kHeightPx - kButtonHeightPx;
    p->fillRect(QRectF(0, y, kWidthPx, 1), QColor(255, 255, 255, 38));
    // Dividers at about 133.3 and 266.7, on the edges between the buttons, ending 8 pixels short
    // of the row at top and bottom.
    for (int i = 1; i < 3; ++i)
        p->fillRect(QRectF(i * kWidthPx / 3, y + 8, 1, kButtonHeightPx - 16), QColor(255, 255, 255, 38));
}

ShareOverlay::ShareOverlay(QGraphicsItem *parent) : QGraphicsObject(parent)
{
    setObjectName(QStringLiteral("screenshot_overlay"));
    auto *name = createTextItem(QStringLiteral("Brisquel"), Fonts::mediumItalic(24), Qt::white, this);
    // Both texts start at 84 to clear the logo, which spans 16 to 72.
    name->setPos(84, 8);
    auto *line = createTextItem(QStringLiteral("The weather at the track, every Grand Prix weekend"), Fonts::light(14),
                                QColor(0xcccccc), this);
    line->setPos(84, 40);
}

QRectF ShareOverlay::boundingRect() const
{
    return {0, 0, 480, kHeightPx};
}

void ShareOverlay::paint(QPainter *p, const QStyleOptionGraphicsItem *, QWidget *)
{
    p->fillRect(boundingRect(), QColor(0x11, 0x11, 0x11, 230));
    p->fillRect(QRectF(0, 0, 480, 2), kHoloBlue);
    // The logo is requested at 112 and drawn into a 56-pixel square.
    p->drawImage(QRectF(16, 8, 56, 56), drawBrisquelLogo(112));
}

} // namespace brisquel
