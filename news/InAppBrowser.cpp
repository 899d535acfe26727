#include "news/InAppBrowser.h"

#include "news/BrowserPolicy.h"
#include "news/BrowserToolbar.h"
#include "platform/InstalledFiles.h"
#include "platform/Stage.h"

#include <QDebug>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QLibrary>
#include <QWidget>

#include <unistd.h>

namespace brisquel {

namespace {

/// Whether the engine will start here. Run by root, it ends the whole process unless its sandbox
/// was switched off from outside (as the tests do); the app never switches it off itself.
bool engineCanRun()
{
    if (geteuid() != 0)
        return true;
    return qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX")
           || qEnvironmentVariable("QTWEBENGINE_CHROMIUM_FLAGS").contains(QLatin1String("--no-sandbox"));
}

/// The engine module, loaded once per run and kept (the engine cannot be unloaded safely).
CreateWebPaneFunction webPaneFactory()
{
    if (!engineCanRun()) {
        qWarning() << "web engine not started: it does not run as root with its sandbox on";
        return nullptr;
    }
    static const CreateWebPaneFunction factory = [] {
        QLibrary module(InstalledFiles::moduleDirectory() + QLatin1Char('/') + QLatin1String(kWebEngineModuleName));
        auto create = reinterpret_cast<CreateWebPaneFunction>(module.resolve(kCreateWebPaneSymbol));
        if (!create)
            qWarning().noquote() << "web engine not available:" << module.errorString();
        return create;
    }();
    return factory;
}

} // namespace

InAppBrowser::InAppBrowser(Stage &stage, const QString &loadingText, const QString &refusedText,
                           QObject *parent)
    : QObject(parent), m_stage(stage), m_refusedText(refusedText),
      m_toolbar(new BrowserToolbar(stage.width(), loadingText))
{
    stage.scene()->addItem(m_toolbar);
    m_toolbar->setFocus();
    connect(m_toolbar, &BrowserToolbar::backTapped, this, &InAppBrowser::browserBack);
    connect(m_toolbar, &BrowserToolbar::closeTapped, this, &InAppBrowser::closeRequested);

    m_hooks.loadStarted = [this] { newsLoading(); };
    m_hooks.loadFinished = [this](bool) { newsLoadingComplete(); };
    m_hooks.allowNavigation = [](const QUrl &url, bool mainFrame) { return isNavigableAddress(url, mainFrame); };
    m_hooks.refused = [this](const QUrl &url) {
        qWarning().noquote() << "browser refused to open" << url.toString();
        m_toolbar->showNotice(m_refusedText);
        emit refused(url);
    };
    m_hooks.backKey = [this] { emit backKey(); };

    if (const CreateWebPaneFunction create = webPaneFactory())
        m_pane.reset(create(m_hooks, stage.view()));
    if (!m_pane)
        return;
    QWidget *view = m_pane->widget();
    m_stage.addOverlayWidget(view, QRectF(0, BrowserToolbar::kHeightPx, stage.width(),
                                          stage.height() - BrowserToolbar::kHeightPx));
    view->setFocus();
}

InAppBrowser::~InAppBrowser()
{
    m_pane.reset();
    delete m_toolbar;
}

void InAppBrowser::load(const QUrl &url)
{
    if (!m_pane)
        return;
    newsLoading(); // the location starts to change now; the engine reports it a moment later
    m_pane->load(url);
}

void InAppBrowser::browserBack()
{
    if (canGoBack())
        m_pane->back();
    else
        emit closeRequested();
}

void InAppBrowser::hide()
{
    m_toolbar->hide();
    if (m_pane)
        m_pane->widget()->hide();
}

QWidget *InAppBrowser::view() const
{
    return m_pane ? m_pane->widget() : nullptr;
}

bool InAppBrowser::canGoBack() const
{
    return m_pane && m_pane->canGoBack();
}

bool InAppBrowser::isLoading() const
{
    return m_loading;
}

QUrl InAppBrowser::url() const
{
    return m_pane ? m_pane->url() : QUrl();
}

QString InAppBrowser::title() const
{
    return m_pane ? m_pane->title() : QString();
}

void InAppBrowser::newsLoading()
{
    m_loading = true;
    m_toolbar->setLoading(true);
}

void InAppBrowser::newsLoadingComplete()
{
    m_loading = false;
    m_toolbar->setLoading(false);
}

} // namespace brisquel
