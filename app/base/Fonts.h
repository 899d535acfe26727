#pragma once

#include <QFont>

namespace brisquel {

/// The app's embedded Roboto faces. Every face function registers the embedded files on first
/// use, so callers never see a fallback family because they forgot registerAll().
namespace Fonts {

/// Adds the embedded Roboto files to the application font database (once; later calls do nothing).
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
