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
#include <QStandardPaths>

namespace brisquel {

namespace {

enum Choice { CopyToClipboard, SendByEmail, ShowInFileManager };

bool startDetached(const QString &program, const QStringList &arguments)
{
    return QProcess::startDetached(program, arguments);
}

} // namespace

OutsideApps::OutsideApps(NativeDialogs *dialogs, QObject *parent)
    : QObject(parent), m_dialogs(dialogs), m_launcher(startDetached)
{
}

QStringList OutsideApps::choices(bool withFile)
{
    QStringList c{QStringLiteral("Copy to clipboard"), QStringLiteral("Send by e-mail")};
    if (withFile)
        c << QStringLiteral("Show in file manager");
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
    m_dialogs->list(share.title, choices(!share.file.isEmpty()), {QStringLiteral("Cancel")}, true,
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
        break;
    }
    case SendByEmail: {
        QStringList arguments{QStringLiteral("--subject"), QStringLiteral("Brisquel"), QStringLiteral("--body"),
                              share.text};
        if (!share.file.isEmpty())
            arguments << QStringLiteral("--attach") << share.file;
        if (!m_launcher(QStringLiteral("xdg-email"), arguments))
            qWarning() << "no mail client could be started";
        break;
    }
    case ShowInFileManager:
        if (!m_launcher(QStringLiteral("xdg-open"), {QFileInfo(share.file).absolutePath()}))
            qWarning() << "no file manager could be started";
        break;
    default:
        break;
    }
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
