#pragma once

#include "news/WebPane.h"

#include <QObject>
#include <QUrl>

#include <memory>

namespace brisquel {

class BrowserToolbar;
class Stage;

/// The in-app browser: a web view covering the stage below the toolbar band, with history.
/// The web engine is loaded from its own module the first time a browser is built; a run that
/// never opens one never loads it. Deleting the browser releases the view and the toolbar.
///
/// Only http and https addresses are opened (see BrowserPolicy.h); a page's attempt to go
/// anywhere else is refused, logged and reported through `refused`.
class InAppBrowser : public QObject {
    Q_OBJECT
public:
    /// `loadingText` is the toolbar's (translated) loading text, `refusedText` its notice for a
    /// refused navigation inside a page.
    InAppBrowser(Stage &stage, const QString &loadingText, const QString &refusedText,
                 QObject *parent = nullptr);
    ~InAppBrowser() override;

    /// Whether the web engine could be loaded; a browser without it shows nothing and closes.
    bool isUsable() const { return m_pane != nullptr; }
    /// Loads an address that isBrowsableAddress accepts.
    void load(const QUrl &url);
    /// Back one page, or `closeRequested` when there is none.
    void browserBack();
    /// Takes the view and the toolbar off the screen (before the browser is released).
    void hide();

    bool canGoBack() const;
    bool isLoading() const;
    QUrl url() const;
    QString title() const;
    BrowserToolbar *toolbar() const { return m_toolbar; }
    /// The web view widget over the stage; null without the engine.
    QWidget *view() const;

signals:
    /// The user asked to close the browser (close button, or back on its first page).
    void closeRequested();
    /// The device back key reached the browser.
    void backKey();
    /// A navigation the browser refused (its address).
    void refused(const QUrl &url);

private:
    void newsLoading();
    void newsLoadingComplete();

    Stage &m_stage;
    QString m_refusedText;
    BrowserToolbar *m_toolbar;
    WebPaneHooks m_hooks;
    std::unique_ptr<WebPane> m_pane;
    bool m_loading = false;
};

} // namespace brisquel
