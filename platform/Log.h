#pragma once

#include <QLoggingCategory>

namespace brisquel {

/// The log of single events: stage events, dialogs, analytics hits, touches that go nowhere. Off
/// unless the run is verbose, so that a normal run logs only its notable steps.
Q_DECLARE_LOGGING_CATEGORY(eventLog)

/// Turns the event log on or off.
void setVerboseLog(bool on);

} // namespace brisquel
