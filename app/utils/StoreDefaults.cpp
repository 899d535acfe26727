#include "app/utils/StoreDefaults.h"

#include "news/NewsRegions.h"
#include "platform/LocalStore.h"
#include "settings/Localisation.h"

namespace brisquel {

namespace {

void fillIfMissing(LocalStore &store, const QString &key, const StoreValue &value)
{
    if (store.load(key).isMissing())
        store.save(key, value);
}

void fillIfAbsent(LocalStore &store, const QString &key, bool value)
{
    if (!store.contains(key))
        store.save(key, StoreValue::boolean(value));
}

} // namespace

QString applyStoreDefaults(LocalStore &store, const QString &deviceLanguage)
{
    // One missing member resets the whole unit group, so units and zone never disagree.
    const bool unitsComplete = !store.load(QStringLiteral("degreeUnit")).isMissing()
            && !store.load(QStringLiteral("speedUnit")).isMissing()
            && !store.load(QStringLiteral("timeZone")).isMissing();
    if (!unitsComplete) {
        store.save(QStringLiteral("degreeUnit"), StoreValue::text(QStringLiteral("c")));
        store.save(QStringLiteral("speedUnit"), StoreValue::text(QStringLiteral("k")));
        store.save(QStringLiteral("timeZone"), StoreValue::text(QStringLiteral("m")));
    }

    fillIfMissing(store, QStringLiteral("interfaceLanguage"),
                  StoreValue::text(defaultInterfaceLanguage(deviceLanguage)));
    fillIfMissing(store, QStringLiteral("pageviews"), StoreValue::text(QStringLiteral("0")));

    fillIfMissing(store, QStringLiteral("newsLang"), StoreValue::text(kDefaultNewsLang));
    if (store.load(QStringLiteral("newsLang")).toText() == QLatin1String("&ned=uk&hl=uk&gl=uk"))
        store.save(QStringLiteral("newsLang"), StoreValue::text(kDefaultNewsLang));
    fillIfMissing(store, QStringLiteral("fancyNewsLang"), StoreValue::text(QStringLiteral("U.K.")));
    fillIfMissing(store, QStringLiteral("sortNews"), StoreValue::text(QStringLiteral("&scoring=")));
    fillIfMissing(store, QStringLiteral("showGraphValues"), StoreValue::boolean(false));
    fillIfMissing(store, QStringLiteral("latestVersion"), StoreValue::text(QStringLiteral("1.81")));

    // Reminder choices use the presence test: a stored 0 is a choice, not a gap.
    fillIfAbsent(store, QStringLiteral("GPRemind"), true);
    fillIfAbsent(store, QStringLiteral("SessionRemind"), true);
    fillIfAbsent(store, QStringLiteral("ResultAlert"), true);
    fillIfAbsent(store, QStringLiteral("ignoreFP"), false);

    // A chosen region is read back through the region table, which also names it.
    if (const auto region = rederivedNewsRegion(store.load(QStringLiteral("newsLang")).toText())) {
        store.save(QStringLiteral("newsLang"), StoreValue::text(newsLangOf(*region)));
        store.save(QStringLiteral("fancyNewsLang"), StoreValue::text(region->fancyLanguage));
    }

    return store.load(QStringLiteral("interfaceLanguage")).toText();
}

} // namespace brisquel
