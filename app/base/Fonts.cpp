#include "app/base/Fonts.h"

#include "platform/FontFallback.h"

#include <QDebug>
#include <QFontDatabase>
#include <QStringList>

namespace brisquel::Fonts {

namespace {

enum Face { Thin, Light, LightItalic, Regular, MediumItalic, Black, BlackItalic, FaceCount };

const char *const kFaceFiles[FaceCount] = {
    "Roboto-Thin.ttf",         "Roboto-Light.ttf", "Roboto-LightItalic.ttf", "Roboto-Regular.ttf",
    "Roboto-MediumItalic.ttf", "Roboto-Black.ttf", "Roboto-BlackItalic.ttf",
};

/// The faces' style names as fontconfig gives them for the installed files.
const char *const kFaceStyles[FaceCount] = {
    "Thin", "Light", "Light Italic", "Regular", "Medium Italic", "Black", "Black Italic",
};

/// Whether the system has the face installed: the package's Roboto is the very file embedded,
/// already in fontconfig's cache, while an embedded copy is read and scanned at every start.
bool installed(Face face)
{
    static const QStringList styles = QFontDatabase::styles(family());
    return styles.contains(QLatin1String(kFaceStyles[face]));
}

/// Adds one embedded face to the font database on its first use, unless the system has it:
/// loading a face costs, and a screen uses only a few of them.
bool registerFace(Face face)
{
    static int registered[FaceCount] = {}; // 0 not yet, 1 loaded or installed, -1 failed
    if (registered[face] == 0 && installed(face))
        registered[face] = 1;
    if (registered[face] == 0) {
        const QString path = QStringLiteral(":/fonts/") + QLatin1String(kFaceFiles[face]);
        registered[face] = QFontDatabase::addApplicationFont(path) < 0 ? -1 : 1;
        if (registered[face] < 0)
            qWarning() << "Fonts: could not load" << path;
    }
    return registered[face] > 0;
}

QFont face(Face file, QFont::Weight weight, bool italic, int pixelSize)
{
    registerFace(file);
    QFont font;
    font.setFamilies(withEmojiFallback(family()));
    font.setWeight(weight);
    font.setItalic(italic);
    font.setPixelSize(pixelSize > 0 ? pixelSize : 1);
    font.setStyleStrategy(QFont::PreferAntialias);
    return font;
}

} // namespace

bool registerAll()
{
    bool ok = true;
    for (int f = 0; f < FaceCount; ++f)
        ok = registerFace(Face(f)) && ok;
    return ok;
}

QString family()
{
    return QStringLiteral("Roboto");
}

QFont thin(int pixelSize) { return face(Thin, QFont::Thin, false, pixelSize); }
QFont light(int pixelSize) { return face(Light, QFont::Light, false, pixelSize); }
QFont lightItalic(int pixelSize) { return face(LightItalic, QFont::Light, true, pixelSize); }
QFont regular(int pixelSize) { return face(Regular, QFont::Normal, false, pixelSize); }
QFont mediumItalic(int pixelSize) { return face(MediumItalic, QFont::Medium, true, pixelSize); }
QFont heavy(int pixelSize) { return face(Black, QFont::Black, false, pixelSize); }
QFont blackItalic(int pixelSize) { return face(BlackItalic, QFont::Black, true, pixelSize); }

} // namespace brisquel::Fonts
