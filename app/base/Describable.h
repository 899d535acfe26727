#pragma once

#include <QGraphicsItem>
#include <QString>

namespace brisquel {

/// How an object presents itself to a screen reader.
enum class ControlRole { Button, MenuItem, CheckBox, ListItem, List, SelectionBar, Chart, Picture, Row, Dialog };

/// What a drawn item says of itself to a screen reader: charts describe what they draw in
/// words, controls with a state give their value. Empty texts leave the item's visible texts
/// (name) or nothing (description, value) in their place.
class Describable {
public:
    virtual ~Describable() = default;
    virtual QString accessibleName() const { return {}; }
    virtual QString accessibleDescription() const { return {}; }
    virtual QString accessibleValue() const { return {}; }
};

/// Describes a plain item that draws something a screen reader should read (a chart shown as a
/// tiled picture, a table row): its role, and its name and description; an empty name stands
/// for the visible texts inside it.
inline constexpr int kAccessibleRoleKey = 0x4152;
inline constexpr int kAccessibleNameKey = 0x414e;
inline constexpr int kAccessibleDescriptionKey = 0x4144;

/// The value a control shows (the chosen item of a selection bar), for a screen reader.
inline constexpr int kAccessibleValueKey = 0x4156;
inline void setAccessibleValue(QGraphicsItem *item, const QString &value)
{
    item->setData(kAccessibleValueKey, value);
}

inline void describeItem(QGraphicsItem *item, ControlRole role, const QString &name = {},
                         const QString &description = {})
{
    item->setData(kAccessibleRoleKey, int(role));
    item->setData(kAccessibleNameKey, name);
    item->setData(kAccessibleDescriptionKey, description);
}

} // namespace brisquel
