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
/// single-choice list of the six languages. Each pick is stored and installed at once.
class LanguageDialog : public QObject {
    Q_OBJECT
public:
    LanguageDialog(AppRoot &root, NativeDialogs &dialogs, Localisation &localisation, QObject *parent = nullptr);

    /// The row's tap: opens the dialog when the pointer ended at most 5 pixels from where the
    /// touch began, on either axis. `buttons` is the root's one-button list ("OK").
    void intLangHandler(const QPointF &touchDown, const QPointF &touchUp, const QStringList &buttons);
    /// A pick of row r: stores "interfaceLanguage", loads its catalogue and reports the change.
    void onIntlanguageChange(int row);
    /// The dialog closed or was cancelled.
    void closeIntLanguageDialogHandler();

    /// The settings row's value text for a language code: "Current setting: " and its name.
    QString valueText(const QString &code) const;

signals:
    void valueTextChanged(const QString &text);
    /// A language was picked and stored (the same one again included).
    void languageChosen(const QString &code);

private:
    AppRoot &m_root;
    NativeDialogs &m_dialogs;
    Localisation &m_localisation;
    bool m_open = false;
};

} // namespace brisquel
