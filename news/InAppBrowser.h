#pragma once

#include "news/BrowserProtocol.h"

#include <QObject>
#include <QPointer>
#include <QUrl>

class QProcess;
class QWidget;

namespace brisquel {

class BrowserToolbar;
class Stage;

/// The in-app browser: a web view covering the stage below the toolbar band, with history.
/// The view runs in the browser program (`brisquel-browser` in the module folder), started when
/// the browser is built and ended when it is released, so that the web engine is never mapped
/// into the app and its memory goes with the browser. The toolbar is the app's own, on the stage.
/// Where the platform embeds foreign windows (X11) the view shows inside the app's window;
/// elsewhere the program shows a frameless window of the view's size.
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

    /// Whether the browser program could be started; a browser without it shows nothing and closes.
    bool isUsable() const { return m_program != nullptr; }
    /// Loads an address that isBrowsableAddress accepts.
    void load(const QUrl &url);
    /// Back one page, or `closeRequested` when there is none.
    void browserBack();
    /// Takes the view and the toolbar off the screen (before the browser is released).
    void hide();

    bool canGoBack() const { return m_canGoBack; }
    bool isLoading() const { return m_loading; }
    QUrl url() const { return m_url; }
    QString title() const { return m_title; }
    BrowserToolbar *toolbar() const { return m_toolbar; }

signals:
    /// The user asked to close the browser (close button, or back on its first page).
    void closeRequested();
    /// The device back key reached the browser.
    void backKey();
    /// A navigation the browser refused (its address).
    void refused(const QUrl &url);
    /// The browser program did not start, ended or spoke nonsense: the browser shows nothing more.
    void failed();

private:
    void startProgram();
    void send(const QByteArray &line);
    void readMessages();
    void handle(const QJsonObject &message);
    void showView(const QString &window);
    /// Embeds the program's window under the toolbar where the platform can; false elsewhere.
    bool embed(const QString &window);
    QRectF viewArea() const;
    void lose(const QString &why);
    void newsLoading();
    void newsLoadingComplete();

    Stage &m_stage;
    QString m_refusedText;
    BrowserToolbar *m_toolbar;
    QProcess *m_program = nullptr;
    BrowserProtocol::LineReader m_reader;
    QPointer<QWidget> m_container; ///< the program's window inside the app's, where embedded
    QUrl m_url;
    QString m_title;
    bool m_canGoBack = false;
    bool m_loading = false;
    bool m_shown = true;
};

} // namespace brisquel
