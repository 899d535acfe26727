/*
 * Provides components with translation, unit conversion, a settable clock and a cached key-value
 * store. Reads fill m_held, and saves are compared with it so that unchanged values cost no write.
 * Between holdWrites and commitHeldWrites, new values enter the cache at once but wait in
 * m_heldWrites for a single save. openStore must come before any of this: without a store, loads
 * return an absent value and saves are dropped.
 */
#include "app/utils/DefaultUtils.h"

#include "app/utils/StoreDefaults.h"
#include "platform/Analytics.h"
#include "platform/Dialogs.h"
#include "platform/LocalStore.h"
#include "platform/PoCatalogue.h"
#include "platform/Stage.h"
#include "schedule/EventTimes.h"
#include "settings/Localisation.h"
#include "weather/Units.h"

#include <QDebug>

namespace brisquel {

namespace {

QStringList translated(const DefaultUtils &root, const QStringList &english)
{
    QStringList out;
    for (const QString &t : english)
        out << root._(t);
    return out;
}

} // namespace

DefaultUtils::DefaultUtils(Stage *stage, NativeDialogs *dialogs, QObject *parent)
    : QObject(parent), m_stage(stage), m_dialogs(dialogs), m_translator(new PoCatalogue(this)),
      m_localisation(new Localisation(m_translator, this))
{
    // The tables hold finished translations, not keys, so this must be called again after another
    // catalogue is loaded.
    translateCalendarNames();
}

DefaultUtils::~DefaultUtils() = default;

void DefaultUtils::openStore(const QString &directory)
{
    // Values cached from an earlier store would otherwise hide those of the new one.
    m_held.clear();
    m_store = std::make_unique<LocalStore>(
            directory.isEmpty() ? LocalStore::defaultDirectory() : directory,
            QStringLiteral("Brisquel"));
}

void DefaultUtils::startAnalytics(const QString &account, const QUrl &collector)
{
    m_analytics = std::make_unique<Analytics>(account, collector);
}

void DefaultUtils::setClock(const QDateTime &start, bool frozen)
{
    // An invalid start makes now() return the system time again.
    m_clockStart = start;
    m_clockFrozen = frozen;
    m_clockRunning.start();
}

QDateTime DefaultUtils::now() const
{
    if (!m_clockStart.isValid())
        return QDateTime::currentDateTime();
    // The running clock adds the milliseconds since setClock: a start of 12:00:00 reads 12:00:01.5
    // after 1500 ms.
    return m_clockFrozen ? m_clockStart : m_clockStart.addMSecs(m_clockRunning.elapsed());
}

void DefaultUtils::translateCalendarNames()
{
    // Sunday stands at both ends, so index 0 and Qt's dayOfWeek() value 7 both find it, and Monday
    // is 1 either way. Months count from 0, one less than QDate::month().
    m_dayNames = translated(*this, {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"});
    m_dayNamesFull = translated(*this, {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday",
                                        "Friday", "Saturday", "Sunday"});
    m_monthNamesFull = translated(*this, {"January", "February", "March", "April", "May", "June",
                                          "July", "August", "September", "October", "November",
                                          "December"});
}

QString DefaultUtils::_(const QString &english) const
{
    return m_translator->lookup(english);
}

QVariant DefaultUtils::unit(const QString &type, const QVariant &value, const QVariant &calOffset,
                            bool returnAsNumber) const
{
    // Only this type uses calOffset, and it ignores returnAsNumber. With no explicit offset, no
    // forecast offset and a next race at 120, the time is converted from 120 minutes; with none of
    // the three, from 0.
    if (type == QLatin1String("timeZoneT")) {
        // The explicit offset wins (an empty one counts as 0), then the forecast's location,
        // then the next race's own offset.
        int trackOffset = 0;
        if (calOffset.isValid())
            trackOffset = calOffset.toInt();
        else if (m_currentForecast.utcOffsetMinutes)
            trackOffset = *m_currentForecast.utcOffsetMinutes;
        else if (m_nextRaceOffset)
            trackOffset = *m_nextRaceOffset;
        const QString zone = loadLocalItem(QStringLiteral("timeZone")).toText();
        return toDisplayTime(value.toDateTime(), trackOffset, displayZoneFromSetting(zone));
    }
    return unitValue(unitSettings(), type, value, returnAsNumber);
}

QString DefaultUtils::prefUnit(const QString &type) const
{
    return prefUnitLabel(unitSettings(), type);
}

UnitSettings DefaultUtils::unitSettings() const
{
    // Read through the cache on each call, so a changed unit setting applies from the next
    // conversion.
    return UnitSettings::fromStored(loadLocalItem(QStringLiteral("degreeUnit")),
                                    loadLocalItem(QStringLiteral("speedUnit")));
}

bool DefaultUtils::holds(const QString &key, const StoreValue &value) const
{
    const auto held = m_held.constFind(key);
    // The kind must match as well, so an equal value stored under another kind still counts as a
    // change. A key not yet read or written is not held, and saving it writes even if the store
    // already has that value.
    return held != m_held.constEnd() && held->kind == value.kind && held->value == value.value;
}

void DefaultUtils::saveLocalItem(const QString &key, const StoreValue &value)
{
    saveLocalItems({{key, value}});
}

void DefaultUtils::saveLocalItems(const QList<std::pair<QString, StoreValue>> &items)
{
    if (!m_store)
        return;
    QList<std::pair<QString, StoreValue>> changed;
    // Each item is compared with the cache as it was before this call. If one list names a key
    // twice with two new values, both are passed on, and the cache ends with the later one.
    for (const auto &item : items) {
        if (!holds(item.first, item.second))
            changed.append(item);
    }
    if (changed.isEmpty())
        return;
    if (m_holdingWrites)
        m_heldWrites.append(changed);
    else
        m_store->save(changed);
    // The cache is updated in held mode too, which is how reads see values that are not yet on
    // disk.
    for (const auto &[key, value] : changed) {
        if (!value.isAbsent())
            m_held.insert(key, value);
    }
}

StoreValue DefaultUtils::loadLocalItem(const QString &key) const
{
    // This answer is not cached, so a key asked for before openStore is still looked up
    // afterwards.
    if (!m_store)
        return {};
    const auto held = m_held.constFind(key);
    if (held != m_held.constEnd())
        return *held;
    const StoreValue value = m_store->load(key);
    // Absent results are kept as well, so a missing key is looked up in the store only once.
    m_held.insert(key, value);
    return value;
}

bool DefaultUtils::checkLocalItem(const QString &key) const
{
    return !loadLocalItem(key).isAbsent();
}

void DefaultUtils::holdWrites()
{
    // This is a plain flag and does not nest: the first commitHeldWrites ends the holding, however
    // often holdWrites was called.
    m_holdingWrites = true;
}

void DefaultUtils::commitHeldWrites()
{
    m_holdingWrites = false;
    // The queue is passed in the order of the saves and may hold several values for one key. Until
    // this call those values exist only in memory.
    if (m_store && !m_heldWrites.isEmpty())
        m_store->save(m_heldWrites);
    m_heldWrites.clear();
}

QString DefaultUtils::applyDefaults(const QString &deviceLanguage)
{
    if (!m_store)
        return {};
    // The push preferences are written through a handle of their own: the rules read the store
    // afresh, with the writes held for the commit over it.
    m_held.clear();
    // Replayed in the order written, so the last held value of a key wins over what the store
    // still has on disk.
    for (const auto &[key, value] : std::as_const(m_heldWrites)) {
        if (!value.isAbsent())
            m_held.insert(key, value);
    }
    const StoreDefaults defaults =
            storeDefaults([this](const QString &key) { return loadLocalItem(key); }, deviceLanguage);
    // Going through saveLocalItems lets the defaults join the held writes when holding is on,
    // instead of being committed ahead of them.
    saveLocalItems(defaults.writes);
    return defaults.language;
}

int DefaultUtils::stageWidth() const
{
    // The stage is used without a null check here and in the calls below, and this object does not
    // own it: it must be valid and outlive this one.
    return m_stage->width();
}

int DefaultUtils::stageHeight() const
{
    return m_stage->height();
}

QGraphicsScene *DefaultUtils::scene() const
{
    return m_stage->scene();
}

QPointF DefaultUtils::lastTouchDown() const
{
    return m_stage->lastTouchDown();
}

void DefaultUtils::buttonClick(int menuNumber)
{
    // Recorded as text with its argument, such as "buttonClick 1", for navigationCalls() to return
    // in call order.
    m_navigationCalls << QStringLiteral("buttonClick %1").arg(menuNumber);
}

void DefaultUtils::setTrackInfo(int raceIndex)
{
    m_navigationCalls << QStringLiteral("setTrackInfo %1").arg(raceIndex);
}

void DefaultUtils::killOpenPanels()
{
    m_navigationCalls << QStringLiteral("killOpenPanels");
}

void DefaultUtils::OpenNews(const QString &address)
{
    m_navigationCalls << QStringLiteral("OpenNews %1").arg(address);
}

void DefaultUtils::trackPageview(const QString &page)
{
    // Page views and events sent before startAnalytics are dropped, not queued.
    if (m_analytics)
        m_analytics->pageview(page);
}

void DefaultUtils::trackEvent(const QString &category, const QString &action, const QString &label)
{
    if (m_analytics)
        m_analytics->event(category, action, label);
}

void DefaultUtils::dispatchStageEvent(const QString &name)
{
    m_stage->dispatchEvent(name);
}

} // namespace brisquel
