#pragma once

#include "platform/LocalStore.h"

#include <QList>
#include <QMetaType>
#include <QString>

namespace brisquel {

/// What a change of a check box sets off besides its store write.
enum class SettingEffect {
    WriteOnly,
    DropCachedPanels,  ///< the calendar and home panels are built again with the new value
    UploadPreferences, ///< the notification choices go to the notification service at once
};

/// How a stored value reads as a ticked box.
enum class TickRule {
    UnlessUnticked, ///< ticked unless the value is the unticked one (a gap counts as ticked)
    OnlyTicked,     ///< ticked only when the value is the ticked one
    Truth,          ///< ticked when the value counts as on (true or 1)
};

/// One check-box row of the settings screen: its texts, its store key and how the box and the
/// stored value map onto each other.
struct CheckSetting {
    QString boxName;    ///< object name of the box ("degreeF_ckbx")
    QString rowName;    ///< object name of the row's tap area ("degreeF_row")
    QString label;      ///< English row label, translated when shown
    QString secondLine; ///< English explanatory line, empty for none
    QString key;        ///< store key
    StoreValue whenTicked;
    StoreValue whenUnticked;
    TickRule tickRule;
    QString eventOn;    ///< usage-event label after ticking
    QString eventOff;   ///< usage-event label after unticking
    SettingEffect effect;
    bool notification;  ///< one of the rows the "unavailable" notice covers
};

/// The nine check-box settings, in screen order within their sections.
const QList<CheckSetting> &checkSettings();
/// The check-box setting of a store key; null for any other key.
const CheckSetting *checkSetting(const QString &key);

/// Whether the box of `setting` shows ticked for a stored value (an absent value included).
bool isTicked(const CheckSetting &setting, const StoreValue &stored);
/// The value to store when the box becomes `ticked`.
StoreValue storedValueFor(const CheckSetting &setting, bool ticked);
/// The label of the "SettingChange" usage event after the box became `ticked`.
QString changeLabel(const CheckSetting &setting, bool ticked);

/// Whether a store read-back holds what was written: same kind and same value.
bool sameStoreValue(const StoreValue &a, const StoreValue &b);

} // namespace brisquel

Q_DECLARE_METATYPE(brisquel::CheckSetting)
