#pragma once

#include "app/AccessibleTree.h"

#include <QAccessible>
#include <QHash>
#include <QObject>
#include <QPair>

class QAccessibleInterface;
class QGraphicsRectItem;
class QGraphicsView;
class QKeyEvent;
class QTimer;

namespace brisquel {

class main;
class ScrollViewport;

/// The app's controls for the keyboard and for screen readers. The whole app is drawn on one
/// scene, so the view's accessible interface lists the controls a finger can reach now, with
/// their roles, names, values and the charts' descriptions; Tab and Shift+Tab move a drawn focus
/// through them in reading order, Enter or Space uses the focused one as a tap would, the arrow
/// keys move within lists and the calendar, Page Up and Page Down scroll and F10 is the menu
/// key. The focus shows only after a key moved it; a touch hides it.
class Accessibility : public QObject {
    Q_OBJECT
public:
    explicit Accessibility(main &root, QObject *parent = nullptr);
    ~Accessibility() override;

    /// The tree as it stands now (built again after the scene changed).
    const QList<AccessibleNode> &tree() const;
    /// The focused node, while the focus is shown.
    const AccessibleNode *focused() const;

    /// The accessible interface of a node of the current tree (registered once per node).
    QAccessibleInterface *interfaceFor(const AccessibleNode &node) const;
    QAccessibleInterface *stageInterface() const;
    QGraphicsView *view() const { return m_view; }
    /// The parent of a node of the current tree; null for a top-level node.
    const AccessibleNode *parentOf(const AccessibleNode &node) const;
    /// Looks a node up by identity in the current tree.
    const AccessibleNode *find(const QGraphicsItem *item, int row) const;
    /// Uses a node as a tap at its middle would.
    void activate(const AccessibleNode &node);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool handleKey(QKeyEvent *event);
    void moveFocus(bool backwards);
    void moveFocusTo(const AccessibleNode &node);
    void moveInDirection(MoveDirection direction);
    void scrollPage(bool down);
    void scrollIntoView(const AccessibleNode &node);
    void hideFocus();
    void placeFrame();
    ScrollViewport *pageScroller() const;
    void forgetStaleInterfaces() const;

    main &m_root;
    QGraphicsView *m_view;
    AccessibleTree m_builder;
    QGraphicsRectItem *m_frame;
    QTimer *m_frameTimer;
    mutable QList<AccessibleNode> m_tree;
    mutable bool m_dirty = true;
    const QGraphicsItem *m_focusItem = nullptr;   ///< identity only; looked up in the tree
    int m_focusRow = -1;
    bool m_hasFocus = false;
    mutable QHash<QPair<const QGraphicsItem *, int>, QAccessible::Id> m_ids;
};

} // namespace brisquel
