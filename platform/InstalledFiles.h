#pragma once

#include <QIcon>
#include <QString>

namespace brisquel {

/// The app's own files, found beside the executable as the install lays them out (the build
/// tree mirrors that layout), so that a program runs the same wherever it was installed.
namespace InstalledFiles {

/// `<datadir>/brisquel/<relative>`: the catalogues, the stand-in's bundled data.
QString dataPath(const QString &relative);

/// The folder of the app's loadable modules.
QString moduleDirectory();

/// The application icon at every size drawn for it; the window shows it.
QIcon applicationIcon();

} // namespace InstalledFiles

} // namespace brisquel
