#pragma once

#include <QRectF>
#include <QSizeF>

namespace brisquel {

/// Where the parts of a stage-drawn dialog go, in stage pixels. The panel is centred on the stage
/// and never taller than the stage minus its margins; a body taller than the room left is cut to
/// that room (lists then scroll).
struct DialogLayout {
    QRectF panel;
    QRectF title;    ///< the title text's band
    QRectF rule;     ///< the accent line under the title
    QRectF body;     ///< message or list rows
    QRectF buttons;  ///< the row of flat buttons (empty without buttons)
};

namespace DialogMetrics {
constexpr double kMarginPx = 24;       ///< stage edge to panel
constexpr double kPaddingPx = 16;      ///< panel edge to text
constexpr double kTitleBandPx = 64;
constexpr double kRulePx = 2;
constexpr double kButtonRowPx = 48;
constexpr double kListRowPx = 48;
constexpr double kToastBottomPx = 96;  ///< toast's distance from the stage's bottom edge
constexpr double kToastPaddingPx = 14;
constexpr double kToastRadiusPx = 12;
} // namespace DialogMetrics

/// `bodyHeightPx` is the height the message or the rows would like.
DialogLayout dialogLayout(const QSizeF &stage, double bodyHeightPx, bool hasButtons);

/// Index of the list row under `yInRowsPx` (measured from the top of the scrolled row content),
/// or -1 outside the rows.
int listRowAt(double yInRowsPx, int rowCount);

/// The scroll offset of the rows, in pixels (0 or negative), kept so the rows always fill the view.
double clampListScroll(double offsetPx, double rowsHeightPx, double viewHeightPx);

/// The scroll offset of the rows that brings `row` wholly into the view, the nearer edge first;
/// `offsetPx` when it is in view already.
double listScrollShowing(int row, int rowCount, double viewHeightPx, double offsetPx);

} // namespace brisquel
