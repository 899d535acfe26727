// The in-app browser on the real web engine, against pages served on 127.0.0.1: its program is
// started on first use and ended on close, walks its history, refuses what is not http or https,
// opens no windows and grants pages nothing. The engine is never mapped into this process.
#include "app/utils/DefaultUtils.h"
#include "news/BrowserHost.h"
#include "news/BrowserToolbar.h"
#include "news/InAppBrowser.h"
#include "platform/Dialogs.h"
#include "platform/Stage.h"
#include "tests/platform/HttpResponder.h"

#include <QApplication>
#include <QDir>
#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QFile>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

#include <csignal>
#include <unistd.h>

using namespace brisquel;
using brisquel::test::HttpResponder;

namespace {

constexpr int kLoadMs = 20000;

constexpr int kProgramEndMs = 10000; // the quit grace, and the engine's own helpers ending

bool webEngineMapped(const QString &process = QStringLiteral("self"))
{
    QFile maps(QStringLiteral("/proc/%1/maps").arg(process));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("libQt6WebEngineCore");
}

/// The browser programs this process has started and that still run.
QStringList browserPrograms()
{
    QStringList programs;
    const QByteArray parent = QByteArray::number(getpid());
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray text = stat.readAll();
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        if (text.contains("(brisquel-browse") && fields.value(0) != "Z" && fields.value(1) == parent)
            programs << entry;
    }
    return programs;
}

HttpResponder::Answer page(const QByteArray &title, const QByteArray &body)
{
    return {200, "<!DOCTYPE html><html><head><meta charset='utf-8'><title>" + title + "</title></head><body>"
                         + body + "</body></html>"};
}

} // namespace

class BrowserTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void refusedAddresses_data();
    void refusedAddresses();
    void historyAndClose();
    void deviceBackKeyAndToolbar();
    void pagesCannotLeaveTheWeb_data();
    void pagesCannotLeaveTheWeb();
    void permissionsDenied();
    void failedPageKeepsToolbar();
    void longAddressKeepsTheBrowser();
    void lostProgramClosesTheBrowser();
    void closedWhileStartingSaysNothing();

private:
    void tap(const QPointF &at);

    HttpResponder m_server;
    std::unique_ptr<Stage> m_stage;
    std::unique_ptr<StageDialogs> m_dialogs;
    std::unique_ptr<DefaultUtils> m_root;
    std::unique_ptr<BrowserHost> m_host;
};

void BrowserTest::init()
{
    m_server.answer("/a.html", page("First", "<h1>First</h1>"));
    m_server.answer("/b.html", page("Second", "<h1>Second</h1>"));
    m_stage = std::make_unique<Stage>(DeviceFacts{});
    m_dialogs = std::make_unique<StageDialogs>(m_stage->scene(), m_stage->width());
    m_root = std::make_unique<DefaultUtils>(m_stage.get(), m_dialogs.get());
    m_host = std::make_unique<BrowserHost>(*m_root, *m_stage, *m_dialogs);
    m_stage->show();
}

void BrowserTest::cleanup()
{
    m_host.reset();
    m_root.reset();
    m_dialogs.reset();
    m_stage.reset();
    QTRY_VERIFY_WITH_TIMEOUT(browserPrograms().isEmpty(), kProgramEndMs);
}

void BrowserTest::tap(const QPointF &at)
{
    m_stage->injectTouch(QEvent::MouseButtonPress, at);
    QTest::qWait(30);
    m_stage->injectTouch(QEvent::MouseButtonRelease, at);
    QTest::qWait(30);
}

void BrowserTest::refusedAddresses_data()
{
    QTest::addColumn<QString>("address");
    QTest::newRow("file") << "file:///etc/passwd";
    QTest::newRow("javascript") << "javascript:alert(1)";
    QTest::newRow("data") << "data:text/html,<b>x</b>";
    QTest::newRow("app's own scheme") << "brisquel://settings";
    QTest::newRow("not an address") << "no link";
}

// Runs first: nothing before it has built a browser, so the engine must not be loaded yet.
void BrowserTest::refusedAddresses()
{
    QFETCH(QString, address);
    m_host->OpenNews(address);
    QVERIFY(!m_host->browser());
    QCOMPARE(m_dialogs->toasts(), QStringList{"This address cannot be opened in the app."});
    QVERIFY2(browserPrograms().isEmpty(), "a refused address must not start the browser");
}

void BrowserTest::historyAndClose()
{
    m_host->OpenNews(m_server.url("/a.html").toString());
    QPointer<InAppBrowser> browser = m_host->browser();
    QVERIFY(browser);
    QVERIFY(browser->toolbar()->loadingShown());
    QTRY_VERIFY_WITH_TIMEOUT(!browser->isLoading(), kLoadMs);
    const QStringList programs = browserPrograms();
    QCOMPARE(programs.size(), 1);
    QVERIFY(webEngineMapped(programs[0]));
    QVERIFY2(!webEngineMapped(), "the engine runs in the browser program only");
    QVERIFY(!browser->toolbar()->loadingShown());
    QCOMPARE(browser->title(), QStringLiteral("First"));
    QVERIFY(!browser->canGoBack());

    // A second address goes to the open browser and adds to its history.
    m_host->OpenNews(m_server.url("/b.html").toString());
    QCOMPARE(m_host->browser(), browser.data());
    QTRY_VERIFY_WITH_TIMEOUT(!browser->isLoading() && browser->title() == "Second", kLoadMs);
    QVERIFY(browser->canGoBack());

    m_host->browserBack();
    QTRY_VERIFY_WITH_TIMEOUT(!browser->isLoading() && browser->title() == "First", kLoadMs);
    QCOMPARE(m_host->browser(), browser.data());

    // No page left to go back to: back closes and releases the browser, and its program ends.
    m_host->browserBack();
    QVERIFY(!m_host->browser());
    QTRY_VERIFY(browser.isNull());
    QTRY_VERIFY_WITH_TIMEOUT(browserPrograms().isEmpty(), kProgramEndMs);
    for (QGraphicsItem *item : m_stage->scene()->items())
        QVERIFY(!item->toGraphicsObject() || item->toGraphicsObject()->objectName() != "browserTool");

    // Opened again, it is a new browser with a history of its own.
    m_host->OpenNews(m_server.url("/b.html").toString());
    QVERIFY(m_host->browser());
    QTRY_VERIFY_WITH_TIMEOUT(!m_host->browser()->isLoading(), kLoadMs);
    QVERIFY(!m_host->browser()->canGoBack());
    QCOMPARE(browserPrograms().size(), 1);
    QVERIFY(!webEngineMapped());
}

void BrowserTest::deviceBackKeyAndToolbar()
{
    m_host->OpenNews(m_server.url("/a.html").toString());
    QTRY_VERIFY_WITH_TIMEOUT(!m_host->browser()->isLoading(), kLoadMs);
    m_host->OpenNews(m_server.url("/b.html").toString());
    QTRY_VERIFY_WITH_TIMEOUT(!m_host->browser()->isLoading() && m_host->browser()->canGoBack(), kLoadMs);

    // The device back key goes to the open browser, not to the screen beneath it.
    QSignalSpy stageBack(m_stage.get(), &Stage::backKey);
    m_stage->injectBackKey();
    QTRY_VERIFY_WITH_TIMEOUT(m_host->browser()->title() == "First" && !m_host->browser()->isLoading(), kLoadMs);
    QCOMPARE(stageBack.count(), 0);
    // On the first page it closes the browser.
    m_stage->injectBackKey();
    QVERIFY(!m_host->browser());

    // The close button closes at once, whatever the history.
    m_host->OpenNews(m_server.url("/a.html").toString());
    QTRY_VERIFY_WITH_TIMEOUT(!m_host->browser()->isLoading(), kLoadMs);
    m_host->OpenNews(m_server.url("/b.html").toString());
    QTRY_VERIFY_WITH_TIMEOUT(m_host->browser()->canGoBack(), kLoadMs);
    tap(QPointF(m_stage->width() - 34, 34));
    QVERIFY(!m_host->browser());

    // The back button on the first page closes it as well.
    m_host->OpenNews(m_server.url("/a.html").toString());
    QTRY_VERIFY_WITH_TIMEOUT(!m_host->browser()->isLoading(), kLoadMs);
    tap(QPointF(34, 34));
    QVERIFY(!m_host->browser());
}

void BrowserTest::pagesCannotLeaveTheWeb_data()
{
    QTest::addColumn<QByteArray>("target");
    QTest::newRow("file") << QByteArray("file:///etc/passwd");
    QTest::newRow("app's own scheme") << QByteArray("brisquel://settings");
    QTest::newRow("data") << QByteArray("data:text/html,<title>data</title>");
}

void BrowserTest::pagesCannotLeaveTheWeb()
{
    QFETCH(QByteArray, target);
    m_server.answer("/jump.html", page("Jump", "<script>window.open('/popup.html');"
                                               "setTimeout(function () { location.href = '" + target + "'; }, 100);"
                                               "</script>"));
    m_host->OpenNews(m_server.url("/jump.html").toString());
    QTRY_VERIFY_WITH_TIMEOUT(!m_host->browser()->isLoading(), kLoadMs);
    QTest::qWait(1500);
    QVERIFY(m_host->browser());
    QCOMPARE(m_host->browser()->url(), m_server.url("/jump.html"));
    QCOMPARE(m_host->browser()->title(), QStringLiteral("Jump"));
    for (const HttpResponder::Request &request : m_server.requests())
        QVERIFY2(request.path != "/popup.html", "a pop-up window was opened");
}

void BrowserTest::permissionsDenied()
{
    m_server.answer("/ask.html", page("Asking", R"(<script>
        var answers = [];
        function answer(a) { answers.push(a); if (answers.length == 2) document.title = answers.sort().join(','); }
        navigator.geolocation.getCurrentPosition(function () { answer('location granted'); },
                                                 function () { answer('location denied'); });
        Notification.requestPermission().then(function (p) { answer('notifications ' + p); });
        </script>)"));
    m_host->OpenNews(m_server.url("/ask.html").toString());
    QTRY_COMPARE_WITH_TIMEOUT(m_host->browser()->title(), QStringLiteral("location denied,notifications denied"), kLoadMs);
}

void BrowserTest::failedPageKeepsToolbar()
{
    const QUrl nowhere(QStringLiteral("http://127.0.0.1:9/nothing.html")); // the discard port: nothing listens
    m_host->OpenNews(nowhere.toString());
    QTRY_VERIFY_WITH_TIMEOUT(!m_host->browser()->isLoading(), kLoadMs);
    QVERIFY(m_host->browser());
    QVERIFY(m_host->browser()->toolbar()->isVisible());
    QCOMPARE(browserPrograms().size(), 1);
    tap(QPointF(34, 34));
    QVERIFY(!m_host->browser());
}

// What a page reports (here an address far longer than any line of a sane program) never
// breaks the channel to its browser.
void BrowserTest::longAddressKeepsTheBrowser()
{
    m_server.answer("/long.html", page("Long", "<script>location.href = '/a.html?q=' + 'x'.repeat(200000);</script>"));
    m_host->OpenNews(m_server.url("/long.html").toString());
    QTRY_VERIFY_WITH_TIMEOUT(m_host->browser() && !m_host->browser()->isLoading()
                             && m_host->browser()->title() == "First", kLoadMs);
    QVERIFY(m_host->browser()->url().toString().endsWith(QString(200000, 'x')));
}

// A browser program that dies (here killed) closes the browser with a notice, and never hangs it.
void BrowserTest::lostProgramClosesTheBrowser()
{
    m_host->OpenNews(m_server.url("/a.html").toString());
    QTRY_VERIFY_WITH_TIMEOUT(!m_host->browser()->isLoading(), kLoadMs);
    const QStringList programs = browserPrograms();
    QCOMPARE(programs.size(), 1);
    ::kill(programs[0].toInt(), SIGKILL);
    QTRY_VERIFY_WITH_TIMEOUT(!m_host->browser(), kLoadMs);
    QCOMPARE(m_dialogs->toasts().last(), QStringLiteral("The in-app browser is not available."));
    QTRY_VERIFY_WITH_TIMEOUT(browserPrograms().isEmpty(), kProgramEndMs);

    // The next article starts a program of its own.
    m_host->OpenNews(m_server.url("/b.html").toString());
    QTRY_VERIFY_WITH_TIMEOUT(m_host->browser() && m_host->browser()->title() == "Second", kLoadMs);
}

// Closed before its program has even said it is ready: the program ends, and nothing it still
// says or its end reaches the app (no notice, no browser brought back).
void BrowserTest::closedWhileStartingSaysNothing()
{
    m_host->OpenNews(m_server.url("/a.html").toString());
    QCOMPARE(browserPrograms().size(), 1);
    m_host->browserClose();
    QTRY_VERIFY_WITH_TIMEOUT(browserPrograms().isEmpty(), kProgramEndMs);
    QTest::qWait(200);
    QVERIFY(!m_host->browser());
    QVERIFY(m_dialogs->toasts().isEmpty());
}

int main(int argc, char *argv[])
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    BrowserTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_browser.moc"

