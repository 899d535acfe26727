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

/// The application icon at every size drawn for it; the window shows it. Its sizes come from the
/// theme's folder names, and a file is read only when a size it serves is drawn.
QIcon applicationIcon();

/// Of the `sides` an icon is drawn at, the one that serves `wanted` pixels best: the smallest not
/// below it (scaled down, never up), else the largest. 0 when there is none.
int iconSideFor(const QList<int> &sides, int wanted);

} // namespace InstalledFiles

} // namespace brisquel
