#pragma once

#include "app/base/AppRoot.h"
#include "weather/Forecast.h"
#include "weather/Units.h"

#include <QElapsedTimer>
#include <QHash>
#include <QObject>

#include <memory>
#include <optional>

namespace brisquel {

class Analytics;
class LocalStore;
class NativeDialogs;
class Localisation;
class PoCatalogue;
class Stage;

/// The shared base of the application root: translation, units and time conversion, the local
/// store, the translated calendar names, the clock and analytics. The navigation calls are no-ops
/// here that record what was asked (the application root overrides them), so that components
/// and their tests can run on a DefaultUtils alone.
class DefaultUtils : public QObject, public AppRoot {
    Q_OBJECT
public:
    DefaultUtils(Stage *stage, NativeDialogs *dialogs, QObject *parent = nullptr);
    ~DefaultUtils() override;

    /// Opens the local store "Brisquel" in `directory` (empty: the platform's app data folder).
    /// Every value is read from it once and then held in memory; writes go through to it, and a
    /// write of the value already held is skipped.
    void openStore(const QString &directory = {});
    /// Fills the store's defaults (storeDefaults, in one transaction, or with the held writes);
    /// returns the interface language to install.
    QString applyDefaults(const QString &deviceLanguage);
    /// Gathers the writes from here to commitHeldWrites() into one transaction, so that a step
    /// that writes several times syncs the disk once. Reads see the held values at once; other
    /// handles of the store see them after the commit.
    void holdWrites();
    /// Commits the writes held since holdWrites() together (none: nothing) and writes through again.
    void commitHeldWrites();
    LocalStore *store() const { return m_store.get(); }
    PoCatalogue *translator() const { return m_translator; }
    Localisation *localisation() const { return m_localisation; }
    Stage *stage() const { return m_stage; }
    NativeDialogs *dialogs() const { return m_dialogs; }
    Analytics *analytics() const { return m_analytics.get(); }

    /// Starts the usage-analytics client for an account (collector may be empty: log only).
    void startAnalytics(const QString &account, const QUrl &collector);
    /// The clock starts at `start` and runs on from there, or stands still there when `frozen`.
    void setClock(const QDateTime &start, bool frozen = false);
    void setDataServerBase(const QUrl &base) { m_dataServerBase = base; }
    /// Fills the weekday and month name tables from the loaded catalogue.
    void translateCalendarNames();
    /// The day forecast whose location offset the track-time conversion falls back to, and the
    /// next race's offset (minutes east of UTC) used when the forecast has none.
    void setCurrentForecast(const ForecastDocument &day) { m_currentForecast = day; }
    const ForecastDocument &currentForecast() const { return m_currentForecast; }
    void setNextRaceOffsetMinutes(int minutes) { m_nextRaceOffset = minutes; }

    // AppRoot
    QString _(const QString &english) const override;
    QVariant unit(const QString &type, const QVariant &value, const QVariant &calOffset = {},
                  bool returnAsNumber = false) const override;
    QString prefUnit(const QString &type) const override;
    void saveLocalItem(const QString &key, const StoreValue &value) override;
    /// Saves values that belong together in one write: all of them or none.
    void saveLocalItems(const QList<std::pair<QString, StoreValue>> &items);
    StoreValue loadLocalItem(const QString &key) const override;
    bool checkLocalItem(const QString &key) const override;
    QStringList dayNames() const override { return m_dayNames; }
    QStringList dayNamesFull() const override { return m_dayNamesFull; }
    QStringList monthNamesFull() const override { return m_monthNamesFull; }
    QUrl dataServerBase() const override { return m_dataServerBase; }
    QDateTime now() const override;
    int stageWidth() const override;
    int stageHeight() const override;
    QGraphicsScene *scene() const override;
    QPointF lastTouchDown() const override;
    void buttonClick(int menuNumber) override;
    void setTrackInfo(int raceIndex = -1) override;
    void killOpenPanels() override;
    void OpenNews(const QString &address) override;
    void trackPageview(const QString &page) override;
    void trackEvent(const QString &category, const QString &action, const QString &label) override;
    void dispatchStageEvent(const QString &name) override;

    /// Navigation calls received while no shell overrides them ("buttonClick 1", ...).
    const QStringList &navigationCalls() const { return m_navigationCalls; }

private:
    UnitSettings unitSettings() const;

    Stage *m_stage;
    NativeDialogs *m_dialogs;
    PoCatalogue *m_translator;
    Localisation *m_localisation;
    /// Whether `value` is what the store holds for `key` as last read or written.
    bool holds(const QString &key, const StoreValue &value) const;

    std::unique_ptr<LocalStore> m_store;
    mutable QHash<QString, StoreValue> m_held; ///< values read or written so far (absent ones too)
    bool m_holdingWrites = false;
    QList<std::pair<QString, StoreValue>> m_heldWrites; ///< written, not yet committed
    std::unique_ptr<Analytics> m_analytics;
    QUrl m_dataServerBase;
    QDateTime m_clockStart;
    QElapsedTimer m_clockRunning;
    bool m_clockFrozen = false;
    ForecastDocument m_currentForecast;
    std::optional<int> m_nextRaceOffset;
    QStringList m_dayNames, m_dayNamesFull, m_monthNamesFull;
    QStringList m_navigationCalls;
};

} // namespace brisquel
