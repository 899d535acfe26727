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

/// The first item below `root` (depth first) with that name, of any kind; null when none.
inline QGraphicsItem *findItemNamed(const QGraphicsItem *root, const QString &name)
{
    for (QGraphicsItem *child : root->childItems()) {
        if (itemName(child) == name)
            return child;
        if (QGraphicsItem *found = findItemNamed(child, name))
            return found;
    }
    return nullptr;
}

} // namespace brisquel
