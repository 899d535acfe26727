// The settings screen on the main screen: opening it, its dialog rows, what follows a change,
// and closing it, which applies the settings by running the data set-up again.
#include "app/MainRoot.h"

#include "app/LoadingScreen.h"
#include "news/NewsRegionDialog.h"
#include "notify/notification.h"
#include "platform/Stage.h"
#include "settings/LanguageDialog.h"
#include "settings/Localisation.h"
#include "settings/SettingsScreen.h"

#include <QGraphicsScene>

namespace brisquel {

namespace {
constexpr qreal kSettingsZ = 50; // over the header and the menu, beneath the loading screen
}

void main::settingsHandler()
{
    if (m_settingsScreen)
        return;
    killOpenPanels();
    if (!m_languageDialog) {
        m_languageDialog = new LanguageDialog(*this, *dialogs(), *localisation(), stage()->facts().language, this);
        connect(m_languageDialog, &LanguageDialog::languageChosen, this, [this] {
            uploadNotificationPreferences(QStringLiteral("interfaceLanguage"));
            dropCachedPanels();
        });
    }
    m_settingsScreen = new SettingsScreen(*this, m_languageDialog->choiceName());
    m_settingsScreen->setZValue(kSettingsZ);
    scene()->addItem(m_settingsScreen);
    m_newsRegionDialog->setCurrentLanguage(loadLocalItem(QStringLiteral("fancyNewsLang")).toText());

    SettingsScreen *screen = m_settingsScreen;
    connect(screen, &SettingsScreen::closeRequested, this, &main::destroySettingsViewport);
    connect(screen, &SettingsScreen::settingChanged, this, &main::onSettingChanged);
    connect(screen, &SettingsScreen::interfaceLanguageRequested, this, &main::intLangHandler);
    connect(screen, &SettingsScreen::newsLanguageRequested, this,
            [this](const QPointF &down, const QPointF &up) { m_newsRegionDialog->newsLangHandler(down, up, m_buttons); });
    connect(m_languageDialog, &LanguageDialog::valueTextChanged, screen, &SettingsScreen::setInterfaceLanguageText);
    connect(m_newsRegionDialog, &NewsRegionDialog::valueTextChanged, screen, &SettingsScreen::setNewsLanguageText);
}

void main::intLangHandler(const QPointF &touchDown, const QPointF &touchUp)
{
    if (m_languageDialog)
        m_languageDialog->intLangHandler(touchDown, touchUp, m_buttons);
}

void main::onSettingChanged(const CheckSetting &setting)
{
    if (setting.effect == SettingEffect::DropCachedPanels)
        dropCachedPanels();
    else if (setting.effect == SettingEffect::UploadPreferences)
        uploadNotificationPreferences(setting.key);
}

void main::dropCachedPanels()
{
    killCalendarPanel();
    delete m_upcomingPanel;
    delete m_calendarPanel;
}

void main::uploadNotificationPreferences(const QString &changedKey)
{
    if (!m_notification)
        return;
    m_notification->markUnsent(changedKey);
    m_notification->saveSettingToDB();
}

void main::destroySettingsViewport()
{
    if (!m_settingsScreen)
        return; // closed already: a second close in quick succession applies nothing twice
    SettingsScreen *screen = m_settingsScreen;
    m_settingsScreen = nullptr;
    screen->leave();
    screen->hide();
    screen->deleteLater(); // the exit button that asked for this is still handling its touch
    m_loading->setText(_(QStringLiteral("Applying settings")));
    m_loading->setProgress(0);
    m_loading->show();
    appdataHandlerHandler();
}

} // namespace brisquel
