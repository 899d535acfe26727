#pragma once

#include <QGraphicsObject>
#include <QHash>
#include <QPointF>
#include <QPointer>

#include <functional>

namespace brisquel {

class AppRoot;
class Stage;

/// The slide-in menu "slide_menu" with its dimming layer "menushader". It slides in from the
/// left over the dimmed screen and out again; a tap on an entry reports the entry's number, and
/// the root performs the choice (buttonClick). Open means: the dimming layer is visible.
class SlideMenu : public QGraphicsObject {
    Q_OBJECT
public:
    /// Drawer width in pixels (fully hidden at its closed x of -340).
    static constexpr qreal kWidthPx = 340;
    /// Stacking above the main screen until the root gives another z.
    static constexpr qreal kDefaultZ = 100;

    /// Hidden at x = -400. The dimming layer joins the menu's scene with it and stays stacked
    /// just beneath the menu whatever z the menu is given.
    explicit SlideMenu(AppRoot &root);
    ~SlideMenu() override;

    /// Builds the entries with titles in the current interface language; rebuilding replaces
    /// the entries, never duplicates them.
    void loadMenuViewport();

    /// Menu button and menu key: closes the open menu, opens it otherwise (the dimmed area then
    /// stays inert).
    void menuHandler();
    /// Slides the menu out over 0.4 s and hides it at the end.
    void collapseMenu();
    /// The closing of a menu choice: the same 0.4 s slide as collapseMenu.
    void closeForChoice() { collapseMenu(); }
    /// Hides the menu and the dimming layer and makes the dimmed area inert.
    void hideSlideMenu();
    bool isOpen() const;

    /// The swipe gestures, fed with the stage's touches (or by followTouches).
    void handleSwipe(const QPointF &stagePos, QGraphicsItem *target);
    void handleMouseMove(const QPointF &stagePos);
    void handleRelease(const QPointF &stagePos);
    /// Feeds the stage's touch-down, move and up to the swipe handlers.
    void followTouches(Stage &stage);
    /// Tells whether a touched item belongs to the week chart's scrolling strip, where a
    /// sideways swipe scrolls the chart instead of opening the menu.
    void setWeekChartTest(std::function<bool(QGraphicsItem *)> test);

    QGraphicsObject *shader() const;
    /// The entry "button<number>"; null when the menu has no such entry.
    QGraphicsObject *entry(int number) const { return m_entries.value(number); }

    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *) override;

protected:
    /// The drawer takes the presses that miss its entries, so that they never reach the
    /// dimming layer beneath it.
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;
    QVariant itemChange(GraphicsItemChange change, const QVariant &value) override;

signals:
    /// A tap on the entry with this menu number.
    void entryChosen(int number);

private:
    class Shader;
    class Entry;
    void open(bool closableByTap);

    AppRoot &m_root;
    QPointer<Shader> m_shader; ///< the scene may delete it first when it goes
    QHash<int, QGraphicsObject *> m_entries;
    std::function<bool(QGraphicsItem *)> m_onWeekChart;
    QPointF m_touchStart;
    bool m_followingTouch = false;
    bool m_touchOnWeekChart = false;
};

} // namespace brisquel
