/*
 * Makes controls drawn on one graphics scene usable by keyboard and screen reader. Both work from
 * one cached list of nodes, which scene changes, keys and scrolls mark dirty and the next query
 * builds again. A rebuild replaces the list, so focus and accessible interfaces remember a node by
 * its item and row and look it up each time. A key press enters through the event filter, picks a
 * node in focus order, scrolls it into view and places the frame; activation ends as a touch press
 * and release injected into the stage.
 */
#include "app/Accessibility.h"

#include "app/MainRoot.h"
#include "app/base/TextStyles.h"
#include "platform/ScrollViewport.h"
#include "platform/Stage.h"
#include "platform/TouchControl.h"

#include <QAccessibleWidget>
#include <QCoreApplication>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QKeyEvent>
#include <QPen>
#include <QSet>
#include <QTimer>

namespace brisquel {

namespace {

// Set by the constructor and cleared by the destructor. Qt calls stageFactory without any context,
// so the factory and StageAccessible reach the owner through this pointer and check it for null.
Accessibility *s_accessibility = nullptr;

/// Far above every layer of the app, dialogs included.
constexpr double kFocusFrameZ = Stage::kModalZ * 100;
constexpr double kFocusPenPx = 2;
/// How soon the focus frame follows a change of the screen.
constexpr int kFrameFollowMs = 50;
/// A page of Page Up / Page Down: most of the frame, so that a line of context stays.
constexpr double kPageShare = 0.9;

QAccessible::Role qtRole(ControlRole role)
{
    switch (role) {
    case ControlRole::Button: return QAccessible::Button;
    case ControlRole::MenuItem: return QAccessible::MenuItem;
    case ControlRole::CheckBox: return QAccessible::CheckBox;
    case ControlRole::ListItem: return QAccessible::ListItem;
    case ControlRole::List: return QAccessible::List;
    case ControlRole::SelectionBar: return QAccessible::ComboBox;
    case ControlRole::Chart: return QAccessible::Chart;
    case ControlRole::Picture: return QAccessible::Graphic;
    case ControlRole::Row: return QAccessible::Row;
    case ControlRole::Dialog: return QAccessible::Dialog;
    }
    // AccessibleTree::chartNode casts a stored integer to ControlRole, so a number that matches no
    // case can arrive here; it reads as a button.
    return QAccessible::Button;
}

// Converts in two steps, from scene to viewport and from viewport to screen, because accessibility
// clients work in screen coordinates. mapFromScene gives a polygon, hence the bounding rectangle.
QRect globalRect(const QGraphicsView *view, const QRectF &sceneRect)
{
    const QRect local = view->mapFromScene(sceneRect).boundingRect();
    return QRect(view->viewport()->mapToGlobal(local.topLeft()), local.size());
}

// Comparing pointers works because interfaceFor returns the same registered object for a node as
// long as its id stays in m_ids.
int indexAmongChildren(const QAccessibleInterface *parent, const QAccessibleInterface *child)
{
    for (int i = 0; i < parent->childCount(); ++i) {
        if (parent->child(i) == child)
            return i;
    }
    return -1;
}

// Takes screen coordinates and looks one level down. Where children overlap, the first in reading
// order wins.
QAccessibleInterface *childAtPoint(const QAccessibleInterface *parent, int x, int y)
{
    for (int i = 0; i < parent->childCount(); ++i) {
        QAccessibleInterface *c = parent->child(i);
        if (c && c->rect().contains(x, y))
            return c;
    }
    return nullptr;
}

/// One node of the tree: its texts, role and state, and a press that taps it.
class NodeAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    // Keeps the item pointer as half of a key and does not dereference it, since the item may be
    // deleted while a client still holds this interface. Once the key has left the tree, node() is
    // null and the queries answer with empty or invalid values.
    NodeAccessible(const Accessibility &owner, const QGraphicsItem *item, int row)
        : m_owner(owner), m_item(item), m_row(row) {}

    bool isValid() const override { return node() != nullptr; }
    QObject *object() const override { return nullptr; }
    QWindow *window() const override { return m_owner.stageInterface()->window(); }
    QAccessibleInterface *parent() const override
    {
        const AccessibleNode *n = node();
        const AccessibleNode *p = n ? m_owner.parentOf(*n) : nullptr;
        return p ? m_owner.interfaceFor(*p) : m_owner.stageInterface();
    }
    QAccessibleInterface *child(int index) const override
    {
        const AccessibleNode *n = node();
        return n && index >= 0 && index < n->children.size() ? m_owner.interfaceFor(n->children[index]) : nullptr;
    }
    int childCount() const override
    {
        const AccessibleNode *n = node();
        return n ? int(n->children.size()) : 0;
    }
    int indexOfChild(const QAccessibleInterface *child) const override { return indexAmongChildren(this, child); }
    QAccessibleInterface *childAt(int x, int y) const override { return childAtPoint(this, x, y); }
    QString text(QAccessible::Text t) const override
    {
        const AccessibleNode *n = node();
        if (!n)
            return {};
        switch (t) {
        case QAccessible::Name: return n->name;
        case QAccessible::Description: return n->description;
        case QAccessible::Value: return n->value;
        default: return {};
        }
    }
    void setText(QAccessible::Text, const QString &) override {}
    QRect rect() const override
    {
        const AccessibleNode *n = node();
        return n ? globalRect(m_owner.view(), n->rect) : QRect();
    }
    QAccessible::Role role() const override
    {
        const AccessibleNode *n = node();
        return n ? qtRole(n->role) : QAccessible::NoRole;
    }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        const AccessibleNode *n = node();
        if (!n) {
            s.invalid = true;
            return s;
        }
        s.focusable = n->focusable;
        const AccessibleNode *f = m_owner.focused();
        // At most one node matches, and none while the focus is hidden, since focused() is then
        // null.
        s.focused = f && f->sameAs(*n);
        s.checkable = n->checked.has_value();
        s.checked = n->checked.value_or(false);
        return s;
    }
    void *interface_cast(QAccessible::InterfaceType type) override
    {
        // The result travels as a void pointer, so the cast to the action base must happen here:
        // that base lies at another address than the start of the object.
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface *>(this) : nullptr;
    }

    QStringList actionNames() const override
    {
        const AccessibleNode *n = node();
        return n && n->focusable ? QStringList{pressAction()} : QStringList{};
    }
    void doAction(const QString &actionName) override
    {
        // The const_cast is needed because the interface holds its owner as const, while
        // activating scrolls, marks the tree dirty and may bring the focus back.
        if (const AccessibleNode *n = node(); n && n->focusable && actionName == pressAction())
            const_cast<Accessibility &>(m_owner).activate(*n);
    }
    QStringList keyBindingsForAction(const QString &) const override { return {}; }

private:
    const AccessibleNode *node() const { return m_owner.find(m_item, m_row); }

    const Accessibility &m_owner;
    const QGraphicsItem *m_item;
    int m_row;
};

/// The window: the stage's view, whose children are the top-level nodes of the tree.
class StageAccessible : public QAccessibleWidget {
public:
    StageAccessible(QGraphicsView *view) : QAccessibleWidget(view, QAccessible::Window) {}

    int childCount() const override { return s_accessibility ? int(s_accessibility->tree().size()) : 0; }
    QAccessibleInterface *child(int index) const override
    {
        if (!s_accessibility || index < 0 || index >= s_accessibility->tree().size())
            return nullptr;
        return s_accessibility->interfaceFor(s_accessibility->tree()[index]);
    }
    int indexOfChild(const QAccessibleInterface *child) const override { return indexAmongChildren(this, child); }
    QAccessibleInterface *childAt(int x, int y) const override { return childAtPoint(this, x, y); }
    QAccessibleInterface *focusChild() const override
    {
        const AccessibleNode *f = s_accessibility ? s_accessibility->focused() : nullptr;
        return f ? s_accessibility->interfaceFor(*f) : nullptr;
    }
    QString text(QAccessible::Text t) const override
    {
        return t == QAccessible::Name ? QStringLiteral("Brisquel") : QAccessibleWidget::text(t);
    }
};

QAccessibleInterface *stageFactory(const QString &, QObject *object)
{
    // Claims the one view that the current Accessibility serves. Null for any other object leaves
    // it to Qt's other factories.
    if (s_accessibility && object && object == s_accessibility->view())
        return new StageAccessible(static_cast<QGraphicsView *>(object));
    return nullptr;
}

} // namespace

Accessibility::Accessibility(main &root, QObject *parent)
    : QObject(parent), m_root(root), m_view(root.stage()->view()), m_builder(root), m_frame(new QGraphicsRectItem),
      m_frameTimer(new QTimer(this))
{
    m_frame->setPen(QPen(kHoloBlue, kFocusPenPx));
    m_frame->setBrush(Qt::NoBrush);
    m_frame->setZValue(kFocusFrameZ);
    // The frame lies above all controls, so it must not take buttons: the tree builder's hit test
    // skips items that refuse the left button and so still finds the control beneath. Otherwise
    // the focused control would count as covered and drop out of the tree.
    m_frame->setAcceptedMouseButtons(Qt::NoButton);
    m_frame->setData(0, QStringLiteral("focusFrame"));
    m_frame->hide();
    root.scene()->addItem(m_frame);
    // The frame follows its control through scrolls and tweens, at most every few frames: each
    // placing builds the tree again.
    m_frameTimer->setSingleShot(true);
    m_frameTimer->setInterval(kFrameFollowMs);
    connect(m_frameTimer, &QTimer::timeout, this, &Accessibility::placeFrame);
    // A change just marks the tree, as building it here would repeat the work for each step of an
    // animation. A running timer is not started again: restarting it would put the frame off until
    // the movement ends, whereas now it follows about every 50 ms.
    connect(root.scene(), &QGraphicsScene::changed, this, [this] {
        m_dirty = true;
        if (m_hasFocus && !m_frameTimer->isActive())
            m_frameTimer->start();
    });
    // Two filters are needed: eventFilter takes key presses from the view and mouse presses from
    // its viewport.
    m_view->installEventFilter(this);
    m_view->viewport()->installEventFilter(this);
    s_accessibility = this;
    QAccessible::installFactory(stageFactory);
}

Accessibility::~Accessibility()
{
    // The factory and the global pointer go first, so that Qt cannot create an interface for an
    // owner being destroyed. The node interfaces hold a reference to this object and therefore
    // have to be deleted with it.
    QAccessible::removeFactory(stageFactory);
    s_accessibility = nullptr;
    for (QAccessible::Id id : std::as_const(m_ids))
        QAccessible::deleteAccessibleInterface(id);
    if (m_frame->scene())
        m_frame->scene()->removeItem(m_frame);
    delete m_frame;
}

// A rebuild replaces the whole list, so pointers and references into it last only until the next
// call that finds m_dirty set. Code that scrolls or activates in between must copy the node or
// keep its item and row.
const QList<AccessibleNode> &Accessibility::tree() const
{
    if (m_dirty) {
        m_tree = m_builder.build();
        m_dirty = false;
        forgetStaleInterfaces();
    }
    return m_tree;
}

namespace {

// Searches depth first and writes the parent only on a match, so a caller's null stays when
// nothing is found. A top-level match also gives null, because the outermost call passes null as
// above.
const AccessibleNode *findIn(const QList<AccessibleNode> &nodes, const QGraphicsItem *item, int row,
                             const AccessibleNode **parent, const AccessibleNode *above)
{
    for (const AccessibleNode &n : nodes) {
        if (n.item == item && n.row == row) {
            if (parent)
                *parent = above;
            return &n;
        }
        if (const AccessibleNode *found = findIn(n.children, item, row, parent, &n))
            return found;
    }
    return nullptr;
}

// The row belongs to the key because the rows of a list all carry the list's item and differ by
// number alone.
void collectKeys(const QList<AccessibleNode> &nodes, QSet<QPair<const QGraphicsItem *, int>> *keys)
{
    for (const AccessibleNode &n : nodes) {
        keys->insert({n.item, n.row});
        collectKeys(n.children, keys);
    }
}

} // namespace

const AccessibleNode *Accessibility::find(const QGraphicsItem *item, int row) const
{
    return findIn(tree(), item, row, nullptr, nullptr);
}

const AccessibleNode *Accessibility::parentOf(const AccessibleNode &node) const
{
    const AccessibleNode *parent = nullptr;
    findIn(tree(), node.item, node.row, &parent, nullptr);
    return parent;
}

// Reads m_tree directly, since tree() calls it right after a build. Without this step m_ids would
// grow with each screen shown and keep interfaces for items that are gone. erase() returns the
// next entry, so the iterator advances by hand only for entries that stay.
void Accessibility::forgetStaleInterfaces() const
{
    QSet<QPair<const QGraphicsItem *, int>> live;
    collectKeys(m_tree, &live);
    for (auto it = m_ids.begin(); it != m_ids.end();) {
        if (live.contains(it.key())) {
            ++it;
            continue;
        }
        QAccessible::deleteAccessibleInterface(it.value());
        it = m_ids.erase(it);
    }
}

QAccessibleInterface *Accessibility::interfaceFor(const AccessibleNode &node) const
{
    const QPair<const QGraphicsItem *, int> key{node.item, node.row};
    auto it = m_ids.constFind(key);
    if (it == m_ids.constEnd()) {
        auto *iface = new NodeAccessible(*this, node.item, node.row);
        // Registering hands the interface to Qt's cache, and m_ids keeps the id to find and delete
        // it by. Callers must not delete the pointer they get.
        it = m_ids.insert(key, QAccessible::registerAccessibleInterface(iface));
    }
    return QAccessible::accessibleInterface(it.value());
}

QAccessibleInterface *Accessibility::stageInterface() const
{
    return QAccessible::queryAccessibleInterface(m_view);
}

// Null has two causes: the focus is hidden, or the focused item has left the tree. In the second
// case m_hasFocus stays true, and the next Tab starts again at the first control.
const AccessibleNode *Accessibility::focused() const
{
    return m_hasFocus ? find(m_focusItem, m_focusRow) : nullptr;
}

bool Accessibility::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress && watched == m_view->viewport()) {
        // A touch hides the focus and goes on to the app, as false does not consume the event.
        // Touches injected by activate() come through here as well, which is why it restores the
        // focus afterwards.
        hideFocus();
        return false;
    }
    if (event->type() == QEvent::KeyPress && watched == m_view)
        return handleKey(static_cast<QKeyEvent *>(event));
    return false;
}

bool Accessibility::handleKey(QKeyEvent *event)
{
    // The scene reports its changes later: a key that follows a change of screen at once must
    // not walk the screen before.
    m_dirty = true;
    switch (event->key()) {
    case Qt::Key_Tab:
        moveFocus(event->modifiers() & Qt::ShiftModifier);
        return true;
    // Qt usually reports Shift+Tab as Key_Backtab, but it may also arrive as Key_Tab with the
    // Shift modifier; both go backwards.
    case Qt::Key_Backtab:
        moveFocus(true);
        return true;
    case Qt::Key_Up: moveInDirection(MoveDirection::Up); return true;
    case Qt::Key_Down: moveInDirection(MoveDirection::Down); return true;
    case Qt::Key_Left: moveInDirection(MoveDirection::Left); return true;
    case Qt::Key_Right: moveInDirection(MoveDirection::Right); return true;
    case Qt::Key_PageUp: scrollPage(false); return true;
    case Qt::Key_PageDown: scrollPage(true); return true;
    case Qt::Key_F10:
        // Auto-repeat is swallowed too, so holding F10 sends one menu key and not a series that
        // opens and closes the menu.
        if (!event->isAutoRepeat())
            m_root.stage()->injectMenuKey();
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        if (const AccessibleNode *node = focused()) {
            activate(*node);
            return true;
        }
        if (event->key() == Qt::Key_Space) {
            // Without a focus Space is the screen's own key: the radar's play and pause.
            for (const AccessibleNode &node : AccessibleTree::focusOrder(tree())) {
                // The first marked node in focus order wins. With no marked node the key is left
                // unhandled and passes on to the view.
                if (node.item->data(kSpaceControlKey).toBool()) {
                    activate(node);
                    return true;
                }
            }
        }
        return false;
    default:
        return false;
    }
}

void Accessibility::moveFocus(bool backwards)
{
    const QList<AccessibleNode> order = AccessibleTree::focusOrder(tree());
    int current = -1;
    // While the focus is hidden the loop does not run and current stays -1, so tabStep begins at
    // an end of the order even though m_focusItem may still hold the last item.
    for (int i = 0; m_hasFocus && i < order.size(); ++i) {
        if (order[i].item == m_focusItem && order[i].row == m_focusRow)
            current = i;
    }
    const int next = tabStep(int(order.size()), current, backwards);
    if (next >= 0)
        moveFocusTo(order[next]);
}

void Accessibility::moveInDirection(MoveDirection direction)
{
    const QList<AccessibleNode> order = AccessibleTree::focusOrder(tree());
    const AccessibleNode *now = focused();
    if (!now) {
        // With no focus to start from, an arrow acts like Tab: Down and Right begin at the first
        // control, Up and Left at the last.
        moveFocus(direction == MoveDirection::Up || direction == MoveDirection::Left);
        return;
    }
    QList<QRectF> rects;
    int current = -1;
    for (int i = 0; i < order.size(); ++i) {
        rects << order[i].rect;
        if (order[i].sameAs(*now))
            current = i;
    }
    // Up and Down step through a list's rows one by one, also to rows scrolled out of its view.
    const int step = direction == MoveDirection::Down ? 1 : direction == MoveDirection::Up ? -1 : 0;
    // From row 3, Down looks up row 4 of the same item. At either end of the list the lookup
    // fails, and the search by position below leads out of the list.
    if (now->row >= 0 && step != 0) {
        if (const AccessibleNode *neighbour = find(now->item, now->row + step)) {
            // Passes a copy, because moveFocusTo rebuilds the tree that neighbour points into.
            moveFocusTo(AccessibleNode(*neighbour));
            return;
        }
    }
    const int next = nextInDirection(rects, current, direction);
    if (next >= 0)
        moveFocusTo(order[next]);
}

// The order matters: the focus is set first, then the scroll moves the node, and the dirty mark
// makes placeFrame read the new rectangle. Screen readers are told last, and only if the node is
// still in the rebuilt tree.
void Accessibility::moveFocusTo(const AccessibleNode &node)
{
    m_focusItem = node.item;
    m_focusRow = node.row;
    m_hasFocus = true;
    scrollIntoView(node);
    m_dirty = true;
    placeFrame();
    if (const AccessibleNode *now = focused()) {
        QAccessibleEvent focusEvent(interfaceFor(*now), QAccessible::Focus);
        QAccessible::updateAccessibility(&focusEvent);
    }
}

void Accessibility::hideFocus()
{
    // The item and row are kept, so activate() can bring the same focus back by setting this flag
    // alone.
    m_hasFocus = false;
    m_frame->hide();
}

void Accessibility::placeFrame()
{
    const AccessibleNode *node = focused();
    if (!node) {
        m_frame->hide();
        return;
    }
    // Just inside the control: the pen's outer edge on the control's edge.
    const QRectF inside = (node->rect & m_root.scene()->sceneRect())
                                  .adjusted(kFocusPenPx / 2, kFocusPenPx / 2, -kFocusPenPx / 2, -kFocusPenPx / 2);
    // Moving the frame is itself a scene change and starts the timer once more. The next placing
    // finds the same rectangle and changes nothing, which ends the cycle.
    if (m_frame->rect() != inside)
        m_frame->setRect(inside);
    m_frame->show();
}

// A list that scrolls its own rows is asked first, by row number. Then each viewport around the
// item, from the innermost outwards, scrolls along its own axis just far enough.
void Accessibility::scrollIntoView(const AccessibleNode &node)
{
    if (auto *rows = dynamic_cast<RowScroller *>(node.item); rows && node.row >= 0)
        rows->showRow(node.row);
    for (ScrollViewport *viewport : scrollersAround(node.item)) {
        const bool vertical = viewport->direction() == ScrollViewport::Direction::Vertical;
        const QRectF inFrame = viewport->mapRectFromScene(node.rect);
        const double position = viewport->scrollPosition();
        // Adding the scroll position turns a place in the frame into a place in the content, which
        // scrollToShow expects: a node 50 px down a frame scrolled to 200 has its top at 250.
        const double top = (vertical ? inFrame.top() : inFrame.left()) + position;
        const double length = vertical ? inFrame.height() : inFrame.width();
        const double frame = vertical ? viewport->frameSize().height() : viewport->frameSize().width();
        const double wanted = scrollToShow(top, length, frame, position);
        if (wanted != position)
            viewport->scrollTo(wanted);
    }
    // The node's rectangle and tap point follow the scroll.
    m_dirty = true;
}

ScrollViewport *Accessibility::pageScroller() const
{
    if (const AccessibleNode *node = focused()) {
        for (ScrollViewport *viewport : scrollersAround(node->item)) {
            if (viewport->direction() == ScrollViewport::Direction::Vertical)
                return viewport;
        }
    }
    // Without a focus: the largest vertical viewport a finger can drag now.
    ScrollViewport *best = nullptr;
    // This search also runs when the focused node lies in no vertical viewport. Starting at 0 with
    // a strict comparison leaves out viewports with no part on the stage, so the result can be
    // null.
    double bestArea = 0;
    for (QGraphicsItem *item : m_root.scene()->items()) {
        auto *viewport = qobject_cast<ScrollViewport *>(item->toGraphicsObject());
        if (!viewport || !viewport->isVisible() || viewport->direction() != ScrollViewport::Direction::Vertical)
            continue;
        const QRectF shown = viewport->sceneBoundingRect() & m_root.scene()->sceneRect();
        const double area = shown.width() * shown.height();
        // While the settings screen exists, only viewports inside it count; a larger one beneath
        // would otherwise win by area.
        const bool onTop = !m_root.settingsScreen() || m_root.settingsScreen()->isAncestorOf(viewport);
        if (onTop && area > bestArea) {
            bestArea = area;
            best = viewport;
        }
    }
    return best;
}

void Accessibility::scrollPage(bool down)
{
    ScrollViewport *viewport = pageScroller();
    if (!viewport)
        return;
    // With a frame 500 px high, a page is 450 px and 50 px of the old content stay in view.
    const double page = viewport->frameSize().height() * kPageShare;
    viewport->scrollTo(viewport->scrollPosition() + (down ? page : -page));
    m_dirty = true;
}

void Accessibility::activate(const AccessibleNode &node)
{
    // Only an item of a tree built now is touched: the node may come from a screen gone since,
    // or from the tree that the rebuild replaces, so only its identity is kept.
    const QGraphicsItem *item = node.item;
    const int row = node.row;
    m_dirty = true;
    const AccessibleNode *fresh = find(item, row);
    if (!fresh)
        return;
    scrollIntoView(AccessibleNode(*fresh));
    // Looked up a second time because scrolling marks the tree dirty: the tap point from before
    // the scroll could now lie on another control.
    const AccessibleNode *now = find(item, row);
    if (!now)
        return;
    // Touch-down and touch-up queued together: nothing runs between them, not even the frame
    // the press redraws, which on a busy device can take longer than a tap may last.
    Stage *stage = m_root.stage();
    stage->injectTouch(QEvent::MouseButtonPress, now->tapPoint);
    stage->injectTouch(QEvent::MouseButtonRelease, now->tapPoint);
    // The press hides the focus; a tap from the keyboard keeps it where it was.
    if (m_hasFocus) {
        // The zero timer lets the queued press run first and hide the focus; setting the flag
        // right here would be undone by that press.
        QTimer::singleShot(0, this, [this] {
            m_hasFocus = true;
            m_dirty = true;
            placeFrame();
        });
    }
}

} // namespace brisquel
