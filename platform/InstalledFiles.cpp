/*
 * Locates the app's files relative to the running executable and builds its icon from PNGs in
 * folders named by size. applicationIcon maps each side to a file path and hands the map to an
 * icon engine, which chooses a side through iconSideFor at each draw. The paths come from
 * QCoreApplication, so the application object must exist first.
 */
#include "platform/InstalledFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QIconEngine>
#include <QImageReader>
#include <QMap>
#include <QPainter>

namespace brisquel::InstalledFiles {

namespace {

QString besideExecutable(const char *relative)
{
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + QLatin1Char('/') + QLatin1String(relative));
}

/// "48x48" as 48; 0 for any other name.
int sideFromFolderName(const QString &name)
{
    const QStringList sides = name.split(QLatin1Char('x'));
    bool read = false;
    const int side = sides.value(0).toInt(&read);
    // "48x32", "48" and "0x0" all give 0, which applicationIcon skips.
    return sides.size() == 2 && read && sides.at(1) == sides.at(0) && side > 0 ? side : 0;
}

/// The icon's square PNGs by side, each read when a size it serves is first drawn: a window
/// system asks for a few sizes, and reading all of them (up to 512 pixels) at start costs.
class SizedFilesIconEngine : public QIconEngine {
public:
    explicit SizedFilesIconEngine(QMap<int, QString> files) : m_files(std::move(files)) {}

    // The copy gets the paths only and reads its own pixmaps when it draws.
    QIconEngine *clone() const override { return new SizedFilesIconEngine(m_files); }
    bool isNull() override { return m_files.isEmpty(); }

    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override
    {
        QList<QSize> sizes;
        for (int side : m_files.keys())
            sizes << QSize(side, side);
        return sizes;
    }

    QSize actualSize(const QSize &size, QIcon::Mode, QIcon::State) override
    {
        const int side = iconSideFor(m_files.keys(), std::max(size.width(), size.height()));
        // With sides 32 and 48, a request for 40x40 picks 48 and reports 40x40; one for 64x64
        // reports 48x48.
        return side > 0 ? QSize(side, side).boundedTo(size) : QSize();
    }

    QPixmap pixmap(const QSize &size, QIcon::Mode, QIcon::State) override
    {
        const int side = iconSideFor(m_files.keys(), std::max(size.width(), size.height()));
        if (side <= 0)
            return {};
        // Inserts a null pixmap for a side not yet read. A file that fails to load leaves it null
        // and is tried again at the next draw.
        QPixmap &read = m_read[side];
        if (read.isNull())
            read = QPixmap::fromImage(QImageReader(m_files.value(side), "png").read());
        // An image no larger than the shorter edge is returned as it is, never enlarged; the
        // caller has to place it.
        if (read.isNull() || read.size() == size || side <= std::min(size.width(), size.height()))
            return read;
        return read.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        const QPixmap drawn = pixmap(rect.size(), mode, state);
        // A pixmap smaller than the rectangle keeps its size and is centred, so 48 pixels in a 64
        // pixel square leave 8 on each side.
        QRect target(QPoint(), drawn.size().boundedTo(rect.size()));
        target.moveCenter(rect.center());
        painter->drawPixmap(target, drawn);
    }

private:
    QMap<int, QString> m_files;
    QMap<int, QPixmap> m_read;
};

} // namespace

int iconSideFor(const QList<int> &sides, int wanted)
{
    int best = 0;
    for (int side : sides) {
        // A side that is large enough replaces any that is too small, then only a smaller one
        // replaces it, so the order of the list does not matter. For 24 wanted from 16, 48, 32,
        // best goes 16, 48, 32.
        if (side >= wanted && (best < wanted || side < best))
            best = side;
        else if (best < wanted && side > best)
            best = side;
    }
    return best;
}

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
    QMap<int, QString> files;
    const QDir hicolor(besideExecutable(BRISQUEL_ICON_DIR_FROM_BIN));
    for (const QString &folder : hicolor.entryList({QStringLiteral("*x*")}, QDir::Dirs)) {
        const QString file = hicolor.filePath(folder + QStringLiteral("/apps/" BRISQUEL_APP_ID ".png"));
        // The folder pattern also matches names that are not square sizes, and a size folder may
        // lack this app's icon; both are left out.
        if (const int side = sideFromFolderName(folder); side > 0 && QFileInfo::exists(file))
            files.insert(side, file);
    }
    // QIcon takes ownership of the engine. With no files found the engine reports itself null, and
    // so does the icon.
    return QIcon(new SizedFilesIconEngine(std::move(files)));
}

} // namespace brisquel::InstalledFiles
