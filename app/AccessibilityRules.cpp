/*
 * Holds the rules for naming, ordering and moving between controls as functions of plain values,
 * with no access to the scene. The tree builder uses the name rules and the reading order; the
 * keyboard code uses the steps and the scroll position. Rectangles are referred to by index, and
 * -1 means there is nowhere to go.
 */
#include "app/AccessibilityRules.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <limits>

namespace brisquel {

// The order of the tests decides: a check box wins over any name. The patterns are anchored, so
// "button7" is a menu entry while "button" and "shareButton" fall through to a plain button.
ControlRole controlRoleOf(const QString &itemName, bool hasCheckBox)
{
    static const QRegularExpression menuEntry(QStringLiteral("^button\\d+$"));
    static const QRegularExpression listEntry(QStringLiteral("^(tile_\\d+|newsTile.*|streamRow.*|tweet.*|dialogRow.*)$"));
    if (hasCheckBox)
        return ControlRole::CheckBox;
    if (menuEntry.match(itemName).hasMatch())
        return ControlRole::MenuItem;
    if (listEntry.match(itemName).hasMatch())
        return ControlRole::ListItem;
    static const QSet<QString> selectionBars{QStringLiteral("selectionBar"), QStringLiteral("selectionBar_ts"),
                                             QStringLiteral("newSelection"), QStringLiteral("classSelector"),
                                             QStringLiteral("classButton"), QStringLiteral("selectTrack"),
                                             QStringLiteral("selectSession")};
    if (selectionBars.contains(itemName))
        return ControlRole::SelectionBar;
    return ControlRole::Button;
}

QString shortControlName(const QString &itemName)
{
    static const QHash<QString, QString> names{
            {QStringLiteral("menuButton"), QStringLiteral("Menu")},
            {QStringLiteral("shareButton"), QStringLiteral("Share")},
            {QStringLiteral("calendarButton"), QStringLiteral("Add to calendar")},
            {QStringLiteral("panelExit_btn"), QStringLiteral("Close")},
            {QStringLiteral("browserBack_btn"), QStringLiteral("Back")},
            {QStringLiteral("browserClose_btn"), QStringLiteral("Close")},
            {QStringLiteral("radarPlay"), QStringLiteral("Play or pause")},
            {QStringLiteral("selectTrack"), QStringLiteral("Select track")},
            {QStringLiteral("selectSession"), QStringLiteral("Select Session")},
            // A surface over the track info's bar, beside its text.
            {QStringLiteral("selectionBar_ts"), QStringLiteral("Press to select a different Grand Prix")},
    };
    // An unknown name gives an empty string, which makes controlNode fall back to the text drawn
    // inside the control.
    return names.value(itemName);
}

bool isTouchBlocker(const QString &itemName)
{
    return itemName == QLatin1String("menushader") || itemName == QLatin1String("backbg");
}

QList<int> readingOrder(const QList<QRectF> &rects, double rowSlackPx)
{
    QList<int> byTop(rects.size());
    for (int i = 0; i < rects.size(); ++i)
        byTop[i] = i;
    std::stable_sort(byTop.begin(), byTop.end(),
                     [&rects](int a, int b) { return rects[a].top() < rects[b].top(); });
    QList<int> order;
    for (int start = 0; start < byTop.size();) {
        const double rowTop = rects[byTop[start]].top();
        int end = start;
        // The slack counts from the row's first rectangle, so rows cannot chain: with tops 10, 16
        // and 22 and a slack of 8, the limit is 18 and 22 starts a new row. rowSlackPx must not be
        // negative, or a row would stay empty and the loop would not advance.
        while (end < byTop.size() && rects[byTop[end]].top() <= rowTop + rowSlackPx)
            ++end;
        QList<int> row = byTop.mid(start, end - start);
        std::stable_sort(row.begin(), row.end(),
                         [&rects](int a, int b) { return rects[a].left() < rects[b].left(); });
        order += row;
        start = end;
    }
    return order;
}

int nextInDirection(const QList<QRectF> &rects, int current, MoveDirection direction)
{
    if (current < 0 || current >= rects.size())
        return -1;
    const QPointF from = rects[current].center();
    int best = -1;
    double bestScore = std::numeric_limits<double>::infinity();
    for (int i = 0; i < rects.size(); ++i) {
        if (i == current)
            continue;
        const QPointF d = rects[i].center() - from;
        const bool vertical = direction == MoveDirection::Up || direction == MoveDirection::Down;
        const double along = vertical ? d.y() : d.x();
        const double across = vertical ? d.x() : d.y();
        const bool ahead = (direction == MoveDirection::Down || direction == MoveDirection::Right) ? along > 0.5
                                                                                                   : along < -0.5;
        if (!ahead)
            continue;
        // Going Down from (100, 100), a centre at (100, 160) scores 60 and one at (130, 110)
        // scores 10 + 2 * 30 = 70, so the one straight below wins. On a tie the earlier index
        // stays.
        const double score = std::abs(along) + 2 * std::abs(across);
        if (score < bestScore) {
            bestScore = score;
            best = i;
        }
    }
    return best;
}

int tabStep(int count, int current, bool backwards)
{
    if (count <= 0)
        return -1;
    if (current < 0 || current >= count)
        return backwards ? count - 1 : 0;
    // Stepping back adds count - 1 so the remainder never sees a negative number: from 0 of 5, (0
    // + 4) % 5 is 4.
    return (current + (backwards ? count - 1 : 1)) % count;
}

double scrollToShow(double top, double height, double frame, double position)
{
    if (top < position)
        return top;
    if (top + height > position + frame)
        return std::min(top, top + height - frame);
    return position;
}

} // namespace brisquel
