#pragma once

#include <QImage>
#include <QString>
#include <QStringList>

namespace brisquel {

/// The notification icons of the app's package, drawn rather than shipped: flat white glyphs
/// on a transparent square, named as the package names them ("gcm/umbrella.png", "gcm/7.png").
namespace GcmIcons {

/// The six notification icons and the eleven count icons, in the order the client is given them.
QStringList notificationIconNames();
QStringList countIconNames();

/// The icon of that name at `size` pixels square; a null image for an unknown name.
QImage draw(const QString &name, int size = 64);

/// Writes every icon as a PNG under `directory` (keeping the "gcm/" part of the name) unless
/// this version's set is there whole (a "gcm/revision" file says which drawings it holds); the
/// names that could not be written.
QStringList install(const QString &directory);

} // namespace GcmIcons

} // namespace brisquel
