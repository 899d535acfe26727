/*
 * Drives a web view that lives in another process: commands go out as lines through send, and
 * reports come in through readMessages and handle, which update the url, title, history and
 * loading state and pass on signals. The constructor starts the process; when ready arrives with a
 * window id, showView embeds that window in the stage or, failing that, sends it a place on the
 * screen. A lost process ends in lose, which clears m_program, and from then on send and load do
 * nothing. The owner calls hide before it releases the browser.
 */
#include "news/InAppBrowser.h"

#include "news/BrowserToolbar.h"
#include "platform/InstalledFiles.h"
#include "platform/Stage.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFileInfo>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QGuiApplication>
#include <QJsonObject>
#include <QProcess>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <unistd.h>

namespace brisquel {

namespace {

/// How long a closed browser's program may take to end by itself before it is killed.
constexpr int kQuitGraceMs = 3000;

/// Whether the engine will start here. Run by root, it ends the whole process unless its sandbox
/// was switched off from outside (as the tests do); the app never switches it off itself.
bool engineCanRun()
{
    if (geteuid() != 0)
        return true;
    return qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX")
           || qEnvironmentVariable("QTWEBENGINE_CHROMIUM_FLAGS").contains(QLatin1String("--no-sandbox"));
}

QString programPath()
{
    return InstalledFiles::moduleDirectory() + QLatin1Char('/') + QLatin1String(BrowserProtocol::kProgramName);
}

/// Lets a closed browser's program go: nothing it says reaches the browser any more; it is told
/// to quit and killed if it has not after the grace. It belongs to the application meanwhile,
/// whose end kills it too.
void retire(QProcess *program, QObject *browser)
{
    // This comes first, so that the program's end is not reported to the browser as a loss.
    QObject::disconnect(program, nullptr, browser, nullptr);
    // In this state finished will not come any more, so the release cannot wait for it.
    if (program->state() == QProcess::NotRunning) {
        program->deleteLater(); // this may be its own signal's turn
        return;
    }
    // As a child of the browser it would be destroyed with it, and destroying a QProcess kills the
    // running program at once, without the grace.
    program->setParent(QCoreApplication::instance());
    QObject::connect(program, &QProcess::finished, program, &QObject::deleteLater);
    // The program is the timer's context: if it ends and is deleted in time, the kill is not
    // called.
    QTimer::singleShot(kQuitGraceMs, program, &QProcess::kill);
    program->write(BrowserProtocol::line("quit"));
    program->closeWriteChannel();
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
    startProgram();
}

InAppBrowser::~InAppBrowser()
{
    // The container goes first, so the app lets go of the foreign window before the program that
    // owns it is told to quit. The toolbar is an item of the scene, not a child of this object,
    // and needs its own delete.
    delete m_container;
    if (m_program)
        retire(m_program, this);
    delete m_toolbar;
}

void InAppBrowser::startProgram()
{
    if (!engineCanRun()) {
        qWarning() << "web engine not started: it does not run as root with its sandbox on";
        return;
    }
    const QString program = programPath();
    if (!QFileInfo(program).isExecutable()) {
        qWarning().noquote() << "web engine not available: no browser program at" << program;
        return;
    }
    m_program = new QProcess(this);
    m_program->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    connect(m_program, &QProcess::readyReadStandardOutput, this, &InAppBrowser::readMessages);
    // A program that fails to start does not emit finished, while one that crashes does, so the
    // other errors are left to the finished handler below.
    connect(m_program, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            lose(QStringLiteral("did not start: ") + m_program->errorString());
    });
    connect(m_program, &QProcess::finished, this, [this] { lose(QStringLiteral("ended")); });
    m_program->start(program, {});
}

void InAppBrowser::send(const QByteArray &line)
{
    if (m_program)
        m_program->write(line);
}

void InAppBrowser::readMessages()
{
    QList<QJsonObject> messages;
    // Messages completed before a broken line are still handled, and only then is the program
    // given up.
    const bool whole = m_reader.read(m_program->readAllStandardOutput(), messages);
    for (const QJsonObject &message : messages)
        handle(message);
    if (!whole)
        lose(QStringLiteral("sent what is not its protocol"));
}

void InAppBrowser::handle(const QJsonObject &message)
{
    const QString type = message[QLatin1String("type")].toString();
    // Fields are taken by name, whatever the type: urlChanged has no branch below, yet its url and
    // canGoBack are kept. The url of refused is left out because the page did not go there.
    if (message.contains(QLatin1String("url")) && type != QLatin1String("refused"))
        m_url = QUrl(message[QLatin1String("url")].toString());
    if (message.contains(QLatin1String("title")))
        m_title = message[QLatin1String("title")].toString();
    if (message.contains(QLatin1String("canGoBack")))
        m_canGoBack = message[QLatin1String("canGoBack")].toBool();

    if (type == QLatin1String("ready")) {
        showView(message[QLatin1String("window")].toString());
    } else if (type == QLatin1String("window")) {
        if (m_shown && embed(message[QLatin1String("window")].toString()))
            send(BrowserProtocol::line("show"));
    } else if (type == QLatin1String("loadStarted")) {
        newsLoading();
    } else if (type == QLatin1String("loadFinished")) {
        newsLoadingComplete();
    } else if (type == QLatin1String("refused")) {
        const QUrl url(message[QLatin1String("url")].toString());
        qWarning().noquote() << "browser refused to open" << url.toString();
        m_toolbar->showNotice(m_refusedText);
        emit refused(url);
    } else if (type == QLatin1String("backKey")) {
        emit backKey();
    }
}

void InAppBrowser::showView(const QString &window)
{
    // The program's answer may come after hide, and a closed browser must not show again while it
    // waits for its release.
    if (!m_shown)
        return;
    if (!embed(window)) {
        QGraphicsView *view = m_stage.view();
        const QRect onScreen = view->mapFromScene(viewArea()).boundingRect();
        // The program needs screen coordinates, not scene ones: an unscaled, unscrolled viewport
        // at (100, 50) gives the point (100, 118), below the 68-pixel band. The place is sent
        // before show, so it is known when the window is to appear.
        const QPoint topLeft = view->viewport()->mapToGlobal(onScreen.topLeft());
        send(BrowserProtocol::line(QJsonObject{{QStringLiteral("type"), QStringLiteral("place")},
                                               {QStringLiteral("x"), topLeft.x()},
                                               {QStringLiteral("y"), topLeft.y()},
                                               {QStringLiteral("width"), onScreen.width()},
                                               {QStringLiteral("height"), onScreen.height()}}));
    }
    send(BrowserProtocol::line("show"));
}

bool InAppBrowser::embed(const QString &window)
{
    bool isNumber = false;
    const WId id = window.toULongLong(&isNumber);
    if (!isNumber || !id || QGuiApplication::platformName() != QLatin1String("xcb"))
        return false;
    QWindow *foreign = QWindow::fromWinId(id);
    if (!foreign)
        return false;
    delete m_container;
    m_container = QWidget::createWindowContainer(foreign);
    m_container->setFocusPolicy(Qt::StrongFocus);
    m_stage.addOverlayWidget(m_container, viewArea());
    return true;
}

QRectF InAppBrowser::viewArea() const
{
    return QRectF(0, BrowserToolbar::kHeightPx, m_stage.width(), m_stage.height() - BrowserToolbar::kHeightPx);
}

void InAppBrowser::lose(const QString &why)
{
    if (!m_program)
        return;
    qWarning().noquote() << "browser program" << why;
    // Cleared before anyone is told: the owner may call hide in answer to failed, which then sends
    // nothing, and the destructor does not retire the program a second time.
    QProcess *program = std::exchange(m_program, nullptr);
    retire(program, this);
    newsLoadingComplete();
    emit failed();
}

void InAppBrowser::load(const QUrl &url)
{
    if (!m_program)
        return;
    newsLoading(); // the location starts to change now; the engine reports it a moment later
    // The host calls load right after construction, so this line can go out before ready has come
    // in.
    send(BrowserProtocol::line(QJsonObject{{QStringLiteral("type"), QStringLiteral("load")},
                                           {QStringLiteral("url"), url.toString(QUrl::FullyEncoded)}}));
}

void InAppBrowser::browserBack()
{
    // The history state is what the program last reported; before any report it is false, and back
    // closes the browser.
    if (canGoBack())
        send(BrowserProtocol::line("back"));
    else
        emit closeRequested();
}

void InAppBrowser::hide()
{
    m_shown = false;
    m_toolbar->hide();
    if (m_container)
        m_container->hide();
    send(BrowserProtocol::line("hide"));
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
