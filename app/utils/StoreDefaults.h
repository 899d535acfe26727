#pragma once

#include "platform/LocalStore.h"

#include <QList>
#include <QString>

#include <functional>
#include <utility>

namespace brisquel {

/// Reads one stored value (absent when there is none).
using StoreReader = std::function<StoreValue(const QString &key)>;

/// What the default rules make of the stored values: the interface language to install, and the
/// values to write (none when the store holds them already), in the order the rules set them.
struct StoreDefaults {
    QString language;
    QList<std::pair<QString, StoreValue>> writes;
};

/// The default rules of the data set-up, in their order, on the values `read` gives: the unit
/// group, the interface language (device language when it is one of the six, else "en"), the
/// rating counter, the news settings, the graph values, the what's-new version, the reminders,
/// and a chosen news region read back through the region table.
StoreDefaults storeDefaults(const StoreReader &read, const QString &deviceLanguage);

} // namespace brisquel
