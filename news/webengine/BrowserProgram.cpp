// The browser program: one web view that the app drives over standard input and output (see
// news/BrowserProtocol.h). It runs the engine so that the app never maps it, and ends when the
// app says quit or goes away, giving all of the engine's memory back.
#include "news/BrowserPolicy.h"
#include "news/BrowserProtocol.h"
#include "news/webengine/EnginePane.h"

#include <QApplication>
#include <QDebug>
#include <QFile>
#include <QJsonObject>
#include <QSocketNotifier>
#include <QWidget>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace brisquel {

namespace {

using namespace BrowserProtocol;

class BrowserProgram : public QObject {
public:
    explicit BrowserProgram(int messageFd) : m_input(STDIN_FILENO, QSocketNotifier::Read)
    {
        m_output.open(messageFd, QIODevice::WriteOnly | QIODevice::Unbuffered);
        connect(&m_input, &QSocketNotifier::activated, this, &BrowserProgram::readCommands);
        m_pane = createEnginePane(hooks());
        QWidget *view = m_pane->widget();
        view->setWindowFlag(Qt::FramelessWindowHint);
        view->setWindowTitle(QStringLiteral("Brisquel"));
        sendWindow("ready");
        view->installEventFilter(this);
    }

protected:
    // The engine may build the view's window anew (for the surface its page draws on): the app
    // then embeds the new one.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::WinIdChange && watched == m_pane->widget() && m_pane->widget()->internalWinId())
            sendWindow("window");
        return false;
    }

private:
    void sendWindow(const char *type)
    {
        send(QJsonObject{{QStringLiteral("type"), QLatin1String(type)},
                         {QStringLiteral("window"), QString::number(m_pane->widget()->winId())}});
    }

    WebPaneHooks hooks()
    {
        WebPaneHooks hooks;
        hooks.loadStarted = [this] { send(line("loadStarted")); };
        hooks.loadFinished = [this](bool ok) {
            send(QJsonObject{{QStringLiteral("type"), QStringLiteral("loadFinished")},
                             {QStringLiteral("ok"), ok},
                             {QStringLiteral("url"), m_pane->url().toString(QUrl::FullyEncoded)},
                             {QStringLiteral("title"), m_pane->title()},
                             {QStringLiteral("canGoBack"), m_pane->canGoBack()}});
        };
        hooks.urlChanged = [this] {
            send(QJsonObject{{QStringLiteral("type"), QStringLiteral("urlChanged")},
                             {QStringLiteral("url"), m_pane->url().toString(QUrl::FullyEncoded)},
                             {QStringLiteral("canGoBack"), m_pane->canGoBack()}});
        };
        hooks.titleChanged = [this] {
            send(QJsonObject{{QStringLiteral("type"), QStringLiteral("titleChanged")},
                             {QStringLiteral("title"), m_pane->title()}});
        };
        // Decided here, while the engine waits for the answer.
        hooks.allowNavigation = [](const QUrl &url, bool mainFrame) { return isNavigableAddress(url, mainFrame); };
        hooks.refused = [this](const QUrl &url) {
            send(QJsonObject{{QStringLiteral("type"), QStringLiteral("refused")},
                             {QStringLiteral("url"), url.toString(QUrl::FullyEncoded)}});
        };
        hooks.backKey = [this] { send(line("backKey")); };
        return hooks;
    }

    void send(const QJsonObject &message) { send(line(message)); }
    void send(const QByteArray &text)
    {
        if (m_output.write(text) != text.size()) // the app is gone
            QCoreApplication::quit();
    }

    void readCommands()
    {
        char buffer[16384];
        const ssize_t size = ::read(STDIN_FILENO, buffer, sizeof buffer);
        QList<QJsonObject> commands;
        if (size <= 0 || !m_reader.read(QByteArray(buffer, size), commands)) {
            if (size != 0)
                qWarning() << "browser: the app's commands cannot be read";
            m_input.setEnabled(false);
            QCoreApplication::quit();
            return;
        }
        for (const QJsonObject &command : commands)
            run(command);
    }

    void run(const QJsonObject &command)
    {
        const QString type = command[QLatin1String("type")].toString();
        QWidget *view = m_pane->widget();
        if (type == QLatin1String("load")) {
            m_pane->load(QUrl(command[QLatin1String("url")].toString()));
        } else if (type == QLatin1String("back")) {
            m_pane->back();
        } else if (type == QLatin1String("place")) {
            view->setGeometry(command[QLatin1String("x")].toInt(), command[QLatin1String("y")].toInt(),
                              command[QLatin1String("width")].toInt(), command[QLatin1String("height")].toInt());
        } else if (type == QLatin1String("show")) {
            view->show();
            view->activateWindow();
            view->setFocus();
        } else if (type == QLatin1String("hide")) {
            view->hide();
        } else if (type == QLatin1String("quit")) {
            QCoreApplication::quit();
        }
    }

    QSocketNotifier m_input;
    QFile m_output;
    LineReader m_reader;
    std::unique_ptr<WebPane> m_pane;
};

/// The messages get a descriptor of their own; standard output becomes standard error, so that
/// nothing the engine or its helpers print can end up among them.
int takeMessageChannel()
{
    const int channel = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3); // not for the engine's helpers
    ::dup2(STDERR_FILENO, STDOUT_FILENO);
    return channel;
}

} // namespace

} // namespace brisquel

int main(int argc, char *argv[])
{
    std::signal(SIGPIPE, SIG_IGN); // a write to a closed app fails instead
    const int messages = brisquel::takeMessageChannel();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication application(argc, argv);
    brisquel::BrowserProgram program(messages);
    return application.exec();
}
