#pragma once

#include <QObject>
#include <QPointF>
#include <QString>
#include <QStringList>

namespace brisquel {

class AppRoot;
class NativeDialogs;

/// The news-region dialog of the settings screen's "News language" row: a single-choice list of
/// the 71 regions; each pick is stored at once; closing it explains, once the region differs from
/// the one the settings screen opened with, that the choice changes the news panel only.
class NewsRegionDialog : public QObject {
    Q_OBJECT
public:
    NewsRegionDialog(AppRoot &root, NativeDialogs &dialogs, QObject *parent = nullptr);

    /// The region name ("fancyNewsLang") as the settings screen found it when it opened.
    void setCurrentLanguage(const QString &region) { m_currentLanguage = region; }
    QString currentLanguage() const { return m_currentLanguage; }

    /// The row's tap: opens the dialog when the pointer ended at most 5 pixels from where the
    /// touch began, on either axis. `buttons` is the root's one-button list ("OK").
    void newsLangHandler(const QPointF &touchDown, const QPointF &touchUp, const QStringList &buttons);
    /// A pick of row r: stores "newsLang" and "fancyNewsLang" and reports the change.
    void onlanguageChange(int row);
    /// The dialog closed or was cancelled.
    void closelanguageDialogHandler();

signals:
    /// The settings row's new value text: "News language/region:  " and the region's name.
    void valueTextChanged(const QString &text);

private:
    AppRoot &m_root;
    NativeDialogs &m_dialogs;
    QString m_currentLanguage;
    bool m_open = false;
};

} // namespace brisquel
