#include "app/utils/StoreDefaults.h"

#include "news/NewsRegions.h"
#include "platform/LocalStore.h"
#include "settings/Localisation.h"
#include "settings/SettingsRules.h"

namespace brisquel {

namespace {

/// The store as the rules see it while they run: its values with the rules' own writes over
/// them, which are handed on together at the end.
class PendingDefaults {
public:
    explicit PendingDefaults(const StoreReader &read) : m_read(read) {}

    StoreValue load(const QString &key) const
    {
        for (auto it = m_writes.crbegin(); it != m_writes.crend(); ++it) {
            if (it->first == key)
                return it->second;
        }
        return m_read(key);
    }
    bool contains(const QString &key) const { return !load(key).isAbsent(); }
    /// A value the store already holds is not written again: a start with nothing new commits
    /// nothing.
    void save(const QString &key, const StoreValue &value)
    {
        if (!sameStoreValue(load(key), value))
            m_writes.append({key, value});
    }
    void fillIfMissing(const QString &key, const StoreValue &value)
    {
        if (load(key).isMissing())
            save(key, value);
    }
    void fillIfAbsent(const QString &key, bool value)
    {
        if (!contains(key))
            save(key, StoreValue::boolean(value));
    }
    QList<std::pair<QString, StoreValue>> writes() const { return m_writes; }

private:
    const StoreReader &m_read;
    QList<std::pair<QString, StoreValue>> m_writes;
};

} // namespace

StoreDefaults storeDefaults(const StoreReader &read, const QString &deviceLanguage)
{
    PendingDefaults store(read);
    // One missing member resets the whole unit group, so units and zone never disagree.
    const bool unitsComplete = !store.load(QStringLiteral("degreeUnit")).isMissing()
            && !store.load(QStringLiteral("speedUnit")).isMissing()
            && !store.load(QStringLiteral("timeZone")).isMissing();
    if (!unitsComplete) {
        store.save(QStringLiteral("degreeUnit"), StoreValue::text(QStringLiteral("c")));
        store.save(QStringLiteral("speedUnit"), StoreValue::text(QStringLiteral("k")));
        store.save(QStringLiteral("timeZone"), StoreValue::text(QStringLiteral("m")));
    }

    store.fillIfMissing(QStringLiteral("interfaceLanguage"),
                        StoreValue::text(defaultInterfaceLanguage(deviceLanguage)));
    // "Device language" takes the first start's rule at every start, so the device's change shows.
    if (store.load(kFollowDeviceLanguage).truth())
        store.save(QStringLiteral("interfaceLanguage"), StoreValue::text(defaultInterfaceLanguage(deviceLanguage)));
    store.fillIfMissing(QStringLiteral("pageviews"), StoreValue::text(QStringLiteral("0")));

    store.fillIfMissing(QStringLiteral("newsLang"), StoreValue::text(kDefaultNewsLang));
    if (store.load(QStringLiteral("newsLang")).toText() == QLatin1String("&ned=uk&hl=uk&gl=uk"))
        store.save(QStringLiteral("newsLang"), StoreValue::text(kDefaultNewsLang));
    store.fillIfMissing(QStringLiteral("fancyNewsLang"), StoreValue::text(QStringLiteral("U.K.")));
    store.fillIfMissing(QStringLiteral("sortNews"), StoreValue::text(QStringLiteral("&scoring=")));
    store.fillIfMissing(QStringLiteral("showGraphValues"), StoreValue::boolean(false));
    store.fillIfMissing(QStringLiteral("latestVersion"), StoreValue::text(QStringLiteral("1.81")));

    // Reminder choices use the presence test: a stored 0 is a choice, not a gap.
    store.fillIfAbsent(QStringLiteral("GPRemind"), true);
    store.fillIfAbsent(QStringLiteral("SessionRemind"), true);
    store.fillIfAbsent(QStringLiteral("ResultAlert"), true);
    store.fillIfAbsent(QStringLiteral("ignoreFP"), false);

    // A chosen region is read back through the region table, which also names it.
    if (const auto region = rederivedNewsRegion(store.load(QStringLiteral("newsLang")).toText())) {
        store.save(QStringLiteral("newsLang"), StoreValue::text(newsLangOf(*region)));
        store.save(QStringLiteral("fancyNewsLang"), StoreValue::text(region->fancyLanguage));
    }

    return {store.load(QStringLiteral("interfaceLanguage")).toText(), store.writes()};
}

} // namespace brisquel
