#pragma once

#include <QGraphicsObject>
#include <QList>
#include <QPointer>

#include <utility>

namespace brisquel {

class NativeDialogs;

/// A screen the root shows one at a time: a panel of the main viewport's content area, or the
/// settings screen over the stage. A panel owns the work it starts: the download queues, timers
/// and tweens that are QObject children of it or of its items, and the dialogs it opened through
/// ownDialog(). When the root removes it, leave() stops all of that at once: the queues are
/// cancelled, the timers and tweens stopped, the dialogs closed without an answer. From then on
/// live() is false, and whatever the panel still receives (a queued call, a one-shot timer)
/// changes nothing when it goes through whileLive() or asks live() first.
///
/// The kept panels (home, calendar) come back: enter() lets them work again and resumes the
/// downloads that leave() stopped; their leaving() and entering() hooks do the rest.
class Panel : public QGraphicsObject {
    Q_OBJECT
public:
    explicit Panel(QGraphicsItem *parent = nullptr);
    ~Panel() override;

    /// Whether the panel may still change anything: not left since it was built or entered.
    bool live() const { return !m_left; }
    /// Stops everything the panel owns; safe to call again.
    void leave();
    /// Makes a left panel live again and resumes its stopped downloads.
    void enter();

    /// Closes the dialog `id` of `dialogs` without an answer when the panel leaves.
    void ownDialog(NativeDialogs &dialogs, int id);

    /// `f` as a callback that does nothing once the panel has gone or left.
    template <typename F>
    auto whileLive(F f)
    {
        return [panel = QPointer<Panel>(this), f = std::move(f)](auto &&...args) {
            if (panel && panel->live())
                f(std::forward<decltype(args)>(args)...);
        };
    }

    /// Whether `object` is a panel that has left (false for anything else).
    static bool hasLeft(const QObject *object);

protected:
    /// What a panel stops beyond its queues, timers, tweens and dialogs.
    virtual void leaving() {}
    /// What a kept panel starts again beyond its stopped downloads.
    virtual void entering() {}

private:
    /// The QObjects that carry the panel's work: itself and its items' objects.
    QList<QObject *> owners() const;

    struct OwnedDialog {
        QPointer<NativeDialogs> dialogs;
        int id;
    };
    QList<OwnedDialog> m_dialogs;
    bool m_left = false;
};

} // namespace brisquel
