#pragma once

#include "app/base/Taps.h"

#include <QList>
#include <QPointF>
#include <QString>

#include <optional>

namespace brisquel {

/// The line icon drawn at the left of a slide-menu entry.
enum class MenuIcon { Home, TrackInfo, News, Radar, Standings, Calendar, Results, History,
                      Stream, Settings, Exit };

/// One slide-menu entry: the number a tap dispatches, the English title (translated when shown),
/// the usage page view and event label of the choice, and where it sits.
struct MenuEntry {
    int number;
    QString title;
    QString pageView;
    QString eventLabel;
    MenuIcon icon;
    bool fromBottom;   ///< placed from the bottom of the stage
    int offsetPx;      ///< y from the top, or distance of the top edge from the stage bottom
};

/// Slide-menu entries and header buttons: 300 ms, 30 px horizontally.
inline constexpr TapLimits kMenuEntryTap{300, 30, std::numeric_limits<qreal>::infinity()};

/// First entry's y and the entry pitch, in whole pixels.
inline constexpr int kMenuFirstEntryY = 64;
inline constexpr int kMenuEntryPitch = 52;
/// Closed and never-opened x of the menu, and the slide's duration in milliseconds.
inline constexpr int kMenuClosedX = -340;
inline constexpr int kMenuHiddenX = -400;
inline constexpr int kMenuSlideMs = 400;

/// The eleven entries, top to bottom.
const QList<MenuEntry> &menuEntries();
/// The entry of a menu number; none for numbers not in the menu.
std::optional<MenuEntry> menuEntry(int number);
/// An entry's y on a stage `stageHeightPx` high.
int menuEntryY(const MenuEntry &entry, int stageHeightPx);

/// What a pointer move does to the menu.
enum class SwipeAction { None, Open, Close };
/// The swipe decision for a touch that began at `start` and is now at `now` (stage pixels):
/// a rightward swipe starting within 100 px of the left edge opens the hidden menu unless it
/// began on the week chart (which scrolls sideways itself); a leftward one closes the open menu.
SwipeAction swipeAction(const QPointF &start, const QPointF &now, bool menuOpen,
                        bool startedOnWeekChart);

} // namespace brisquel
