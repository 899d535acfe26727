#pragma once

#include "platform/ScrollViewport.h"

#include <QPointer>
#include <QString>

namespace brisquel {

class AppRoot;

/// The main screen's vertical scroll area under the header bar. Its content area holds the one
/// panel shown; the scroll hint at the right edge follows the scroll position.
///
/// The content area never owns the panels placed in it: clear() only takes them out of the
/// scene, so the kept panels (home, calendar) survive, and whoever built a panel deletes it.
/// It is the one place where panels come and go: clear() makes every panel it takes out leave
/// (its downloads, timers, tweens and dialogs stop, and it changes nothing from then on), and
/// place() makes a kept panel live again.
class MainViewport : public ScrollViewport {
    Q_OBJECT
public:
    /// Frame width in pixels: wide enough never to clip sideways.
    static constexpr qreal kWidthPx = 9000;
    /// Height in pixels of the "small" size and before the first sizing.
    static constexpr qreal kSmallHeightPx = 286.55;
    /// The small-screen backdrop: x 0, y 118, stage width wide, 630 high (stage pixels).
    static constexpr qreal kBackdropY = 118;
    static constexpr qreal kBackdropHeightPx = 630;

    /// The root places the viewport at y = header height; the "big" size fills the stage below
    /// that y.
    explicit MainViewport(AppRoot &root, QGraphicsItem *parent = nullptr);
    ~MainViewport() override;

    /// The content area "_contentContainer".
    QGraphicsObject *contentArea() const { return m_contentArea; }
    /// Puts a panel into the content area at (x, 0); a panel that had left is live again.
    void place(QGraphicsItem *panel, qreal x);
    /// Takes every child out of the content area and out of the scene, without deleting any; the
    /// panels among them leave.
    void clear();
    /// The panels in the content area leave but stay in view (the run has ended).
    void leavePanels();
    /// Whether `panel` is in the content area now.
    bool shows(const QGraphicsItem *panel) const;
    /// The panel in the content area (the first one placed); null when it is empty.
    QGraphicsObject *shownPanel() const;
    /// The root's small-screen flag, which decides whether the backdrop is laid.
    void setSmallScreen(bool small) { m_smallScreen = small; }

    /// Sizes the viewport: "big" fills the stage under the header, anything else is 286.55 high.
    /// With `endCall` false it first scrolls to the top; with `endCall` true it lays the
    /// transparent backdrop beneath the viewport when `backpaper` is set on a small screen and
    /// removes it otherwise. Then it measures the content again and redraws. `cacheBMP` is part
    /// of the call's form only: the panels cache their own finished drawings.
    void toggleViewportSize(const QString &size, bool backpaper, bool endCall = true,
                            bool cacheBMP = false);

    /// After loading: when the content scrolls, the hint fades out over 7 s (back ease-in);
    /// when it does not, the hint is hidden, as there is nothing to hint at.
    void introduceScrollHint();
    /// The scroll hint "trackScroll_mc".
    QGraphicsObject *scrollHint() const { return m_hint; }
    /// The small-screen backdrop while it lies beneath the viewport; null otherwise.
    QGraphicsObject *backdrop() const { return m_backdrop; }

private:
    bool hintActive() const;
    void onScrollStarted();
    void onScrollChanged(qreal position);
    void onScrollEnded();
    void fadeHint(int durationMs);
    void layBackdrop();
    void removeBackdrop();

    AppRoot &m_root;
    bool m_smallScreen = false;
    QGraphicsObject *m_contentArea;
    QGraphicsObject *m_hint;
    /// Owned by the viewport's parent (or the scene) like any sibling, which may delete it first
    /// when the scene goes; the guard then forgets it.
    QPointer<QGraphicsObject> m_backdrop;
};

} // namespace brisquel
