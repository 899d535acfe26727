#pragma once

#include <QGraphicsItem>

namespace brisquel {

/// Marks a drawn item that a finger uses (a button, a row, an entry): the keyboard focus and
/// the screen reader walk these. Items that take touches only to block them stay unmarked.
/// A row list is one item whose text lines are the rows a tap picks; a panel holds controls and
/// takes the touches between them (a dialog's).
enum class TouchControlKind { None = 0, Single = 1, RowList = 2, Panel = 3 };
inline constexpr int kTouchControlKey = 0x5443;

/// The control that Space uses while no control has the focus (the radar's play and pause).
inline constexpr int kSpaceControlKey = 0x5453;

/// A row list that scrolls its rows itself (a list dialog's): the keyboard brings the row it
/// moves to into view.
class RowScroller {
public:
    virtual ~RowScroller() = default;
    virtual void showRow(int row) = 0;
};

inline void markTouchControl(QGraphicsItem *item, TouchControlKind kind = TouchControlKind::Single)
{
    item->setData(kTouchControlKey, int(kind));
}

inline TouchControlKind touchControlKind(const QGraphicsItem *item)
{
    return TouchControlKind(item->data(kTouchControlKey).toInt());
}

} // namespace brisquel
