#pragma once

#include "app/AccessibilityRules.h"

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <optional>

class QGraphicsItem;

namespace brisquel {

class main;
class ScrollViewport;

/// The scroll viewports an item lies in, innermost first.
QList<ScrollViewport *> scrollersAround(const QGraphicsItem *item);

/// One object a screen reader sees: a control a finger can use, a row of a list dialog, or a
/// chart with its description; charts and controls drawn inside a control are its children.
struct AccessibleNode {
    QGraphicsItem *item = nullptr;
    int row = -1;                   ///< the row of a row list, -1 for the item itself
    ControlRole role = ControlRole::Button;
    QString name;
    QString description;
    QString value;
    std::optional<bool> checked;    ///< check boxes only
    bool focusable = false;
    QRectF rect;                    ///< on the stage, as far as it is drawn (unclipped)
    QPointF tapPoint;               ///< where a tap uses it (within what is shown)
    QList<AccessibleNode> children;

    bool sameAs(const AccessibleNode &other) const { return item == other.item && row == other.row; }
};

/// Builds what a screen reader and the keyboard walk on the current screen: the controls a
/// finger can reach now (an open dialog or menu hides what lies beneath), in reading order.
class AccessibleTree {
public:
    explicit AccessibleTree(main &root) : m_root(root) {}

    QList<AccessibleNode> build() const;
    /// The focusable nodes of a tree, depth first: the order Tab walks.
    static QList<AccessibleNode> focusOrder(const QList<AccessibleNode> &tree);

private:
    /// The node of a drawn item: a control a finger can reach, or a chart not covered; none else.
    std::optional<AccessibleNode> nodeOf(QGraphicsItem *item) const;
    std::optional<AccessibleNode> controlNode(QGraphicsItem *item) const;
    std::optional<AccessibleNode> chartNode(QGraphicsItem *item) const;
    QList<AccessibleNode> rowNodes(QGraphicsItem *list) const;
    QString visibleText(const QGraphicsItem *control) const;
    void fillState(AccessibleNode *node, const QString &itemName) const;

    main &m_root;
};

} // namespace brisquel
