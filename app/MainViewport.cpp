/*
 * Shows one panel at a time in a vertical scroll area and keeps a fading bar at the right edge in
 * step with the scrolling. The children of the content area are the record of what is shown:
 * place() adds to them without emptying the area, so clear() has to come first. After placing a
 * panel a caller runs toggleViewportSize(), which works out the frame, the content's extent and
 * the bar's position again. The base class's scroll signals drive the bar.
 */
#include "app/MainViewport.h"

#include "app/ViewportRules.h"
#include "app/base/AppRoot.h"
#include "app/base/Panel.h"
#include "app/base/TextStyles.h"
#include "platform/Tween.h"

#include <QGraphicsScene>
#include <QPainter>
#include <QPen>

namespace brisquel {

namespace {

constexpr qreal kHintWidthPx = 4;
constexpr qreal kHintHeightPx = 60;
constexpr qreal kHintMarginPx = 2;
constexpr int kHintFadeMs = 2000;
constexpr int kHintIntroFadeMs = 7000;

/// An empty item whose children are the shown panel.
class ContentArea : public QGraphicsObject {
public:
    ContentArea() { setObjectName(QStringLiteral("_contentContainer")); }
    QRectF boundingRect() const override { return {}; }
    void paint(QPainter *, const QStyleOptionGraphicsItem *, QWidget *) override {}
};

/// A slim Holo-blue bar at the right edge.
class ScrollHint : public QGraphicsObject {
public:
    explicit ScrollHint(QGraphicsItem *parent) : QGraphicsObject(parent)
    {
        setObjectName(QStringLiteral("trackScroll_mc"));
        // Lifts the bar above siblings left at the default z of 0, so the content does not cover
        // it.
        setZValue(1);
    }
    QRectF boundingRect() const override { return {0, 0, kHintWidthPx, kHintHeightPx}; }
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *) override
    {
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(Qt::NoPen);
        painter->setBrush(kHoloBlue);
        painter->drawRoundedRect(boundingRect(), 2, 2);
    }
};

/// A transparent area beneath the viewport on small screens.
class Backdrop : public QGraphicsObject {
public:
    // The offset is part of the rectangle, so the item itself stays at (0, 0) of its parent: y 118
    // and height 630 end at 748.
    explicit Backdrop(const QRectF &area) : m_area(area) {}
    QRectF boundingRect() const override { return m_area; }
    void paint(QPainter *, const QStyleOptionGraphicsItem *, QWidget *) override {}

private:
    QRectF m_area;
};

} // namespace

MainViewport::MainViewport(AppRoot &root, QGraphicsItem *parent)
    : ScrollViewport(Direction::Vertical, QSizeF(kWidthPx, kSmallHeightPx), parent),
      m_root(root), m_contentArea(new ContentArea)
{
    setObjectName(QStringLiteral("_MainViewport"));
    setContent(m_contentArea);
    m_hint = new ScrollHint(this);
    // Measured from the stage width, as the frame is 9000 wide: on a 480 px stage x is 480 - 4 - 2
    // = 474.
    m_hint->setPos(root.stageWidth() - kHintWidthPx - kHintMarginPx, 0);
    connect(this, &ScrollViewport::scrollStarted, this, &MainViewport::onScrollStarted);
    connect(this, &ScrollViewport::scrollChanged, this, &MainViewport::onScrollChanged);
    connect(this, &ScrollViewport::scrollEnded, this, &MainViewport::onScrollEnded);
}

MainViewport::~MainViewport()
{
    // A QGraphicsItem deletes its children with it, so the panels, which belong to others, come
    // out first; the backdrop is a sibling and needs its own removal.
    clear();
    removeBackdrop();
}

void MainViewport::place(QGraphicsItem *panel, qreal x)
{
    if (auto *owner = qobject_cast<Panel *>(panel->toGraphicsObject()))
        owner->enter();
    panel->setParentItem(m_contentArea);
    panel->setPos(x, 0);
}

void MainViewport::clear()
{
    // childItems() returns a copy, so detaching children inside the loop does not disturb it.
    const auto children = m_contentArea->childItems();
    for (QGraphicsItem *child : children) {
        if (auto *panel = qobject_cast<Panel *>(child->toGraphicsObject()))
            panel->leave();
        child->setParentItem(nullptr);
        // Without a parent the item would stay in the scene as a top-level item.
        if (child->scene())
            child->scene()->removeItem(child);
    }
}

void MainViewport::leavePanels()
{
    const auto children = m_contentArea->childItems();
    for (QGraphicsItem *child : children) {
        if (auto *panel = qobject_cast<Panel *>(child->toGraphicsObject()))
            panel->leave();
    }
}

QGraphicsObject *MainViewport::shownPanel() const
{
    const auto children = m_contentArea->childItems();
    return children.isEmpty() ? nullptr : children.first()->toGraphicsObject();
}

bool MainViewport::shows(const QGraphicsItem *panel) const
{
    return panel && panel->parentItem() == m_contentArea;
}

// On an 800 px stage with y at 60, "big" gives a frame 740 high. The content is measured after the
// frame is set, and the bar is moved after that because its place depends on both.
void MainViewport::toggleViewportSize(const QString &size, bool backpaper, bool endCall,
                                      bool /*cacheBMP*/)
{
    if (!endCall)
        scrollTo(0);
    // The viewport stands at y = header height.
    const qreal height = size == QLatin1String("big") ? m_root.stageHeight() - y() : kSmallHeightPx;
    setFrameSize(QSizeF(kWidthPx, height));
    if (endCall) {
        if (backpaper && m_smallScreen)
            layBackdrop();
        else
            removeBackdrop();
    }
    refresh();
    onScrollChanged(scrollPosition());
    if (scene())
        scene()->update();
}

void MainViewport::introduceScrollHint()
{
    if (hintActive())
        fadeHint(kHintIntroFadeMs);
    else
        m_hint->setVisible(false);
}

bool MainViewport::hintActive() const
{
    return scrollHintActive(contentExtent(), frameSize().height());
}

void MainViewport::onScrollStarted()
{
    if (!hintActive())
        return;
    // A fade still running would go on lowering the opacity set to 1 below.
    Tween::stopTweenOf(m_hint, "opacity");
    m_hint->setVisible(true);
    m_hint->setOpacity(1);
}

void MainViewport::onScrollChanged(qreal position)
{
    if (!hintActive())
        return;
    // The hint is the viewport's child, so its y is measured from the viewport's top.
    m_hint->setY(scrollHintY(0, position, frameSize().height(), kHintHeightPx, contentExtent()));
}

void MainViewport::onScrollEnded()
{
    if (hintActive())
        fadeHint(kHintFadeMs);
}

void MainViewport::fadeHint(int durationMs)
{
    // Only the opacity falls; the item is not hidden, and onScrollStarted() brings it back to 1.
    Tween::to(m_hint, "opacity", 0.0, durationMs, Easing::BackIn);
}

void MainViewport::layBackdrop()
{
    if (!m_backdrop)
        m_backdrop = new Backdrop(QRectF(0, kBackdropY, m_root.stageWidth(), kBackdropHeightPx));
    if (parentItem())
        m_backdrop->setParentItem(parentItem());
    else if (scene() && m_backdrop->scene() != scene())
        scene()->addItem(m_backdrop);
    // stackBefore() works only between siblings of equal z, hence the shared parent and the copied
    // z value.
    m_backdrop->setZValue(zValue());
    m_backdrop->stackBefore(this);
}

void MainViewport::removeBackdrop()
{
    delete m_backdrop;
    m_backdrop = nullptr;
}

} // namespace brisquel
