#include "platform/OutsideApps.h"

#include "platform/Dialogs.h"

#include <QClipboard>
#include <QDebug>
#include <QDesktopServices>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QProcess>
#include <QPointer>
#include <QStandardPaths>
#include <QTimer>

#include <utility>

namespace brisquel {

namespace {

enum Choice { CopyToClipboard, SendByEmail, ShowInFileManager };

/// How long a started program is watched for an early failure; one still running by then has
/// handed the request on.
constexpr int kLaunchWatchMs = 3000;

/// Starts a program and reports once: false when it cannot start or ends in an error within
/// the watch, true when it ends well or still runs then.
void startWatched(const QString &program, const QStringList &arguments, std::function<void(bool)> done)
{
    // Not owned by the app: the mail client or file manager a request turns into may outlive it.
    auto *process = new QProcess;
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    auto reported = std::make_shared<bool>(false);
    auto report = [reported, done = std::move(done)](bool started) {
        if (!std::exchange(*reported, true))
            done(started);
    };
    QObject::connect(process, &QProcess::errorOccurred, process, [process, report](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return;
        report(false);
        process->deleteLater();
    });
    QObject::connect(process, &QProcess::finished, process, [process, report](int code, QProcess::ExitStatus status) {
        report(status == QProcess::NormalExit && code == 0);
        process->deleteLater();
    });
    QTimer::singleShot(kLaunchWatchMs, process, [report] { report(true); });
    process->start(program, arguments);
}

QString untranslated(const QString &english)
{
    return english;
}

} // namespace

OutsideApps::OutsideApps(NativeDialogs *dialogs, QObject *parent)
    : QObject(parent), m_dialogs(dialogs), m_launcher(startWatched), m_translate(untranslated)
{
}

QStringList OutsideApps::choices(bool withFile) const
{
    QStringList c{m_translate(QStringLiteral("Copy to clipboard")), m_translate(QStringLiteral("Send by e-mail"))};
    if (withFile)
        c << m_translate(QStringLiteral("Show in file manager"));
    return c;
}

QString OutsideApps::documentsFolder() const
{
    return m_documents.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) : m_documents;
}

bool OutsideApps::shareText(const QString &title, const QString &text)
{
    return share({title, text, QString()});
}

bool OutsideApps::shareFile(const QString &title, const QString &file, const QString &text)
{
    if (!QFileInfo(file).isFile())
        return false;
    return share({title, text, file});
}

bool OutsideApps::share(const Share &share)
{
    m_shares.append(share);
    qInfo().noquote() << "share:" << share.title << share.text << share.file;
    if (m_recording)
        return true;
    m_dialogs->list(share.title, choices(!share.file.isEmpty()), {m_translate(QStringLiteral("Cancel"))}, true,
                    [this, share](int choice) {
                        choose(share, choice);
                        // One choice closes the sheet, once the tap that chose has been handled.
                        QMetaObject::invokeMethod(this, [this] { m_dialogs->cancel(); }, Qt::QueuedConnection);
                    },
                    [this](int) { emit sheetClosed(); });
    return true;
}

void OutsideApps::choose(const Share &share, int choice)
{
    switch (choice) {
    case CopyToClipboard: {
        auto *data = new QMimeData;
        data->setText(share.text);
        // A picture goes as itself, any other file as its address.
        const QImage image = share.file.isEmpty() ? QImage() : QImage(share.file);
        if (!image.isNull())
            data->setImageData(image);
        else if (!share.file.isEmpty())
            data->setUrls({QUrl::fromLocalFile(share.file)});
        QGuiApplication::clipboard()->setMimeData(data);
        m_dialogs->toast(m_translate(QStringLiteral("Copied to the clipboard.")));
        break;
    }
    case SendByEmail: {
        QStringList arguments{QStringLiteral("--subject"), QStringLiteral("Brisquel"), QStringLiteral("--body"),
                              share.text};
        if (!share.file.isEmpty())
            arguments << QStringLiteral("--attach") << share.file;
        launch(QStringLiteral("xdg-email"), arguments, QStringLiteral("The message is ready in your e-mail program."),
               QStringLiteral("No e-mail program is set up."));
        break;
    }
    case ShowInFileManager:
        launch(QStringLiteral("xdg-open"), {QFileInfo(share.file).absolutePath()},
               QStringLiteral("The folder opens in the file manager."), QStringLiteral("No file manager is set up."));
        break;
    default:
        break;
    }
}

void OutsideApps::launch(const QString &program, const QStringList &arguments, const QString &started,
                         const QString &failed)
{
    m_launcher(program, arguments, [this, guard = QPointer<OutsideApps>(this), program, started, failed](bool ok) {
        if (!guard)
            return;
        if (!ok)
            qWarning().noquote() << program << "failed: nothing handles the request";
        m_dialogs->toast(m_translate(ok ? started : failed));
    });
}

bool OutsideApps::openExternal(const QUrl &address)
{
    const QString scheme = address.scheme().toLower();
    // Only addresses a browser or the store opens: a file, a program or another app's own
    // scheme named by downloaded data is never handed on.
    if (!address.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")
                               && scheme != QLatin1String("market"))) {
        qWarning().noquote() << "not opened outside the app:" << address.toString();
        return false;
    }
    m_opened.append(address);
    qInfo().noquote() << "open outside the app:" << address.toString();
    return m_recording || QDesktopServices::openUrl(address);
}

} // namespace brisquel
