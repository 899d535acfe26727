#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace brisquel {

/// The seasons of a "distinct" answer as the season list shows them: each read as a number and
/// written back, newest first (compared as text, which orders four-digit years).
QStringList newestFirst(const QStringList &seasons);

/// The class as its button names it: "MotoGP" for "MGP", the code otherwise.
QString className(const QString &classCode);
/// The class button's text as HTML: the translated "MotoGP / Moto2 / Moto3" with the first
/// occurrence of the current class's display name ("MotoGP" for "MGP", else the code) in the
/// heavy face.
QString classButtonHtml(const QString &translatedClasses, const QString &classCode);

/// A standings row as a screen reader reads it: "1. Marc Márquez, 102 points".
QString standingsRowSpeech(const std::function<QString(const QString &)> &tr, const QString &position,
                           const QString &rider, const QString &points);

} // namespace brisquel
