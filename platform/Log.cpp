/*
 * Declares an event category silent below warnings, whose switch toggles only info messages.
 */
#include "platform/Log.h"

namespace brisquel {

Q_LOGGING_CATEGORY(eventLog, "brisquel.events", QtWarningMsg)

void setVerboseLog(bool on)
{
    const_cast<QLoggingCategory &>(eventLog()).setEnabled(QtInfoMsg, on);
}

} // namespace brisquel
