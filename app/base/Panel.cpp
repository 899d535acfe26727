/*
 * Switches a panel between live and left, and stops the work it owns on leaving. owners() finds
 * the objects whose queues, timers and tweens are reached, while dialogs come from the list
 * ownDialog() fills. m_left makes repeated calls of leave() or enter() do nothing, and the hooks
 * run last.
 */
#include "app/base/Panel.h"

#include "platform/Dialogs.h"
#include "platform/DownloadQueue.h"
#include "platform/Tween.h"

#include <QTimer>

namespace brisquel {

Panel::Panel(QGraphicsItem *parent) : QGraphicsObject(parent) {}

Panel::~Panel() = default;

QList<QObject *> Panel::owners() const
{
    QList<QObject *> out{const_cast<Panel *>(this)};
    const QList<QGraphicsItem *> items = childItems();
    QList<QGraphicsItem *> pending = items;
    while (!pending.isEmpty()) {
        QGraphicsItem *item = pending.takeLast();
        // A plain item has no QObject side, but objects may sit below it, so its children are
        // still walked.
        if (QGraphicsObject *object = item->toGraphicsObject())
            out.append(object);
        pending.append(item->childItems());
    }
    return out;
}

void Panel::leave()
{
    if (m_left)
        return;
    // Set before anything stops, so a callback set off below already finds live() false.
    m_left = true;
    for (QObject *owner : owners()) {
        for (DownloadQueue *queue : owner->findChildren<DownloadQueue *>())
            queue->cancel();
        for (QTimer *timer : owner->findChildren<QTimer *>())
            timer->stop();
        for (Tween *tween : owner->findChildren<Tween *>())
            tween->stop();
    }
    // Emptied first, so a dialog recorded while these close cannot disturb the loop.
    for (const OwnedDialog &dialog : std::exchange(m_dialogs, {})) {
        if (dialog.dialogs)
            dialog.dialogs->closeDialog(dialog.id);
    }
    leaving();
}

void Panel::enter()
{
    if (!m_left)
        return;
    m_left = false;
    for (QObject *owner : owners()) {
        for (DownloadQueue *queue : owner->findChildren<DownloadQueue *>())
            queue->resume();
    }
    entering();
}

void Panel::ownDialog(NativeDialogs &dialogs, int id)
{
    m_dialogs.append({&dialogs, id});
}

bool Panel::hasLeft(const QObject *object)
{
    const auto *panel = qobject_cast<const Panel *>(object);
    return panel && !panel->live();
}

} // namespace brisquel
