#pragma once

#include <QObject>
#include <QString>

namespace brisquel {

class AppRoot;
class InAppBrowser;
class NativeDialogs;
class Stage;

/// Opens and closes the in-app browser for the root: `OpenNews`, `browserBack`, `browserClose`.
/// The browser is built when first opened and released when closed.
class BrowserHost : public QObject {
    Q_OBJECT
public:
    BrowserHost(AppRoot &root, Stage &stage, NativeDialogs &dialogs, QObject *parent = nullptr);
    ~BrowserHost() override;

    /// Opens the browser on an http or https address; refuses anything else with a toast and a
    /// log line. When the browser is open already it goes to the address there.
    void OpenNews(const QString &address);
    /// Back one page, or browserClose when there is none.
    void browserBack();
    /// Takes the browser off the screen and releases it.
    void browserClose();

    /// The open browser; null when none is open.
    InAppBrowser *browser() const { return m_NewswebView; }

private:
    QString refusedText() const;
    /// Tells the user and closes: the browser's program did not start or was lost.
    void browserUnavailable();

    AppRoot &m_root;
    Stage &m_stage;
    NativeDialogs &m_dialogs;
    InAppBrowser *m_NewswebView = nullptr;
};

} // namespace brisquel
