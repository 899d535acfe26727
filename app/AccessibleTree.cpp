#include "app/AccessibleTree.h"

#include "app/MainRoot.h"
#include "app/base/Describable.h"
#include "app/base/ItemNames.h"
#include "platform/ScrollViewport.h"
#include "platform/Stage.h"
#include "platform/TouchControl.h"
#include "settings/SettingsRules.h"
#include "settings/SettingsScreen.h"
#include "weather/ForecastView.h"

#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QGraphicsTextItem>
#include <QHash>

#include <algorithm>

namespace brisquel {

namespace {

/// The part of the stage where an item can be seen: the stage within every clipping ancestor.
QRectF shownArea(const QGraphicsItem *item, const QRectF &stage)
{
    QRectF r = stage & item->sceneBoundingRect();
    for (const QGraphicsItem *p = item->parentItem(); p && !r.isEmpty(); p = p->parentItem()) {
        if (p->flags() & QGraphicsItem::ItemClipsChildrenToShape)
            r &= p->sceneBoundingRect();
    }
    return r;
}

bool drawn(const QGraphicsItem *item)
{
    return item->isVisible() && item->effectiveOpacity() > 0.001;
}

/// The topmost touch control or touch-taking layer at a stage point, as a finger would hit it.
/// Items left at Qt's default of every button draw only; an item that takes the left button
/// alone takes touches on purpose, if only to block them (the settings screen's cover).
QGraphicsItem *fingerTargetAt(const QGraphicsScene &scene, const QPointF &point)
{
    const QList<QGraphicsItem *> under = scene.items(point, Qt::IntersectsItemShape, Qt::DescendingOrder);
    for (QGraphicsItem *item : under) {
        if (!item->isVisible() || !(item->acceptedMouseButtons() & Qt::LeftButton))
            continue;
        if (touchControlKind(item) != TouchControlKind::None || isTouchBlocker(itemName(item))
            || item->acceptedMouseButtons() == Qt::LeftButton || item->topLevelItem()->zValue() >= Stage::kModalZ
            || qobject_cast<ScrollViewport *>(item->toGraphicsObject()))
            return item;
    }
    return nullptr;
}

/// Whether a finger can use the item now: what it hits at the middle of the item's shown part
/// is the item or lies inside it; an item scrolled out of view counts when its scroll viewport
/// can be reached (the focus scrolls it in).
bool reachable(const QGraphicsScene &scene, const QGraphicsItem *item, const QRectF &stage);

/// For an item scrolled out of view: whether the scroll viewport that holds it can be reached.
bool viewportReachable(const QGraphicsScene &scene, const QGraphicsItem *item, const QRectF &stage)
{
    const ScrollViewport *viewport = scrollersAround(item).value(0);
    return viewport && drawn(viewport) && reachable(scene, viewport, stage);
}

bool reachable(const QGraphicsScene &scene, const QGraphicsItem *item, const QRectF &stage)
{
    const QRectF shown = shownArea(item, stage);
    if (shown.isEmpty())
        return viewportReachable(scene, item, stage);
    const QGraphicsItem *hit = fingerTargetAt(scene, shown.center());
    return hit && (hit == item || item->isAncestorOf(hit));
}

/// Whether what the item draws can be seen: no layer that takes touches (an open menu, a
/// dialog, the settings screen) lies over the middle of its shown part; scrolled out of view,
/// whether its scroll viewport can be reached.
bool uncovered(const QGraphicsScene &scene, const QGraphicsItem *item, const QRectF &stage)
{
    const QRectF shown = shownArea(item, stage);
    if (shown.isEmpty())
        return viewportReachable(scene, item, stage);
    const QGraphicsItem *hit = fingerTargetAt(scene, shown.center());
    return !hit || hit == item || hit->isAncestorOf(item) || item->isAncestorOf(hit);
}

struct TextPiece {
    QRectF rect;
    QString text;
};

void collectTexts(const QGraphicsItem *item, const QGraphicsItem *control, QList<TextPiece> *pieces)
{
    for (const QGraphicsItem *child : item->childItems()) {
        if (!drawn(child) || (child != control && touchControlKind(child) != TouchControlKind::None))
            continue;
        QString text;
        if (const auto *t = dynamic_cast<const QGraphicsTextItem *>(child))
            text = t->toPlainText();
        else if (const auto *s = dynamic_cast<const QGraphicsSimpleTextItem *>(child))
            text = s->text();
        else if (const auto *f = dynamic_cast<const FieldText *>(child))
            text = f->text();
        text = text.simplified();
        if (!text.isEmpty())
            pieces->append({child->sceneBoundingRect(), text});
        collectTexts(child, control, pieces);
    }
}

QString joinedInReadingOrder(const QList<TextPiece> &pieces)
{
    QList<QRectF> rects;
    for (const TextPiece &p : pieces)
        rects << p.rect;
    QStringList texts;
    for (int i : readingOrder(rects))
        texts << pieces[i].text;
    return texts.join(QStringLiteral(", "));
}

void sortInReadingOrder(QList<AccessibleNode> *nodes)
{
    QList<QRectF> rects;
    for (const AccessibleNode &n : *nodes)
        rects << n.rect;
    QList<AccessibleNode> sorted;
    for (int i : readingOrder(rects))
        sorted << nodes->at(i);
    *nodes = sorted;
    for (AccessibleNode &n : *nodes)
        sortInReadingOrder(&n.children);
}

} // namespace

QList<ScrollViewport *> scrollersAround(const QGraphicsItem *item)
{
    QList<ScrollViewport *> scrollers;
    for (QGraphicsItem *p = item ? item->parentItem() : nullptr; p; p = p->parentItem()) {
        if (auto *viewport = qobject_cast<ScrollViewport *>(p->toGraphicsObject()))
            scrollers << viewport;
    }
    return scrollers;
}

QString AccessibleTree::visibleText(const QGraphicsItem *control) const
{
    QList<TextPiece> pieces;
    collectTexts(control, control, &pieces);
    return joinedInReadingOrder(pieces);
}

void AccessibleTree::fillState(AccessibleNode *node, const QString &itemName) const
{
    for (const CheckSetting &setting : checkSettings()) {
        if (setting.rowName != itemName)
            continue;
        const bool ticked = m_root.settingsScreen() && m_root.settingsScreen()->isTicked(setting.key);
        node->checked = ticked;
        node->value = m_root._(ticked ? QStringLiteral("checked") : QStringLiteral("not checked"));
        return;
    }
}

std::optional<AccessibleNode> AccessibleTree::controlNode(QGraphicsItem *item) const
{
    const QRectF stage = m_root.scene()->sceneRect();
    AccessibleNode node;
    node.item = item;
    node.rect = item->sceneBoundingRect();
    const QRectF shown = shownArea(item, stage);
    node.tapPoint = shown.isEmpty() ? node.rect.center() : shown.center();
    node.focusable = true;
    const QString name = itemName(item);
    fillState(&node, name);
    node.role = controlRoleOf(name, node.checked.has_value());
    if (const auto *described = dynamic_cast<const Describable *>(item)) {
        node.name = described->accessibleName();
        node.description = described->accessibleDescription();
        if (const QString value = described->accessibleValue(); !value.isEmpty())
            node.value = value;
    }
    if (const QString value = item->data(kAccessibleValueKey).toString(); !value.isEmpty())
        node.value = value;
    if (node.name.isEmpty()) {
        const QString shortName = shortControlName(name);
        node.name = shortName.isEmpty() ? visibleText(item) : m_root._(shortName);
    }
    if (node.name.isEmpty() && node.description.isEmpty())
        return std::nullopt;
    return node;
}

std::optional<AccessibleNode> AccessibleTree::chartNode(QGraphicsItem *item) const
{
    AccessibleNode node;
    node.item = item;
    node.rect = item->sceneBoundingRect();
    node.tapPoint = node.rect.center();
    if (const auto *described = dynamic_cast<const Describable *>(item)) {
        node.description = described->accessibleDescription();
        node.name = described->accessibleName();
        node.value = described->accessibleValue();
        node.role = itemName(item) == QLatin1String("RadarLoader") ? ControlRole::Picture : ControlRole::Chart;
        return node.description.isEmpty() ? std::nullopt : std::optional(node);
    }
    const QVariant role = item->data(kAccessibleRoleKey);
    if (!role.isValid())
        return std::nullopt;
    node.role = ControlRole(role.toInt());
    node.name = item->data(kAccessibleNameKey).toString();
    if (node.name.isEmpty())
        node.name = visibleText(item);
    node.description = item->data(kAccessibleDescriptionKey).toString();
    return node.name.isEmpty() && node.description.isEmpty() ? std::nullopt : std::optional(node);
}

QList<AccessibleNode> AccessibleTree::rowNodes(QGraphicsItem *list) const
{
    const QRectF stage = m_root.scene()->sceneRect();
    const QRectF view = shownArea(list, stage);
    QList<TextPiece> pieces;
    collectTexts(list, list, &pieces);
    std::stable_sort(pieces.begin(), pieces.end(),
                     [](const TextPiece &a, const TextPiece &b) { return a.rect.top() < b.rect.top(); });
    QList<AccessibleNode> rows;
    for (int i = 0; i < pieces.size(); ++i) {
        AccessibleNode row;
        row.item = list;
        row.row = i;
        row.role = ControlRole::ListItem;
        row.name = pieces[i].text;
        row.rect = QRectF(view.left(), pieces[i].rect.top(), view.width(), pieces[i].rect.height());
        row.tapPoint = QPointF(view.center().x(), pieces[i].rect.center().y());
        row.focusable = true; // the focus scrolls a row out of the list's view into it
        rows << row;
    }
    return rows;
}

std::optional<AccessibleNode> AccessibleTree::nodeOf(QGraphicsItem *item) const
{
    const QGraphicsScene &scene = *m_root.scene();
    const QRectF stage = scene.sceneRect();
    const TouchControlKind kind = touchControlKind(item);
    if (kind == TouchControlKind::None)
        return uncovered(scene, item, stage) ? chartNode(item) : std::nullopt;
    if (!reachable(scene, item, stage))
        return std::nullopt;
    if (kind == TouchControlKind::Single)
        return controlNode(item);
    AccessibleNode node;
    node.item = item;
    node.rect = item->sceneBoundingRect();
    if (kind == TouchControlKind::RowList) {
        node.role = ControlRole::List;
        node.children = rowNodes(item);
    } else {
        node.role = ControlRole::Dialog;
        node.name = visibleText(item); // its title and message
    }
    return node;
}

QList<AccessibleNode> AccessibleTree::build() const
{
    const QGraphicsScene &scene = *m_root.scene();
    const QRectF stage = scene.sceneRect();
    QHash<const QGraphicsItem *, AccessibleNode> nodes;
    QList<const QGraphicsItem *> order;
    for (QGraphicsItem *item : scene.items(Qt::AscendingOrder)) {
        if (!drawn(item))
            continue;
        if (const std::optional<AccessibleNode> node = nodeOf(item)) {
            nodes.insert(item, *node);
            order << item;
        }
    }
    // Nodes inside other nodes become their children, deepest first so that each arrives whole.
    const auto depth = [](const QGraphicsItem *item) {
        int d = 0;
        for (const QGraphicsItem *p = item->parentItem(); p; p = p->parentItem())
            ++d;
        return d;
    };
    std::stable_sort(order.begin(), order.end(), [&depth](const QGraphicsItem *a, const QGraphicsItem *b) {
        return depth(a) > depth(b);
    });
    QList<AccessibleNode> top;
    for (const QGraphicsItem *item : order) {
        const QGraphicsItem *owner = item->parentItem();
        while (owner && !nodes.contains(owner))
            owner = owner->parentItem();
        if (owner)
            nodes[owner].children << nodes.value(item);
        else
            top << nodes.value(item);
    }
    sortInReadingOrder(&top);
    // What scrolls is read where its viewport stands: a list scrolled under the header still
    // comes after the header's buttons.
    QList<QRectF> places;
    for (const AccessibleNode &n : top) {
        const QList<ScrollViewport *> scrollers = scrollersAround(n.item);
        places << (scrollers.isEmpty() ? n.rect : scrollers.last()->sceneBoundingRect() & stage);
    }
    QList<AccessibleNode> placed;
    for (int i : readingOrder(places))
        placed << top[i];
    return placed;
}

QList<AccessibleNode> AccessibleTree::focusOrder(const QList<AccessibleNode> &tree)
{
    QList<AccessibleNode> order;
    for (const AccessibleNode &node : tree) {
        if (node.focusable)
            order << node;
        order += focusOrder(node.children);
    }
    return order;
}

} // namespace brisquel
