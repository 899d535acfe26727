#pragma once

namespace brisquel {

class SessionZoomView;

/// What a session forecast needs of the panel that holds it: the enlarged session view it fills
/// on a tap, and the switch between the three small forecasts and that view.
class SessionZoomHost {
public:
    virtual ~SessionZoomHost() = default;
    virtual SessionZoomView *sessionZoom() = 0;
    virtual void toggleSessions() = 0;
};

} // namespace brisquel
