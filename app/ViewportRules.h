#pragma once

namespace brisquel {

/// The scroll hint reacts only when the content is more than 40 px taller than the viewport.
bool scrollHintActive(double contentHeightPx, double viewportHeightPx);
/// The hint's stage y at scroll position `scrolledPx` (how far the content has moved up): it
/// travels from the viewport's top to its bottom as the content scrolls through its range.
double scrollHintY(double viewportY, double scrolledPx, double viewportHeightPx,
                   double hintHeightPx, double contentHeightPx);

} // namespace brisquel
