#pragma once

#include "app/base/Taps.h"

#include <functional>

namespace brisquel {

/// The small button "calendarButton" beside a weekend's dates that puts its sessions into the
/// user's calendar: a flat white calendar sheet with a plus, in the look of the header buttons,
/// on a touch target larger than the icon. It takes the touches on it, so a tap on it is never
/// also a tap on the block below.
class CalendarButton : public TapArea {
public:
    /// Touch target side (pixels); the icon is drawn in its middle.
    static constexpr qreal kSizePx = 44;

    CalendarButton(std::function<void()> onTap, QGraphicsItem *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;
};

} // namespace brisquel
