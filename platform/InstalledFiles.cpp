#include "platform/InstalledFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace brisquel::InstalledFiles {

namespace {

QString besideExecutable(const char *relative)
{
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + QLatin1Char('/') + QLatin1String(relative));
}

} // namespace

QString dataPath(const QString &relative)
{
    return QDir::cleanPath(besideExecutable(BRISQUEL_DATA_DIR_FROM_BIN) + QLatin1Char('/') + relative);
}

QString moduleDirectory()
{
    return besideExecutable(BRISQUEL_MODULE_DIR_FROM_BIN);
}

QIcon applicationIcon()
{
    QIcon icon;
    const QDir hicolor(besideExecutable(BRISQUEL_ICON_DIR_FROM_BIN));
    for (const QString &size : hicolor.entryList({QStringLiteral("*x*")}, QDir::Dirs)) {
        const QString file = hicolor.filePath(size + QStringLiteral("/apps/" BRISQUEL_APP_ID ".png"));
        if (QFileInfo::exists(file))
            icon.addFile(file);
    }
    return icon;
}

} // namespace brisquel::InstalledFiles
