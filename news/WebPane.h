#pragma once

#include <QString>
#include <QUrl>

#include <functional>

class QWidget;

namespace brisquel {

/// What a web pane tells its owner, as plain calls.
struct WebPaneHooks {
    std::function<void()> loadStarted;             ///< the view starts to change location
    std::function<void(bool ok)> loadFinished;     ///< a page (or the engine's error page) is shown
    std::function<void()> urlChanged;              ///< the shown address (and so the history) changed
    std::function<void()> titleChanged;            ///< the shown page's title changed
    /// Whether the pane may go to this address (main frame or a frame inside the page).
    std::function<bool(const QUrl &url, bool mainFrame)> allowNavigation;
    std::function<void(const QUrl &url)> refused;  ///< a navigation that allowNavigation refused
    std::function<void()> backKey;                 ///< the device back key while the pane has focus
};

/// One embedded web view with its history. It opens no windows, downloads nothing and grants no
/// permission (camera, microphone, location, notifications, ...) to pages; its profile keeps
/// nothing on disk. Deleting the pane releases the view, its page and its profile.
class WebPane {
public:
    virtual ~WebPane() = default;
    virtual QWidget *widget() = 0;
    virtual void load(const QUrl &url) = 0;
    virtual bool canGoBack() const = 0;
    virtual void back() = 0;
    virtual QUrl url() const = 0;
    virtual QString title() const = 0;
};

} // namespace brisquel
