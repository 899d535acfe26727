#include "app/base/Fonts.h"

#include <QDebug>
#include <QFontDatabase>
#include <QStringList>

namespace brisquel::Fonts {

namespace {

const char *const kFaceFiles[] = {
    "Roboto-Thin.ttf",         "Roboto-Light.ttf", "Roboto-LightItalic.ttf", "Roboto-Regular.ttf",
    "Roboto-MediumItalic.ttf", "Roboto-Black.ttf", "Roboto-BlackItalic.ttf",
};

QFont face(QFont::Weight weight, bool italic, int pixelSize)
{
    registerAll();
    QFont font(family());
    font.setWeight(weight);
    font.setItalic(italic);
    font.setPixelSize(pixelSize > 0 ? pixelSize : 1);
    font.setStyleStrategy(QFont::PreferAntialias);
    return font;
}

} // namespace

bool registerAll()
{
    static const bool allLoaded = [] {
        bool ok = true;
        for (const char *file : kFaceFiles) {
            const QString path = QStringLiteral(":/fonts/") + QLatin1String(file);
            if (QFontDatabase::addApplicationFont(path) < 0) {
                qWarning() << "Fonts: could not load" << path;
                ok = false;
            }
        }
        return ok;
    }();
    return allLoaded;
}

QString family()
{
    return QStringLiteral("Roboto");
}

QFont thin(int pixelSize) { return face(QFont::Thin, false, pixelSize); }
QFont light(int pixelSize) { return face(QFont::Light, false, pixelSize); }
QFont lightItalic(int pixelSize) { return face(QFont::Light, true, pixelSize); }
QFont regular(int pixelSize) { return face(QFont::Normal, false, pixelSize); }
QFont mediumItalic(int pixelSize) { return face(QFont::Medium, true, pixelSize); }
QFont heavy(int pixelSize) { return face(QFont::Black, false, pixelSize); }
QFont blackItalic(int pixelSize) { return face(QFont::Black, true, pixelSize); }

} // namespace brisquel::Fonts
