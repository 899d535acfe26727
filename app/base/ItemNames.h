#pragma once

#include <QGraphicsItem>
#include <QGraphicsObject>
#include <QString>

namespace brisquel {

/// Names a scene item so that automation and tests can find it. QObject-based items use their
/// object name; plain items (pixmaps, shapes, texts) carry it in data slot 0.
inline void setItemName(QGraphicsItem *item, const QString &name)
{
    if (QGraphicsObject *o = item->toGraphicsObject())
        o->setObjectName(name);
    else
        item->setData(0, name);
}

inline QString itemName(const QGraphicsItem *item)
{
    if (const QGraphicsObject *o = item->toGraphicsObject())
        return o->objectName();
    return item->data(0).toString();
}

/// The first item below `root` (depth first) for which `matches` holds; null when none.
template <typename Predicate>
QGraphicsItem *findItem(const QGraphicsItem *root, const Predicate &matches)
{
    if (!root)
        return nullptr;
    for (QGraphicsItem *child : root->childItems()) {
        if (matches(child))
            return child;
        if (QGraphicsItem *found = findItem(child, matches))
            return found;
    }
    return nullptr;
}

/// The first item below `root` (depth first) with that name, of any kind; null when none.
inline QGraphicsItem *findItemNamed(const QGraphicsItem *root, const QString &name)
{
    return findItem(root, [&name](const QGraphicsItem *item) { return itemName(item) == name; });
}

} // namespace brisquel
