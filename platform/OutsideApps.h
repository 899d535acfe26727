#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>

namespace brisquel {

class NativeDialogs;

/// Where the app hands something to another app: the share sheet (a text, or a file such as a
/// screenshot or a calendar, with a text) and addresses opened outside the app (the store page, the browser).
///
/// On a desktop the share sheet is a chooser drawn on the stage (a native list dialog) with
/// what a desktop does with a text or a picture: copy it to the clipboard, send it by e-mail
/// through the desktop's mail client (`xdg-email`, the picture attached), show the saved file
/// in the file manager. Each choice's outcome is told in a toast ("Copied to the clipboard.",
/// "No e-mail program is set up.", ...). While recording (automation, tests) nothing outside the app is
/// started: every share and every address is only recorded. Recording is the default; the
/// desktop program turns it off.
class OutsideApps : public QObject {
    Q_OBJECT
public:
    struct Share {
        QString title;
        QString text;
        QString file; ///< the shared file's path; empty for a text share
    };
    /// Starts a program with arguments; `done` gets false when it could not be started or failed
    /// at once (xdg-email and xdg-open end with an error when nothing handles the request).
    using Launcher = std::function<void(const QString &program, const QStringList &arguments,
                                        std::function<void(bool started)> done)>;
    /// The interface's translation of an English text.
    using Translate = std::function<QString(const QString &english)>;

    explicit OutsideApps(NativeDialogs *dialogs, QObject *parent = nullptr);

    void setRecording(bool recording) { m_recording = recording; }
    bool recording() const { return m_recording; }
    /// Replaces the starting of outside programs (tests).
    void setLauncher(Launcher launcher) { m_launcher = std::move(launcher); }
    /// Translates the sheet's choices and the toasts (English until set).
    void setTranslate(Translate translate) { m_translate = std::move(translate); }

    /// Opens the share sheet; false when it cannot be opened.
    bool shareText(const QString &title, const QString &text);
    /// Shares a file that exists (a picture, a calendar) with a text; false for a missing file.
    bool shareFile(const QString &title, const QString &file, const QString &text);
    /// Opens an address in the app that handles it (http, https and the store's market:);
    /// false for other schemes or when nothing could open it.
    bool openExternal(const QUrl &address);

    /// The documents folder where shared files are written (the platform's, unless set).
    QString documentsFolder() const;
    void setDocumentsFolder(const QString &folder) { m_documents = folder; }

    const QList<Share> &shares() const { return m_shares; }
    const QList<QUrl> &opened() const { return m_opened; }

    /// The choices of the desktop sheet for a share, in order, translated.
    QStringList choices(bool withFile) const;

signals:
    /// The desktop sheet closed with the user still in the app.
    void sheetClosed();

private:
    bool share(const Share &share);
    void choose(const Share &share, int choice);
    /// Starts a program and toasts the translation of `started` or of `failed` as it went.
    void launch(const QString &program, const QStringList &arguments, const QString &started, const QString &failed);

    NativeDialogs *m_dialogs;
    Launcher m_launcher;
    Translate m_translate;
    QString m_documents;
    QList<Share> m_shares;
    QList<QUrl> m_opened;
    bool m_recording = true;
};

} // namespace brisquel
