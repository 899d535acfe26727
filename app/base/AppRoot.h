#pragma once

#include "platform/LocalStore.h"

#include <QDateTime>
#include <QPointF>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariant>

#include <functional>

class QGraphicsScene;

namespace brisquel {

class DownloadQueue;

/// What panels and components may ask of the application root: translation, units, the local
/// store, the translated calendar names, addresses, the clock and the navigation calls.
/// Components hold a reference to it and never reach the whole shell.
class AppRoot {
public:
    virtual ~AppRoot() = default;

    /// Translation of an English interface text; the text itself when the catalogue has none.
    virtual QString _(const QString &english) const = 0;
    /// The same translation as a function, for the rules that take one.
    std::function<QString(const QString &)> translator() const
    {
        return [this](const QString &english) { return _(english); };
    }

    /// Converts a metric value for display (kinds "degree", "speed", "length", "windspeed") or a
    /// track wall-clock moment (kind "timeZoneT", QDateTime in and out, `calOffset` minutes east
    /// of UTC). Text by default; a double when `returnAsNumber` and the kind has a number form.
    /// Unknown kinds return the value unchanged.
    virtual QVariant unit(const QString &type, const QVariant &value,
                          const QVariant &calOffset = {}, bool returnAsNumber = false) const = 0;
    /// The unit label of a kind ("°C", "mp/h", ...); empty for unknown kinds.
    virtual QString prefUnit(const QString &type) const = 0;

    /// The local store "Brisquel".
    virtual void saveLocalItem(const QString &key, const StoreValue &value) = 0;
    virtual StoreValue loadLocalItem(const QString &key) const = 0;
    virtual bool checkLocalItem(const QString &key) const = 0;

    /// Translated names: short and full weekday names indexed by weekday with Sunday = 0
    /// (eight entries, Sunday again last), and the twelve full month names.
    virtual QStringList dayNames() const = 0;
    virtual QStringList dayNamesFull() const = 0;
    virtual QStringList monthNamesFull() const = 0;

    /// Base address of the maker's data server, ending in "/".
    virtual QUrl dataServerBase() const = 0;
    /// The moment of the app's clock (injectable on a desktop).
    virtual QDateTime now() const = 0;

    /// Stage facts and screen helpers.
    virtual int stageWidth() const = 0;
    virtual int stageHeight() const = 0;
    virtual QGraphicsScene *scene() const = 0;
    /// Where the last touch began on the stage, and how far the pointer now is from it.
    virtual QPointF lastTouchDown() const = 0;

    /// Navigation of the root.
    virtual void buttonClick(int menuNumber) = 0;
    virtual void setTrackInfo(int raceIndex = -1) = 0;
    virtual void killOpenPanels() = 0;
    /// Opens the in-app browser on an address (over the whole screen, with its toolbar). Only
    /// http and https addresses are opened; anything else is refused with a toast and logged.
    /// When the browser is open already, it goes to the address there. A root without a browser
    /// opens nothing.
    virtual void OpenNews(const QString &address) { Q_UNUSED(address); }

    /// Usage analytics; failures are swallowed.
    virtual void trackPageview(const QString &page) = 0;
    virtual void trackEvent(const QString &category, const QString &action,
                            const QString &label) = 0;

    /// Announces a named event on the stage ("UpcomingPanelReady", ...).
    virtual void dispatchStageEvent(const QString &name) = 0;
};

} // namespace brisquel
