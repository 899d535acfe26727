#pragma once

#include "platform/LocalStore.h"

#include <QString>
#include <QVariant>

#include <optional>

namespace brisquel {

/// The two stored unit choices as read at the moment of a conversion; nullopt when absent.
struct UnitSettings {
    std::optional<QString> degreeUnit; ///< "c" Celsius, "f" Fahrenheit
    std::optional<QString> speedUnit;  ///< "k" metric, "m" imperial

    /// Anything but exactly "c" means Fahrenheit, an absent key included.
    bool fahrenheit() const { return degreeUnit != QStringLiteral("c"); }
    /// Only exactly "m" means imperial; an absent key means metric.
    bool imperial() const { return speedUnit == QStringLiteral("m"); }

    static UnitSettings fromStored(const StoreValue &degreeUnit, const StoreValue &speedUnit);
};

/// Converts a metric value for display: kinds "degree" (Celsius in), "speed" (km/h in),
/// "length" (km in) and "windspeed" (m/s in). Text by default, the number directly followed by
/// its unit; with `returnAsNumber` a double for "degree" and "speed" ("length" and "windspeed"
/// are always text). Metric texts of "degree", "length" and "windspeed" keep the value's own
/// text. Any other kind returns `value` unchanged.
QVariant unitValue(const UnitSettings &settings, const QString &type, const QVariant &value,
                   bool returnAsNumber);

/// The unit label of a kind ("°C", "mp/h", "km", "ft/s", ...); empty for other kinds.
QString prefUnitLabel(const UnitSettings &settings, const QString &type);

} // namespace brisquel
