// The web pane on Qt WebEngine, inside the browser program (never in the app's own process).
#include "news/webengine/EnginePane.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWebEngineDownloadRequest>
#include <QWebEngineFileSystemAccessRequest>
#include <QWebEngineFullScreenRequest>
#include <QWebEngineHistory>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineRegisterProtocolHandlerRequest>
#include <QWebEngineSettings>
#include <QWebEngineView>

namespace brisquel {

namespace {

// Answers the engine's questions for EnginePane: whether a navigation may go on is asked of the
// hooks, while permission, full screen, protocol handler and file system requests are turned down
// without asking them.
class GuardedPage : public QWebEnginePage {
public:
    // Keeps a reference to the hooks, so they must outlive the page. EnginePane passes its own
    // copy, not the argument its caller gave.
    GuardedPage(const WebPaneHooks &hooks, QWebEngineProfile *profile, QObject *parent)
        : QWebEnginePage(profile, parent), m_hooks(hooks)
    {
        connect(this, &QWebEnginePage::featurePermissionRequested, this,
                [this](const QUrl &origin, Feature feature) {
                    setFeaturePermission(origin, feature, PermissionDeniedByUser);
                });
        connect(this, &QWebEnginePage::fullScreenRequested, this,
                [](QWebEngineFullScreenRequest request) { request.reject(); });
        connect(this, &QWebEnginePage::registerProtocolHandlerRequested, this,
                [](QWebEngineRegisterProtocolHandlerRequest request) { request.reject(); });
        connect(this, &QWebEnginePage::fileSystemAccessRequested, this,
                [](QWebEngineFileSystemAccessRequest request) { request.reject(); });
    }

protected:
    // The engine needs the answer as the return value, so allowNavigation must decide before it
    // returns. A refused address is reported first and then dropped, and the current page stays.
    bool acceptNavigationRequest(const QUrl &url, NavigationType, bool isMainFrame) override
    {
        if (m_hooks.allowNavigation(url, isMainFrame))
            return true;
        m_hooks.refused(url);
        return false;
    }
    QWebEnginePage *createWindow(WebWindowType) override { return nullptr; } // no pop-ups

private:
    const WebPaneHooks &m_hooks;
};

// Joins the view, its page and its profile behind WebPane: calls go down to the view, the page's
// signals go back up through the hooks. It is also an event filter on the whole application, which
// the destructor takes off again.
class EnginePane : public QObject, public WebPane {
public:
    EnginePane(const WebPaneHooks &hooks, QWidget *parent)
        : m_hooks(hooks),
          m_profile(new QWebEngineProfile(this)), // off the record: nothing kept on disk
          m_view(new QWebEngineView(parent))
    {
        // Connected on the profile, because that is where the engine announces downloads,
        // whichever page began them.
        connect(m_profile, &QWebEngineProfile::downloadRequested, this,
                [](QWebEngineDownloadRequest *download) { download->cancel(); });
        // The view is the page's parent, so deleting the view deletes the page too; the destructor
        // relies on this.
        m_page = new GuardedPage(m_hooks, m_profile, m_view);
        // These settings belong to the page and are in place before the first load, since nothing
        // is loaded until load() is called.
        QWebEngineSettings *settings = m_page->settings();
        settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
        settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
        settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
        settings->setAttribute(QWebEngineSettings::PluginsEnabled, false);
        settings->setAttribute(QWebEngineSettings::FullScreenSupportEnabled, false);
        settings->setAttribute(QWebEngineSettings::ScreenCaptureEnabled, false);
        settings->setAttribute(QWebEngineSettings::AllowRunningInsecureContent, false);
        settings->setAttribute(QWebEngineSettings::AllowGeolocationOnInsecureOrigins, false);
        settings->setAttribute(QWebEngineSettings::AllowWindowActivationFromJavaScript, false);
        settings->setAttribute(QWebEngineSettings::NavigateOnDropEnabled, false);
        // Never hand an address of another scheme to the desktop's own handlers.
        settings->setUnknownUrlSchemePolicy(QWebEngineSettings::DisallowUnknownUrlSchemes);
        m_view->setPage(m_page);
        // Its menu would offer new windows, saving and page sources.
        m_view->setContextMenuPolicy(Qt::NoContextMenu);
        connect(m_page, &QWebEnginePage::loadStarted, this, [this] { m_hooks.loadStarted(); });
        connect(m_page, &QWebEnginePage::loadFinished, this, [this](bool ok) { m_hooks.loadFinished(ok); });
        connect(m_page, &QWebEnginePage::urlChanged, this, [this] { m_hooks.urlChanged(); });
        connect(m_page, &QWebEnginePage::titleChanged, this, [this] { m_hooks.titleChanged(); });
        // Installed on the application, not on the view, because key events go to the focused
        // widget, which can be a child that the engine puts inside the view later.
        qApp->installEventFilter(this);
    }

    // Deletes the view by hand because the profile is a child of this object and goes only in the
    // QObject base destructor, after this body. The page, a child of the view, is then already
    // gone, and the hooks it refers to are still alive.
    ~EnginePane() override
    {
        qApp->removeEventFilter(this);
        // The page must go before its profile.
        delete m_view;
    }

    QWidget *widget() override { return m_view; }
    void load(const QUrl &url) override { m_view->load(url); }
    bool canGoBack() const override { return m_view->history()->canGoBack(); }
    void back() override { m_view->back(); }
    QUrl url() const override { return m_view->url(); }
    QString title() const override { return m_view->title(); }

protected:
    // The device back key (Escape on a desktop) reaches the focused page first; Backspace stays
    // the page's, for its text fields.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The widget test also makes the casts below valid; key events for windows and other
        // objects pass through untouched.
        if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
            return false;
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() != Qt::Key_Escape && key->key() != Qt::Key_Back)
            return false;
        // isAncestorOf is false for the view itself, hence the second comparison. Keys for widgets
        // outside the view go on as usual.
        if (!m_view->isAncestorOf(static_cast<QWidget *>(watched)) && watched != m_view)
            return false;
        // A held key reports back once; its repeats are swallowed as well, so the page sees none
        // of them.
        if (!key->isAutoRepeat())
            m_hooks.backKey();
        return true;
    }

private:
    // A copy, because the caller's object may be a temporary, as in BrowserProgram, and is gone
    // once createEnginePane returns.
    WebPaneHooks m_hooks;
    QWebEngineProfile *m_profile;
    QWebEngineView *m_view;
    GuardedPage *m_page = nullptr;
};

} // namespace

std::unique_ptr<WebPane> createEnginePane(const WebPaneHooks &hooks, QWidget *parent)
{
    return std::make_unique<EnginePane>(hooks, parent);
}

} // namespace brisquel
