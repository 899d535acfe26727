#pragma once

// The text a results panel shows in one of its named fields.

#include "schedule/ui/PanelText.h"

#include <QGraphicsTextItem>

namespace brisquel::testing {

/// The plain text of the first text item named `name` below `root`, or "<missing>".
inline QString fieldText(const QGraphicsItem *root, const QString &name)
{
    auto *field = qobject_cast<QGraphicsTextItem *>(findNamedItem(root, name));
    return field ? field->toPlainText() : QStringLiteral("<missing>");
}

} // namespace brisquel::testing
