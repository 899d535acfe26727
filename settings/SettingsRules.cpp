/*
 * Describes the check boxes of the settings screen as data and holds the rules that turn stored
 * values into ticks and back. checkSettings() builds the table once from two helper functions and
 * one entry written out in full; checkSetting() finds an entry by its store key. The remaining
 * functions work on an entry passed to them and keep no state, so a caller looks up the setting,
 * asks for the value to store and can then compare it with what the store returns.
 */
#include "settings/SettingsRules.h"

#include <cmath>

namespace brisquel {

namespace {

CheckSetting textSetting(const char *box, const char *label, const char *key, const char *ticked,
                         const char *unticked, TickRule rule, const char *eventOn, const char *eventOff,
                         SettingEffect effect)
{
    // Drops the part after the last underscore, so "degreeF_ckbx" gives "degreeF" and the row
    // becomes "degreeF_row".
    const QString base = QString::fromLatin1(box).section(QLatin1Char('_'), 0, -2);
    return {QString::fromLatin1(box), base + QStringLiteral("_row"), QString::fromUtf8(label), {},
            QString::fromLatin1(key), StoreValue::text(QString::fromLatin1(ticked)),
            StoreValue::text(QString::fromLatin1(unticked)), rule, QString::fromLatin1(eventOn),
            QString::fromLatin1(eventOff), effect, false};
}

// The notification flags are stored as 1 and 0, which the preference upload sends as they are.
CheckSetting notificationSetting(const char *key, const char *label, const char *secondLine)
{
    // The names all derive from the key: "GPRemind" gives the box "not_GPRemind_ckbx", the row
    // "not_GPRemind_row" and the events "GPRemind on" and "GPRemind off".
    const QString k = QString::fromLatin1(key);
    return {QStringLiteral("not_") + k + QStringLiteral("_ckbx"), QStringLiteral("not_") + k + QStringLiteral("_row"),
            QString::fromUtf8(label), QString::fromUtf8(secondLine), k, StoreValue::number(1),
            StoreValue::number(0), TickRule::Truth, k + QStringLiteral(" on"), k + QStringLiteral(" off"),
            SettingEffect::UploadPreferences, true};
}

} // namespace

const QList<CheckSetting> &checkSettings()
{
    // Built on the first call and constant from then on, so the pointers that checkSetting() hands
    // out into this list stay valid while the program runs.
    static const QList<CheckSetting> settings = [] {
        QList<CheckSetting> list{
                textSetting("degreeF_ckbx", "Temperature in fahrenheit", "degreeUnit", "f", "c",
                            TickRule::UnlessUnticked, "Degrees to Fahrenheit", "Degrees to Celsius",
                            SettingEffect::DropCachedPanels),
                textSetting("speed_ckbx", "Show units in ft/s & miles", "speedUnit", "m", "k", TickRule::OnlyTicked,
                            "Speed to miles", "Speed to km", SettingEffect::DropCachedPanels),
                textSetting("timeZone_ckbx", "Times in my timezone", "timeZone", "m", "t", TickRule::UnlessUnticked,
                            "Timezone to m", "Timezone to t", SettingEffect::DropCachedPanels),
                textSetting("sortRelated_ckbx", "Sort news on relevance instead of date", "sortNews", "&scoring=",
                            "&scoring=n", TickRule::OnlyTicked, "Newssorting to Relevance", "Newssorting to Date",
                            SettingEffect::WriteOnly),
                notificationSetting("GPRemind", "For an upcoming race weekend", "3 days before a GrandPrix weekend"),
                notificationSetting("SessionRemind", "Before each session starts",
                                    "15 minutes before the session starts"),
                notificationSetting("ResultAlert", "When new session results are available", ""),
                notificationSetting("ignoreFP", "Ignore practice sessions", "Do not notify me about practice sessions"),
        };
        // Written out by hand because its values are booleans, while textSetting() stores text and
        // notificationSetting() stores numbers.
        CheckSetting graph{QStringLiteral("graphValue_ckbx"), QStringLiteral("graphValue_row"),
                           QStringLiteral("Show values in graphs"), {}, QStringLiteral("showGraphValues"),
                           StoreValue::boolean(true), StoreValue::boolean(false), TickRule::Truth,
                           QStringLiteral("Show Graph values: true"), QStringLiteral("Show Graph values: false"),
                           SettingEffect::WriteOnly, false};
        list.append(graph);
        return list;
    }();
    return settings;
}

const CheckSetting *checkSetting(const QString &key)
{
    for (const CheckSetting &setting : checkSettings()) {
        if (setting.key == key)
            return &setting;
    }
    return nullptr;
}

bool isTicked(const CheckSetting &setting, const StoreValue &stored)
{
    // The first two rules differ on unexpected text: a stored "x" ticks the "degreeUnit" box,
    // since it is not "c", but leaves the "speedUnit" box clear, since it is not "m".
    switch (setting.tickRule) {
    case TickRule::UnlessUnticked:
        return stored.toText() != setting.whenUnticked.toText();
    case TickRule::OnlyTicked:
        // Absence is tested on its own, so a missing value does not depend on what its text form
        // happens to be.
        return !stored.isAbsent() && stored.toText() == setting.whenTicked.toText();
    case TickRule::Truth:
        return stored.truth();
    }
    return false;
}

StoreValue storedValueFor(const CheckSetting &setting, bool ticked)
{
    // The counterpart of isTicked(): for "degreeUnit" a tick stores "f", which isTicked() reads as
    // ticked, and unticking stores "c", which it reads as clear.
    return ticked ? setting.whenTicked : setting.whenUnticked;
}

QString changeLabel(const CheckSetting &setting, bool ticked)
{
    return ticked ? setting.eventOn : setting.eventOff;
}

bool sameStoreValue(const StoreValue &a, const StoreValue &b)
{
    // Kinds are compared first, so the text "1" and the number 1 count as different.
    if (a.kind != b.kind)
        return false;
    // NaN never equals itself, so two NaN values need their own test to count as the same.
    if (a.kind == StoreValue::Kind::Number)
        return a.toNumber() == b.toNumber() || (std::isnan(a.toNumber()) && std::isnan(b.toNumber()));
    return a.value == b.value;
}

} // namespace brisquel
