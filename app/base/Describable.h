#pragma once

#include <QString>

namespace brisquel {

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

} // namespace brisquel
