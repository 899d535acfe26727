#pragma once

#include <QString>

namespace brisquel {

class LocalStore;

/// The default rules of the data set-up, in their order, on the store: the unit group, the
/// interface language (device language when it is one of the six, else "en"), the rating
/// counter, the news settings, the graph values, the what's-new version, the reminders, and a
/// chosen news region read back through the region table.
/// The writes are saved together, in one transaction. Returns the interface language to install.
QString applyStoreDefaults(LocalStore &store, const QString &deviceLanguage);

} // namespace brisquel
