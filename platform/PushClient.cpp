/*
 * Records a message together with the icon names chosen for it.
 */
#include "platform/PushClient.h"

namespace brisquel {

ShownNotification PushClient::recordShown(const PushMessage &message, bool displayed)
{
    ShownNotification shown;
    shown.message = message;
    // value() gives an empty name when the configured list is too short or not set.
    shown.icon = m_settings.notificationIcons.value(notificationIconIndex(message.type));
    shown.countIcon = m_settings.countIcons.value(countIconIndex(message.count));
    shown.displayed = displayed;
    m_shown.append(shown);
    return shown;
}

} // namespace brisquel
