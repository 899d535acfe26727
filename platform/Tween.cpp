/*
 * Runs timed animations that either write a property of an object or feed a step function, and
 * calls a completion at the end. Each tween is a child of its target or owner, holds its own
 * animation and deletes itself once finished or stopped. Both endings go through retire(), which
 * takes the tween out of the shared running count.
 */
#include "platform/Tween.h"

#include <QEasingCurve>
#include <QVariantAnimation>

namespace brisquel {

namespace {

int g_running = 0;

QEasingCurve curveOf(Easing easing)
{
    switch (easing) {
    case Easing::ExpoOut:
        return QEasingCurve::OutExpo;
    case Easing::ExpoInOut:
        return QEasingCurve::InOutExpo;
    case Easing::BackIn:
        return QEasingCurve::InBack;
    case Easing::Linear:
        break;
    }
    return QEasingCurve::Linear;
}

} // namespace

Tween::Tween(QObject *parent, QVariantAnimation *animation, Easing easing, int durationMs,
             Done done)
    : QObject(parent), m_animation(animation), m_done(std::move(done))
{
    ++g_running;
    m_animation->setParent(this);
    m_animation->setEasingCurve(curveOf(easing));
    m_animation->setDuration(qMax(0, durationMs));
    connect(m_animation, &QVariantAnimation::finished, this, &Tween::finish);
}

Tween::~Tween()
{
    // Reached still counted when the target is deleted in mid-run; the completion is then not
    // called.
    if (m_counted)
        --g_running;
}

Tween *Tween::to(QObject *target, const QByteArray &property, const QVariant &to, int durationMs,
                 Easing easing, Done done)
{
    stopTweenOf(target, property);
    // Read after the old tween has stopped, so the new one carries on from wherever the property
    // stands.
    const QVariant from = target->property(property.constData());
    QVariant end = to;
    // Start and end must have the same type to be interpolated: an int 1 for a double property
    // becomes 1.0.
    end.convert(from.metaType());

    auto *animation = new QVariantAnimation;
    animation->setStartValue(from);
    animation->setEndValue(end);
    auto *tween = new Tween(target, animation, easing, durationMs, std::move(done));
    tween->m_property = property;
    connect(animation, &QVariantAnimation::valueChanged, tween,
            [target, property](const QVariant &value) {
                target->setProperty(property.constData(), value);
            });
    // Comes after the connections, because a tween of duration 0 finishes inside start().
    animation->start();
    return tween;
}

Tween *Tween::call(Step step, qreal from, qreal to, int durationMs, Easing easing, Done done,
                   QObject *owner)
{
    auto *animation = new QVariantAnimation;
    animation->setStartValue(from);
    animation->setEndValue(to);
    auto *tween = new Tween(owner, animation, easing, durationMs, std::move(done));
    connect(animation, &QVariantAnimation::valueChanged, tween,
            [step = std::move(step)](const QVariant &value) { step(value.toReal()); });
    animation->start();
    return tween;
}

void Tween::stopTweenOf(QObject *target, const QByteArray &property)
{
    const auto tweens = target->findChildren<Tween *>(QString(), Qt::FindDirectChildrenOnly);
    for (Tween *tween : tweens) {
        if (tween->m_property == property)
            tween->stop();
    }
}

void Tween::stop()
{
    m_done = {};
    // Cuts both the value updates and finish(), so the property stays where it is.
    m_animation->disconnect(this);
    m_animation->stop();
    retire();
    deleteLater();
}

void Tween::retire()
{
    if (m_counted) {
        m_counted = false;
        --g_running;
    }
    // The tween remains a child of the target until the event loop deletes it; without a name
    // stopTweenOf passes it over.
    m_property.clear();
}

int Tween::running()
{
    return g_running;
}

void Tween::finish()
{
    // Retired before the completion runs, so a completion that starts the next tween on the
    // same property neither stops this one nor sees a stale count.
    retire();
    // Held locally, as the completion may delete the target and this tween with it.
    Done done = std::move(m_done);
    deleteLater();
    if (done)
        done();
}

} // namespace brisquel
