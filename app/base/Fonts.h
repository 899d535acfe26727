#pragma once

#include <QFont>

namespace brisquel {

/// The app's embedded Roboto faces. Every face function registers its embedded file on first
/// use, so callers never see a fallback family and faces nobody uses are never loaded.
namespace Fonts {

/// Adds every embedded Roboto file the system lacks to the application font database (each once).
/// Returns false when a file could not be loaded (the faces then fall back to the system's sans).
bool registerAll();

/// The family name the embedded files register ("Roboto").
QString family();

QFont thin(int pixelSize);
QFont light(int pixelSize);
QFont lightItalic(int pixelSize);
QFont regular(int pixelSize);
QFont mediumItalic(int pixelSize);
/// Roboto Black, the heavy face.
QFont heavy(int pixelSize);
QFont blackItalic(int pixelSize);

} // namespace Fonts
} // namespace brisquel
