/*
 * Draws the browser's top band and turns taps and the back key into the signals backTapped and
 * closeTapped; it decides nothing about history or closing itself. Two ToolbarGlyph children take
 * the taps, and one text item between them, m_status, carries either the loading text or a notice.
 * setLoading and showNotice both write that item, so the later call wins.
 */
#include "news/BrowserToolbar.h"

#include "app/base/Fonts.h"
#include "app/base/ItemNames.h"
#include "app/base/Taps.h"
#include "app/base/TextStyles.h"
#include "platform/Stage.h"

#include <QGraphicsSceneMouseEvent>
#include <QKeyEvent>
#include <QPainter>

namespace brisquel {

namespace {

constexpr int kButtonWidthPx = 68;
const QColor kBand(0x33, 0x33, 0x33);

/// A flat white line glyph of the toolbar, 68 pixels square, that answers taps.
class ToolbarGlyph : public TapSurface {
public:
    enum class Shape { Back, Close };
    ToolbarGlyph(Shape shape, std::function<void()> onTap, QGraphicsItem *parent)
        : TapSurface(TapLimits{300, 30, 30}, parent), m_shape(shape), m_onTap(std::move(onTap))
    {
    }
    QRectF boundingRect() const override { return {0, 0, kButtonWidthPx, BrowserToolbar::kHeightPx}; }
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *) override
    {
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(QPen(Qt::white, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        // With a width and height of 68 the centre is (34, 34), so the arrow's shaft runs from x
        // 20 to x 48 and the tip of its head is at (20, 34).
        const QPointF c = boundingRect().center();
        if (m_shape == Shape::Back) {
            painter->drawLine(c + QPointF(-14, 0), c + QPointF(14, 0));
            painter->drawPolyline(QPolygonF{c + QPointF(-2, -12), c + QPointF(-14, 0), c + QPointF(-2, 12)});
        } else {
            painter->drawLine(c + QPointF(-12, -12), c + QPointF(12, 12));
            painter->drawLine(c + QPointF(-12, 12), c + QPointF(12, -12));
        }
    }

protected:
    void tapped() override { m_onTap(); }

private:
    Shape m_shape;
    std::function<void()> m_onTap;
};

} // namespace

BrowserToolbar::BrowserToolbar(int stageWidth, const QString &loadingText, QGraphicsItem *parent)
    : QGraphicsObject(parent), m_width(stageWidth), m_loadingText(loadingText)
{
    setObjectName(QStringLiteral("browserTool"));
    setZValue(Stage::kModalZ);
    setAcceptedMouseButtons(Qt::LeftButton);
    // Without this flag the toolbar could not take the focus, and keyPressEvent would get no keys.
    setFlag(ItemIsFocusable);

    m_back = new ToolbarGlyph(ToolbarGlyph::Shape::Back, [this] { emit backTapped(); }, this);
    m_back->setObjectName(QStringLiteral("browserBack_btn"));
    m_close = new ToolbarGlyph(ToolbarGlyph::Shape::Close, [this] { emit closeTapped(); }, this);
    m_close->setObjectName(QStringLiteral("browserClose_btn"));
    // On a stage 480 wide the close button starts at 412 and ends at the right edge.
    m_close->setPos(m_width - kButtonWidthPx, 0);

    m_status = new QGraphicsSimpleTextItem(this);
    setItemName(m_status, QStringLiteral("browserLoading_txt"));
    m_status->setFont(Fonts::light(20));
    m_status->setBrush(kHoloBlue);
    setLoading(false);
}

void BrowserToolbar::setLoading(bool loading)
{
    // Set again on each call, as showNotice may have left its own text here.
    m_status->setText(m_loadingText);
    m_status->setPos((m_width - m_status->boundingRect().width()) / 2,
                     (kHeightPx - m_status->boundingRect().height()) / 2);
    m_status->setVisible(loading);
}

bool BrowserToolbar::loadingShown() const
{
    // A visible notice does not count as loading, so the text has to match too.
    return m_status->isVisible() && m_status->text() == m_loadingText;
}

void BrowserToolbar::showNotice(const QString &text)
{
    m_status->setText(text);
    // The notice is centred between the buttons: a stage 480 wide leaves 344, so a text of 200
    // starts at 68 + 72 = 140. One wider than 344 starts at 68, clear of the back button, and runs
    // on to the right.
    const qreal room = m_width - 2 * kButtonWidthPx;
    m_status->setPos(kButtonWidthPx + std::max<qreal>(0, (room - m_status->boundingRect().width()) / 2),
                     (kHeightPx - m_status->boundingRect().height()) / 2);
    m_status->setVisible(true);
}

QRectF BrowserToolbar::boundingRect() const
{
    return {0, 0, qreal(m_width), qreal(kHeightPx)};
}

void BrowserToolbar::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    painter->fillRect(boundingRect(), kBand);
    painter->fillRect(QRectF(0, kHeightPx - 1, m_width, 1), QColor(255, 255, 255, 38));
}

void BrowserToolbar::mousePressEvent(QGraphicsSceneMouseEvent *event)
{
    event->accept(); // the band between the buttons takes its touches too: the toolbar is modal
}

void BrowserToolbar::keyPressEvent(QKeyEvent *event)
{
    // The device keys while the browser is open: back walks its history, the menu key does
    // nothing, as the menu would open beneath the browser.
    if (event->key() == Qt::Key_Back)
        emit backTapped();
}

} // namespace brisquel
