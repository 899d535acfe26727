/*
 * Keeps at most one browser open: OpenNews checks the address, builds the InAppBrowser on the
 * first open and sends later addresses to the same one. The browser's signals come back here and
 * turn into a step back, a toast or a close. Closing and loss both end in browserClose, which
 * clears m_NewswebView, so the next OpenNews builds a new browser.
 */
#include "news/BrowserHost.h"

#include "app/base/AppRoot.h"
#include "news/BrowserPolicy.h"
#include "news/InAppBrowser.h"
#include "platform/Dialogs.h"

#include <QDebug>

namespace brisquel {

BrowserHost::BrowserHost(AppRoot &root, Stage &stage, NativeDialogs &dialogs, QObject *parent)
    : QObject(parent), m_root(root), m_stage(stage), m_dialogs(dialogs)
{
}

BrowserHost::~BrowserHost()
{
    // A browser that was closed but not yet released is still a child of this object and goes with
    // it.
    delete m_NewswebView;
}

QString BrowserHost::refusedText() const
{
    return m_root._(QStringLiteral("This address cannot be opened in the app."));
}

void BrowserHost::OpenNews(const QString &address)
{
    const QUrl url(address);
    if (!isBrowsableAddress(url)) {
        qWarning().noquote() << "browser refused to open" << address;
        m_dialogs.toast(refusedText());
        return;
    }
    if (!m_NewswebView) {
        m_NewswebView = new InAppBrowser(m_stage, m_root._(QStringLiteral("Loading...")), refusedText(), this);
        connect(m_NewswebView, &InAppBrowser::closeRequested, this, &BrowserHost::browserClose);
        connect(m_NewswebView, &InAppBrowser::backKey, this, &BrowserHost::browserBack);
        connect(m_NewswebView, &InAppBrowser::refused, this, [this] { m_dialogs.toast(refusedText()); });
        connect(m_NewswebView, &InAppBrowser::failed, this, &BrowserHost::browserUnavailable);
        // A program that cannot run may be found out inside the constructor, before failed is
        // connected, so it has to be asked for here.
        if (!m_NewswebView->isUsable()) {
            browserUnavailable();
            return;
        }
    }
    qInfo().noquote() << "browser opens" << address;
    m_NewswebView->load(url);
}

void BrowserHost::browserUnavailable()
{
    m_dialogs.toast(m_root._(QStringLiteral("The in-app browser is not available.")));
    browserClose();
}

void BrowserHost::browserBack()
{
    if (m_NewswebView)
        m_NewswebView->browserBack();
}

void BrowserHost::browserClose()
{
    if (!m_NewswebView)
        return;
    // Off the screen now, released on the next turn: the close may come from inside the
    // browser's own event handling.
    m_NewswebView->hide();
    m_NewswebView->deleteLater();
    m_NewswebView = nullptr;
}

} // namespace brisquel
