// The web pane inside the browser program: Escape and the device back key typed into a page are
// the browser's back key; Backspace stays the page's, for its text fields.
#include "news/webengine/EnginePane.h"
#include "tests/platform/HttpResponder.h"

#include <QApplication>
#include <QTest>
#include <QWidget>

using namespace brisquel;
using brisquel::test::HttpResponder;

// Loads a page with a focused text field into a real engine pane, sends it key presses and counts
// calls of the backKey hook.
class EnginePaneTest : public QObject {
    Q_OBJECT
private slots:
    void keysInThePage();
};

void EnginePaneTest::keysInThePage()
{
    HttpResponder server;
    server.answer("/a.html", {200, "<!DOCTYPE html><title>A</title><input autofocus>"});
    // The hooks hold references to these counters, which are declared before the pane so that they
    // outlive it.
    int loaded = 0, backKeys = 0;
    WebPaneHooks hooks;
    hooks.loadStarted = [] {};
    hooks.loadFinished = [&](bool) { ++loaded; };
    hooks.urlChanged = [] {};
    hooks.titleChanged = [] {};
    hooks.allowNavigation = [](const QUrl &, bool) { return true; };
    hooks.refused = [](const QUrl &) {};
    hooks.backKey = [&] { ++backKeys; };
    const std::unique_ptr<WebPane> pane = createEnginePane(hooks);
    QWidget *view = pane->widget();
    view->resize(480, 600);
    view->show();
    pane->load(server.url("/a.html"));
    QTRY_COMPARE_WITH_TIMEOUT(loaded, 1, 20000);
    // The engine view may pass keyboard focus to an inner widget; keys must go to that proxy to
    // take the path of real typing.
    QWidget *page = view->focusProxy() ? view->focusProxy() : view;

    QTest::keyClick(page, Qt::Key_Backspace);
    QTest::keyClick(page, Qt::Key_A);
    QCOMPARE(backKeys, 0);
    for (Qt::Key key : {Qt::Key_Escape, Qt::Key_Back})
        QTest::keyClick(page, key);
    // Nothing waits here, so each key must have reached the hook by the time keyClick returns.
    QCOMPARE(backKeys, 2);
}

int main(int argc, char *argv[])
{
    // Qt WebEngine needs shared OpenGL contexts, and the attribute has to be set before the
    // application object exists.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    EnginePaneTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_engine_pane.moc"
