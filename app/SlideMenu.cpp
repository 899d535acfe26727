/*
 * Runs the slide-in menu as two separate scene items, the drawer with its entries and a dimming
 * layer, which open() and collapseMenu() animate together. The layer's visibility is the only
 * record of being open, so whatever shows or hides the drawer must do the same to the layer. Stage
 * touches pass through press, move and release handlers, where swipeAction() decides whether to
 * open or close. A tap on an entry leaves as entryChosen() and does not close the menu here; the
 * receiver does that.
 */
#include "app/SlideMenu.h"

#include "app/LineIcons.h"
#include "app/MenuRules.h"
#include "app/base/AppRoot.h"
#include "app/base/Fonts.h"
#include "app/base/ItemNames.h"
#include "app/base/TextStyles.h"
#include "platform/Stage.h"
#include "platform/Tween.h"
#include "schedule/ui/PanelRules.h"
#include "platform/TouchControl.h"

#include <QElapsedTimer>
#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsSimpleTextItem>
#include <QLinearGradient>
#include <QPainter>

namespace brisquel {

namespace {

constexpr qreal kEntryHeightPx = kMenuEntryPitch;

} // namespace

/// The dimming layer over the whole stage beneath the menu. It swallows touches while the menu
/// is open; when the menu was opened by a swipe, a tap on it closes the menu.
class SlideMenu::Shader : public QGraphicsObject {
public:
    Shader(const QSizeF &stage, std::function<void()> onTap)
        : m_stage(stage), m_onTap(std::move(onTap))
    {
        setObjectName(QStringLiteral("menushader"));
    }
    bool closableByTap = false;
    QRectF boundingRect() const override { return QRectF(QPointF(0, 0), m_stage); }
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *) override
    {
        painter->fillRect(boundingRect(), QColor(0, 0, 0, 153));
    }

protected:
    // Accepting the press keeps the touch from the screen beneath and brings the matching release
    // to this item.
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override { event->accept(); }
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *) override
    {
        // Any release of a press begun here closes the menu, however far the finger has moved.
        if (closableByTap)
            m_onTap();
    }

private:
    QSizeF m_stage;
    std::function<void()> m_onTap;
};

/// One menu entry "button<number>": icon, title, a thin divider, and the pressed shade.
class SlideMenu::Entry : public QGraphicsObject {
public:
    Entry(const MenuEntry &entry, const QString &title, std::function<void(int)> onTap,
          QGraphicsItem *parent)
        : QGraphicsObject(parent), m_entry(entry), m_onTap(std::move(onTap))
    {
        setObjectName(QStringLiteral("button%1").arg(entry.number));
        markTouchControl(this);
        // A text item of its own, so that the title is a text of the screen like any other.
        m_title = createSimpleText(QStringLiteral("title_txt"), title, Fonts::light(19), QColor(0xeeeeee), this);
        // Presses on the title fall through to the entry, which then sees the whole tap.
        m_title->setAcceptedMouseButtons(Qt::NoButton);
        m_title->setPos(64, (kEntryHeightPx - m_title->boundingRect().height()) / 2);
    }
    QString title() const { return m_title->text(); }
    QRectF boundingRect() const override { return {0, 0, kWidthPx, kEntryHeightPx}; }
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *) override
    {
        if (m_pressed)
            painter->fillRect(boundingRect(), QColor(255, 255, 255, 51));
        drawMenuIcon(painter, m_entry.icon, QRectF(20, 14, 24, 24), QColor(0xdddddd));
        painter->fillRect(QRectF(16, kEntryHeightPx - 1, kWidthPx - 32, 1),
                          QColor(255, 255, 255, 26));
    }

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override
    {
        m_tap.press(event->scenePos());
        setPressed(true);
        event->accept();
    }
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *event) override
    {
        // The shade goes even when the tap is refused. The callback comes last, so nothing of the
        // entry is used after it.
        setPressed(false);
        if (m_tap.release(event->scenePos()))
            m_onTap(m_entry.number);
    }

private:
    void setPressed(bool pressed)
    {
        m_pressed = pressed;
        update();
    }

    MenuEntry m_entry;
    QGraphicsSimpleTextItem *m_title;
    std::function<void(int)> m_onTap;
    TapTracker m_tap{kMenuEntryTap};
    bool m_pressed = false;
};

// The layer is created in the initialiser list because setZValue() below already reaches
// itemChange(), which uses it.
SlideMenu::SlideMenu(AppRoot &root)
    : m_root(root),
      m_shader(new Shader(QSizeF(root.stageWidth(), root.stageHeight()), [this] {
          collapseMenu();
      }))
{
    setObjectName(QStringLiteral("slide_menu"));
    setZValue(kDefaultZ);
    setPos(kMenuHiddenX, 0);
    hideSlideMenu();
}

SlideMenu::~SlideMenu()
{
    // The layer is no child of the menu, so it needs its own delete. If the scene deleted it
    // first, the QPointer is null and this does nothing.
    delete m_shader;
}

void SlideMenu::loadMenuViewport()
{
    // Clearing the hash right after keeps entry() from returning dangling pointers. Titles are
    // translated once, below, so a language change needs another call.
    qDeleteAll(m_entries);
    m_entries.clear();
    for (const MenuEntry &row : menuEntries()) {
        auto *entry = new Entry(row, m_root._(row.title),
                                [this](int number) { emit entryChosen(number); }, this);
        entry->setPos(0, menuEntryY(row, m_root.stageHeight()));
        m_entries.insert(row.number, entry);
    }
}

void SlideMenu::menuHandler()
{
    if (isOpen())
        collapseMenu();
    else
        open(false);
}

// Shows both items before the slide starts, so isOpen() is true at once; the layer begins at
// opacity 0 to fade in without a flash.
void SlideMenu::open(bool closableByTap)
{
    setVisible(true);
    m_shader->setVisible(true);
    m_shader->setOpacity(0);
    m_shader->closableByTap = closableByTap;
    Tween::to(this, "x", 0.0, kMenuSlideMs, Easing::ExpoOut);
    Tween::to(m_shader, "opacity", 1.0, kMenuSlideMs, Easing::ExpoOut);
}

void SlideMenu::collapseMenu()
{
    // Cleared before the slide, so a tap on the fading layer cannot start the closing again.
    m_shader->closableByTap = false;
    Tween::to(m_shader, "opacity", 0.0, kMenuSlideMs, Easing::ExpoOut);
    // The layer is hidden only when the slide ends; until then isOpen() stays true, and
    // menuHandler() would collapse again rather than open.
    Tween::to(this, "x", qreal(kMenuClosedX), kMenuSlideMs, Easing::ExpoOut,
              [this] { hideSlideMenu(); });
}

void SlideMenu::hideSlideMenu()
{
    setVisible(false);
    m_shader->setVisible(false);
    m_shader->closableByTap = false;
}

QGraphicsObject *SlideMenu::shader() const
{
    return m_shader;
}

bool SlideMenu::isOpen() const
{
    return m_shader && m_shader->isVisible();
}

void SlideMenu::handleSwipe(const QPointF &stagePos, QGraphicsItem *target)
{
    m_touchStart = stagePos;
    m_followingTouch = true;
    // Decided at the press and kept for the whole touch, even if the finger leaves the chart;
    // false when there is no item or no test is set.
    m_touchOnWeekChart = target && m_onWeekChart && m_onWeekChart(target);
}

void SlideMenu::handleMouseMove(const QPointF &stagePos)
{
    if (!m_followingTouch)
        return;
    // The start point stays fixed, so the whole distance so far is judged. After open(), the next
    // move of the same touch already counts as one on an open menu.
    switch (swipeAction(m_touchStart, stagePos, isOpen(), m_touchOnWeekChart)) {
    case SwipeAction::Open:
        open(true);
        break;
    case SwipeAction::Close:
        collapseMenu();
        break;
    case SwipeAction::None:
        break;
    }
}

void SlideMenu::handleRelease(const QPointF &)
{
    m_followingTouch = false;
}

void SlideMenu::followTouches(Stage &stage)
{
    // Call this once per stage: a second call would connect again and run each handler twice.
    connect(&stage, &Stage::touchDown, this, &SlideMenu::handleSwipe);
    connect(&stage, &Stage::touchMove, this, &SlideMenu::handleMouseMove);
    connect(&stage, &Stage::touchUp, this, &SlideMenu::handleRelease);
}

void SlideMenu::setWeekChartTest(std::function<bool(QGraphicsItem *)> test)
{
    m_onWeekChart = std::move(test);
}

void SlideMenu::mousePressEvent(QGraphicsSceneMouseEvent *event)
{
    event->accept();
}

QVariant SlideMenu::itemChange(GraphicsItemChange change, const QVariant &value)
{
    // The layer is a top-level item, so its dimming stays put while the drawer slides; it
    // therefore has to follow the menu by hand, out of the old scene first and then into the new
    // one.
    if (change == ItemSceneHasChanged) {
        if (m_shader->scene())
            m_shader->scene()->removeItem(m_shader);
        if (scene())
            scene()->addItem(m_shader);
    }
    // With the menu at 100 the layer sits at 99.5. A new scene or a new z both pass here, so the
    // pair keeps its order.
    if (change == ItemSceneHasChanged || change == ItemZValueHasChanged)
        m_shader->setZValue(zValue() - 0.5);
    return QGraphicsObject::itemChange(change, value);
}

QRectF SlideMenu::boundingRect() const
{
    return {0, 0, kWidthPx, qreal(m_root.stageHeight())};
}

void SlideMenu::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    const QRectF r = boundingRect();
    QLinearGradient background(0, 0, 0, r.height());
    background.setColorAt(0, QColor(0x222222));
    background.setColorAt(1, QColor(0x161616));
    painter->fillRect(r, background);
    // Title band over the header's height, with the Holo rule beneath it.
    painter->fillRect(QRectF(0, 0, kWidthPx, kMenuFirstEntryY), QColor(0x2a2a2a));
    // The rule takes the last two pixels of the title band, which is why the title's rectangle
    // ends two pixels early.
    painter->fillRect(QRectF(0, kMenuFirstEntryY - 2, kWidthPx, 2), kHoloBlue);
    painter->setFont(Fonts::mediumItalic(24));
    painter->setPen(Qt::white);
    painter->drawText(QRectF(20, 0, kWidthPx - 40, kMenuFirstEntryY - 2),
                      Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("Brisquel"));
    // A stronger rule above the two entries at the bottom.
    if (const auto settings = menuEntry(10)) {
        // The line is painted one pixel above the entry, because child items are drawn over their
        // parent.
        const int y = menuEntryY(*settings, m_root.stageHeight());
        painter->fillRect(QRectF(0, y - 1, kWidthPx, 1), QColor(255, 255, 255, 51));
    }
    painter->fillRect(QRectF(kWidthPx - 1, 0, 1, r.height()), QColor(255, 255, 255, 26));
}

} // namespace brisquel
