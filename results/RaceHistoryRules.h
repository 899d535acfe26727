#pragma once

#include <QString>
#include <QStringList>

namespace brisquel {

/// The seasons of a "distinct" answer as the season list shows them: each read as a number and
/// written back, newest first (compared as text, which orders four-digit years).
QStringList newestFirst(const QStringList &seasons);

/// The class button's text as HTML: the translated "MotoGP / Moto2 / Moto3" with the first
/// occurrence of the current class's display name ("MotoGP" for "MGP", else the code) in the
/// heavy face.
QString classButtonHtml(const QString &translatedClasses, const QString &classCode);

} // namespace brisquel
