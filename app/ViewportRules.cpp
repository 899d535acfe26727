/*
 * Works out when a scroll hint reacts and where it stands; the position divides by the scroll
 * range, so that must not be zero.
 */
#include "app/ViewportRules.h"

namespace brisquel {

bool scrollHintActive(double contentHeightPx, double viewportHeightPx)
{
    return contentHeightPx - viewportHeightPx > 40;
}

double scrollHintY(double viewportY, double scrolledPx, double viewportHeightPx,
                   double hintHeightPx, double contentHeightPx)
{
    return viewportY
        + scrolledPx * (viewportHeightPx - hintHeightPx) / (contentHeightPx - viewportHeightPx);
}

} // namespace brisquel
