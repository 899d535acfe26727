#include "settings/LanguageDialog.h"

#include "app/base/AppRoot.h"
#include "app/base/ScreenHelpers.h"
#include "platform/Dialogs.h"
#include "platform/PoCatalogue.h"
#include "settings/Localisation.h"

namespace brisquel {

LanguageDialog::LanguageDialog(AppRoot &root, NativeDialogs &dialogs, Localisation &localisation, QObject *parent)
    : QObject(parent), m_root(root), m_dialogs(dialogs), m_localisation(localisation)
{
}

void LanguageDialog::intLangHandler(const QPointF &touchDown, const QPointF &touchUp, const QStringList &buttons)
{
    if (!defaultTouchEnd(touchDown, touchUp) || m_open)
        return;
    m_open = true;
    m_dialogs.list(m_root._(QStringLiteral("Select interface language")), m_localisation.fancyInterfaceLanguages(),
                   buttons, true, [this](int row) { onIntlanguageChange(row); },
                   [this](int) { closeIntLanguageDialogHandler(); });
}

void LanguageDialog::onIntlanguageChange(int row)
{
    const QStringList codes = interfaceLanguages();
    if (row < 0 || row >= codes.size())
        return;
    const QString code = codes[row];
    m_root.saveLocalItem(QStringLiteral("interfaceLanguage"), StoreValue::text(code));
    emit valueTextChanged(valueText(code));
    // Before the catalogue load: the root uploads the preferences, which carry the language,
    // and drops the panels built in the old one.
    emit languageChosen(code);
    m_localisation.set_locale(code);
    m_root.trackEvent(QStringLiteral("Brisquel"), QStringLiteral("SettingChange"),
                      QStringLiteral("Interface language to ") + code);
}

void LanguageDialog::closeIntLanguageDialogHandler()
{
    m_open = false;
}

QString LanguageDialog::valueText(const QString &code) const
{
    return m_root._(QStringLiteral("Current setting: ")) + PoCatalogue::languageName(code);
}

} // namespace brisquel
