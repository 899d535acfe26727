#pragma once

#include <QByteArray>
#include <QObject>
#include <QVariant>

#include <functional>

class QVariantAnimation;

namespace brisquel {

/// Easing curves of the app's slides and fades.
enum class Easing {
    ExpoOut, ///< fast start, long soft stop (menu slides)
    ExpoInOut, ///< soft start and stop, fast in the middle (stream rows)
    BackIn,  ///< a short pull back, then away (scroll-hint fades)
    Linear
};

/// A one-shot tween of a QObject property, or of a callback fed with the eased value. It runs
/// on the event loop, deletes itself when it ends and then calls its completion callback.
/// Starting a property tween stops a running one on the same target and property (that one's
/// completion callback is not called), so a slide can be reversed half way.
class Tween : public QObject {
    Q_OBJECT
public:
    using Done = std::function<void()>;
    using Step = std::function<void(qreal value)>;

    /// Moves `target`'s `property` to `to` over `durationMs` milliseconds. The tween is a child of
    /// the target and dies with it.
    static Tween *to(QObject *target, const QByteArray &property, const QVariant &to,
                     int durationMs, Easing easing, Done done = {});
    /// Feeds `step` with values from `from` to `to` over `durationMs` milliseconds; `owner`
    /// (optional) ends the tween when it is destroyed.
    static Tween *call(Step step, qreal from, qreal to, int durationMs, Easing easing,
                       Done done = {}, QObject *owner = nullptr);

    /// Stops the running tween of `target`'s `property`, if any, without calling its completion.
    static void stopTweenOf(QObject *target, const QByteArray &property);

    /// Stops at the current value; the completion callback is not called.
    void stop();

    /// Number of tweens running in the process (for idle checks).
    static int running();

    ~Tween() override;

private:
    Tween(QObject *parent, QVariantAnimation *animation, Easing easing, int durationMs, Done done);
    void finish();
    void retire(); ///< no longer counted as running

    QVariantAnimation *m_animation;
    Done m_done;
    QByteArray m_property;
    bool m_counted = true;
};

} // namespace brisquel
