/*
 * Lets the user choose a news region and stores the choice. A tap opens the list with the stored
 * region's row; a pick reaches onlanguageChange, which writes both store items and emits the row's
 * new text. Closing reaches closelanguageDialogHandler, which compares the stored name with the
 * one given to setCurrentLanguage, so that name has to be set beforehand.
 */
#include "news/NewsRegionDialog.h"

#include "app/base/AppRoot.h"
#include "app/base/ScreenHelpers.h"
#include "news/NewsRegions.h"
#include "platform/Dialogs.h"

namespace brisquel {

NewsRegionDialog::NewsRegionDialog(AppRoot &root, NativeDialogs &dialogs, QObject *parent)
    : QObject(parent), m_root(root), m_dialogs(dialogs)
{
}

void NewsRegionDialog::newsLangHandler(const QPointF &touchDown, const QPointF &touchUp, const QStringList &buttons)
{
    // m_open keeps a second tap from opening another dialog; only the close handler clears it.
    if (!defaultTouchEnd(touchDown, touchUp) || m_open)
        return;
    QStringList items;
    for (const NewsRegion &region : newsRegions())
        items << newsRegionItem(region);
    m_open = true;
    const int current = newsRegionRow(m_root.loadLocalItem(QStringLiteral("newsLang")).toText(),
                                      m_root.loadLocalItem(QStringLiteral("fancyNewsLang")).toText());
    m_dialogs.list(m_root._(QStringLiteral("Select news region (& language)")), items, buttons, true,
                   [this](int row) { onlanguageChange(row); }, [this](int) { closelanguageDialogHandler(); }, current);
}

void NewsRegionDialog::onlanguageChange(int row)
{
    // The row is an index into newsRegions(), the list the items were built from in the same
    // order; a value outside it, such as -1, stores nothing.
    if (row < 0 || row >= newsRegions().size())
        return;
    const NewsRegion &region = newsRegions()[row];
    m_root.saveLocalItem(QStringLiteral("newsLang"), StoreValue::text(newsLangOf(region)));
    m_root.saveLocalItem(QStringLiteral("fancyNewsLang"), StoreValue::text(region.fancyLanguage));
    emit valueTextChanged(m_root._(QStringLiteral("News language/region:  ")) + region.fancyLanguage);
    m_root.trackEvent(QStringLiteral("Brisquel"), QStringLiteral("SettingChange"),
                      QStringLiteral("language to ") + region.fancyLanguage);
}

void NewsRegionDialog::closelanguageDialogHandler()
{
    // Cleared before the early return below, because a close without a change must also let the
    // row open the dialog again.
    m_open = false;
    if (m_root.loadLocalItem(QStringLiteral("fancyNewsLang")).toText() == m_currentLanguage)
        return;
    m_dialogs.alert(QStringLiteral("News language Changed"),
                    m_root._(QStringLiteral("Please note that changing this language will only change the language "
                                            "for the <b>news</b> panel and not the application interface. <br />The "
                                            "selected language will be used to load regional news in your own "
                                            "language. ")),
                    {m_root._(QStringLiteral("Ok, got it!"))}, true);
}

} // namespace brisquel
