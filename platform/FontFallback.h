#pragma once

#include <QString>
#include <QStringList>

namespace brisquel {

/// The families a text is drawn in: `family`, then the system's colour emoji font when it has
/// one (on a desktop fontconfig finds Debian's Noto Color Emoji; Android ships the same family),
/// so that emoji in downloaded texts show as pictures instead of empty boxes.
QStringList withEmojiFallback(const QString &family);

} // namespace brisquel
