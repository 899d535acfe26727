#pragma once

#include <QObject>
#include <QPointF>
#include <QString>
#include <QStringList>

namespace brisquel {

class AppRoot;
class Localisation;
class NativeDialogs;

/// The interface-language dialog of the settings screen's "Interface language" row: a
/// single-choice list of "Device language" and the six languages, the stored choice marked.
/// Each pick is stored and installed at once.
class LanguageDialog : public QObject {
    Q_OBJECT
public:
    LanguageDialog(AppRoot &root, NativeDialogs &dialogs, Localisation &localisation, const QString &deviceLanguage,
                   QObject *parent = nullptr);

    /// The row's tap: opens the dialog when the pointer ended at most 5 pixels from where the
    /// touch began, on either axis. `buttons` is the root's one-button list ("OK").
    void intLangHandler(const QPointF &touchDown, const QPointF &touchUp, const QStringList &buttons);
    /// A pick of row r: stores "interfaceLanguage" (row 0: the device's, with the choice to follow
    /// it), loads its catalogue and reports the change.
    void onIntlanguageChange(int row);
    /// The dialog closed or was cancelled.
    void closeIntLanguageDialogHandler();

    /// The settings row's value text for the stored choice: "Current setting: " and the
    /// language's name, or "Device language".
    QString valueText() const;
    /// The stored choice's name: "Device language" or the language's own name.
    QString choiceName() const;

signals:
    void valueTextChanged(const QString &text);
    /// A language was picked and stored (the same one again included).
    void languageChosen(const QString &code);

private:
    /// The row of the stored choice; -1 when the store names no known language.
    int currentRow() const;

    AppRoot &m_root;
    NativeDialogs &m_dialogs;
    Localisation &m_localisation;
    QString m_deviceLanguage;
    bool m_open = false;
};

} // namespace brisquel
