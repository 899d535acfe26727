/*
 * Holds the slide menu's fixed table of entries and decides what a swipe does to the menu. Entries
 * carry an offset from the top or the bottom of the stage, so their y is settled only when
 * menuEntryY() gets the stage height. menuEntry() searches by number, which does not follow the
 * order of the list.
 */
#include "app/MenuRules.h"

#include <cmath>

namespace brisquel {

namespace {

MenuEntry topEntry(int row, int number, const char *title, const char *pageView,
                   const char *eventLabel, MenuIcon icon)
{
    // Row 8, the last one counted from the top, lies at 64 + 52 * 8 = 480.
    return {number, QString::fromUtf8(title), QString::fromUtf8(pageView),
            QString::fromUtf8(eventLabel), icon, false, kMenuFirstEntryY + kMenuEntryPitch * row};
}

MenuEntry bottomEntry(int rowsFromBottom, int number, const char *title, const char *pageView,
                      const char *eventLabel, MenuIcon icon)
{
    // One row from the bottom on an 800 px stage ends up at 800 - 52 = 748.
    return {number, QString::fromUtf8(title), QString::fromUtf8(pageView),
            QString::fromUtf8(eventLabel), icon, true, kMenuEntryPitch * rowsFromBottom};
}

} // namespace

const QList<MenuEntry> &menuEntries()
{
    static const QList<MenuEntry> entries{
        topEntry(0, 7, "Upcoming", "Upcoming", "Upcoming", MenuIcon::Home),
        topEntry(1, 1, "Track info & Stats", "TrackInfo", "TrackInfo", MenuIcon::TrackInfo),
        topEntry(2, 3, "News", "News", "News", MenuIcon::News),
        topEntry(3, 5, "Weather radar", "Radar", "Radar", MenuIcon::Radar),
        topEntry(4, 2, "Standings", "Standings", "Standings", MenuIcon::Standings),
        topEntry(5, 4, "Calendar", "Calendar", "Calendar", MenuIcon::Calendar),
        topEntry(6, 6, "Results", "RaceHistory", "RaceHistory", MenuIcon::Results),
        topEntry(7, 8, "Weather history", "WeatherHistory", "weatherHistory", MenuIcon::History),
        topEntry(8, 11, "TeamStream", "TeamStream", "TeamStream", MenuIcon::Stream),
        bottomEntry(2, 10, "Settings", "Settingspage_Loaded", "Settings page loaded",
                    MenuIcon::Settings),
        bottomEntry(1, 12, "Exit", "Exit app", "Exit app through menu", MenuIcon::Exit),
    };
    return entries;
}

std::optional<MenuEntry> menuEntry(int number)
{
    for (const MenuEntry &entry : menuEntries()) {
        if (entry.number == number)
            return entry;
    }
    return std::nullopt;
}

int menuEntryY(const MenuEntry &entry, int stageHeightPx)
{
    return entry.fromBottom ? stageHeightPx - entry.offsetPx : entry.offsetPx;
}

SwipeAction swipeAction(const QPointF &start, const QPointF &now, bool menuOpen,
                        bool startedOnWeekChart)
{
    const qreal dx = now.x() - start.x();
    const qreal dy = std::abs(start.y() - now.y());
    // From (20, 300) to (130, 330) dx is 110 and dy 30, which opens a closed menu. The limits are
    // strict, so a dx of exactly 100 does nothing.
    if (start.x() < 100 && !menuOpen) {
        return dx > 100 && dy < 50 && !startedOnWeekChart ? SwipeAction::Open : SwipeAction::None;
    }
    // Closing has no limit on where the touch began, and it allows more vertical drift than
    // opening.
    return dx < -40 && dy < 125 && menuOpen ? SwipeAction::Close : SwipeAction::None;
}

} // namespace brisquel
