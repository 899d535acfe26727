#pragma once

#include "HttpMessage.h"
#include "NotifyStore.h"

#include <QHash>
#include <optional>

namespace dataserver {

// The interface languages a device may ask its notifications in.
bool isNotifyLanguage(const QString &code);

// The query's keys and decoded values when every key appears once; nothing otherwise.
std::optional<QHash<QString, QString>> uniqueQueryItems(const QByteArray &rawQuery);

// The preferences of an upload query ("a=s&i=..&r=..&1=..&2=..&3=..&4=..&5=..&6=..&l=.."), or
// nothing with the reason when any value is not what the service takes.
std::optional<NotifyPreferences> parseUpload(const QHash<QString, QString> &items, QString *reason);

// "/notify/a.php": stores the preferences of a known registration; 400 and nothing stored
// for anything else.
Response notifyUpload(NotifyStore &store, const QByteArray &rawQuery);
// "/notify/checkMsgSetting.php": a JSON array holding the registration's preferences, empty
// when it never uploaded any.
Response notifyFetch(const NotifyStore &store, const QByteArray &rawQuery);

} // namespace dataserver
