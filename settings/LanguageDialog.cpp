/*
 * Shows the list of interface languages and carries out a pick. A tap goes through
 * intLangHandler(), which opens the list with two callbacks: one hands the picked row to
 * onIntlanguageChange(), the other clears the open flag. The choice lives in two store entries, a
 * follow-the-device flag and a language code, and the flag wins wherever the choice is read back.
 */
#include "settings/LanguageDialog.h"

#include "app/base/AppRoot.h"
#include "app/base/ScreenHelpers.h"
#include "platform/Dialogs.h"
#include "platform/PoCatalogue.h"
#include "settings/Localisation.h"

namespace brisquel {

namespace {

const QString kDeviceLanguageRow = QStringLiteral("Device language");

} // namespace

LanguageDialog::LanguageDialog(AppRoot &root, NativeDialogs &dialogs, Localisation &localisation,
                               const QString &deviceLanguage, QObject *parent)
    : QObject(parent), m_root(root), m_dialogs(dialogs), m_localisation(localisation), m_deviceLanguage(deviceLanguage)
{
}

void LanguageDialog::intLangHandler(const QPointF &touchDown, const QPointF &touchUp, const QStringList &buttons)
{
    // m_open blocks a second dialog until the close callback has run.
    if (!defaultTouchEnd(touchDown, touchUp) || m_open)
        return;
    m_open = true;
    m_dialogs.list(m_root._(QStringLiteral("Select interface language")),
                   QStringList{m_root._(kDeviceLanguageRow)} + m_localisation.fancyInterfaceLanguages(), buttons, true,
                   [this](int row) { onIntlanguageChange(row); }, [this](int) { closeIntLanguageDialogHandler(); },
                   currentRow());
}

int LanguageDialog::currentRow() const
{
    if (m_root.loadLocalItem(kFollowDeviceLanguage).truth())
        return 0;
    // Row 0 is the device's language, so list positions shift by one: "en" is at index 1 and gives
    // row 2.
    const qsizetype index = interfaceLanguages().indexOf(m_root.loadLocalItem(QStringLiteral("interfaceLanguage")).toText());
    return index < 0 ? -1 : int(index) + 1;
}

void LanguageDialog::onIntlanguageChange(int row)
{
    const QStringList codes = interfaceLanguages();
    // With six codes, rows 0 to 6 are valid; row 6 reads codes[5].
    if (row < 0 || row > codes.size())
        return;
    const bool followDevice = row == 0;
    // A real code is stored even when following the device, so "interfaceLanguage" can be read
    // without looking at the flag.
    const QString code = followDevice ? defaultInterfaceLanguage(m_deviceLanguage) : codes[row - 1];
    m_root.saveLocalItem(kFollowDeviceLanguage, StoreValue::boolean(followDevice));
    m_root.saveLocalItem(QStringLiteral("interfaceLanguage"), StoreValue::text(code));
    // Has to come after both writes, as valueText() reads the store.
    emit valueTextChanged(valueText());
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

QString LanguageDialog::valueText() const
{
    return m_root._(QStringLiteral("Current setting: ")) + choiceName();
}

QString LanguageDialog::choiceName() const
{
    if (m_root.loadLocalItem(kFollowDeviceLanguage).truth())
        return m_root._(kDeviceLanguageRow);
    return PoCatalogue::languageName(m_root.loadLocalItem(QStringLiteral("interfaceLanguage")).toText());
}

} // namespace brisquel
