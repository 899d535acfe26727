/*
 * Puts an emoji family behind a text's own.
 */
#include "platform/FontFallback.h"

#include <QFontDatabase>

namespace brisquel {

QStringList withEmojiFallback(const QString &family)
{
    static const QString emoji = QStringLiteral("Noto Color Emoji");
    // Asked once per process; a font installed later goes unnoticed.
    static const bool present = QFontDatabase::hasFamily(emoji);
    return present ? QStringList{family, emoji} : QStringList{family};
}

} // namespace brisquel
