#include "platform/GcmIcons.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QPainterPath>
#include <QtEndian>

#include <algorithm>

namespace brisquel::GcmIcons {

namespace {

// Segments a to g of a seven-segment digit, as bits 0..6.
constexpr int kDigitSegments[10] = {0x3F, 0x06, 0x5B, 0x4F, 0x66, 0x6D, 0x7D, 0x07, 0x7F, 0x6F};

void drawDigit(QPainter &p, int digit)
{
    // Corners of the glyph in a 64 grid: left, right, top, middle, bottom.
    const qreal l = 22, r = 42, t = 12, m = 32, b = 52;
    const QLineF segments[7] = {{l, t, r, t}, {r, t, r, m}, {r, m, r, b}, {l, b, r, b},
                                {l, m, l, b}, {l, t, l, m}, {l, m, r, m}};
    for (int s = 0; s < 7; ++s) {
        if (kDigitSegments[digit] & (1 << s))
            p.drawLine(segments[s]);
    }
}

void drawUmbrella(QPainter &p)
{
    QPainterPath canopy;
    canopy.moveTo(8, 32);
    canopy.arcTo(QRectF(8, 10, 48, 44), 180, -180);
    canopy.closeSubpath();
    p.drawPath(canopy);
    QPainterPath handle;
    handle.moveTo(32, 32);
    handle.lineTo(32, 50);
    handle.arcTo(QRectF(24, 46, 8, 8), 0, -180);
    p.drawPath(handle);
}

void drawCalendar(QPainter &p)
{
    p.drawRect(QRectF(10, 14, 44, 40));
    p.drawLine(QLineF(10, 24, 54, 24));
    p.drawLine(QLineF(22, 8, 22, 18));
    p.drawLine(QLineF(42, 8, 42, 18));
    for (int row = 0; row < 2; ++row) {
        for (int col = 0; col < 3; ++col)
            p.drawPoint(QPointF(20 + 12 * col, 34 + 10 * row));
    }
}

void drawCloud(QPainter &p)
{
    QPainterPath cloud;
    for (const QRectF &part : {QRectF(10, 28, 20, 20), QRectF(20, 16, 26, 26), QRectF(36, 26, 20, 22)}) {
        QPainterPath round;
        round.addEllipse(part);
        cloud = cloud.united(round);
    }
    QPainterPath base;
    base.addRect(QRectF(20, 36, 26, 12));
    p.drawPath(cloud.united(base));
}

void drawFinish(QPainter &p)
{
    p.drawLine(QLineF(14, 8, 14, 58));
    const qreal cell = 9;
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 4; ++col) {
            if ((row + col) % 2 == 0)
                p.fillRect(QRectF(16 + col * cell, 10 + row * cell, cell, cell), Qt::white);
        }
    }
    p.drawRect(QRectF(16, 10, 4 * cell, 3 * cell));
}

void drawStartLights(QPainter &p)
{
    p.drawRoundedRect(QRectF(20, 6, 24, 52), 2, 2);
    for (int i = 0; i < 3; ++i)
        p.drawEllipse(QPointF(32, 16 + 16 * i), 5, 5);
}

void drawStopwatch(QPainter &p)
{
    p.drawEllipse(QPointF(32, 36), 20, 20);
    p.drawLine(QLineF(32, 10, 32, 16));
    p.drawLine(QLineF(26, 8, 38, 8));
    p.drawLine(QLineF(32, 36, 42, 26));
}

void drawExclamation(QPainter &p)
{
    p.drawLine(QLineF(32, 12, 32, 40));
    p.drawPoint(QPointF(32, 52));
}

} // namespace

QStringList notificationIconNames()
{
    return {QStringLiteral("gcm/umbrella.png"), QStringLiteral("gcm/Calendar.png"), QStringLiteral("gcm/cloud.png"),
            QStringLiteral("gcm/finish.png"), QStringLiteral("gcm/startLight.png"), QStringLiteral("gcm/stopwatch.png")};
}

QStringList countIconNames()
{
    QStringList names;
    for (int i = 0; i <= 9; ++i)
        names << QStringLiteral("gcm/%1.png").arg(i);
    names << QStringLiteral("gcm/!.png");
    return names;
}

QImage draw(const QString &name, int size)
{
    const int notification = notificationIconNames().indexOf(name);
    const int count = countIconNames().indexOf(name);
    if (notification < 0 && count < 0)
        return {};
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 64.0, size / 64.0);
    p.setPen(QPen(Qt::white, 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    using Drawing = void (*)(QPainter &);
    static const Drawing drawings[] = {drawUmbrella, drawCalendar, drawCloud, drawFinish, drawStartLights,
                                       drawStopwatch};
    if (notification >= 0)
        drawings[notification](p);
    else if (count < 10)
        drawDigit(p, count);
    else
        drawExclamation(p);
    return image;
}

namespace {

/// Names the drawings of this version: change it whenever an icon is drawn differently, so that
/// a device's installed set is drawn again.
constexpr QByteArrayView kRevision = "1";
constexpr int kSize = 64; ///< pixels square, as installed
/// The fastest compression (zlib level 1): the icons are mostly clear and stay a few KB each.
constexpr int kPngQuality = 80;

QString revisionFile(const QString &directory)
{
    return QDir(directory).filePath(QStringLiteral("gcm/revision"));
}

/// A drawing of white on clear as a palette image of white at every opacity: the same pixels, a
/// quarter of the bytes to compress, and no search for the best row filter (which PNG writers
/// skip for palette images) - most of what installing the icons took.
QImage whiteAtOpacities(const QImage &drawing)
{
    QImage indexed(drawing.size(), QImage::Format_Indexed8);
    QList<QRgb> whites(256);
    for (int alpha = 1; alpha < 256; ++alpha) // 0 stays clear, as drawn
        whites[alpha] = qRgba(255, 255, 255, alpha);
    indexed.setColorTable(whites);
    const int width = drawing.width();
    for (int y = 0; y < drawing.height(); ++y) {
        const auto *from = reinterpret_cast<const QRgb *>(drawing.constScanLine(y));
        uchar *to = indexed.scanLine(y);
        for (int x = 0; x < width; ++x)
            to[x] = uchar(qAlpha(from[x]));
    }
    return indexed;
}

/// Whether a file begins as a PNG of the installed size: its signature and its header chunk, read
/// as bytes (an image reader would also take in the palette, at every start).
bool startsAsIcon(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = file.read(24);
    const auto side = [&head](int at) { return qFromBigEndian<quint32>(head.constData() + at); };
    return head.size() == 24 && head.startsWith(QByteArrayView("\x89PNG\r\n\x1a\n", 8))
            && head.mid(12, 4) == "IHDR" && side(16) == kSize && side(20) == kSize;
}

/// A set installed by this revision whose files all still begin as icons.
bool isInstalled(const QString &directory, const QStringList &names)
{
    QFile revision(revisionFile(directory));
    if (!revision.open(QIODevice::ReadOnly) || revision.read(16) != kRevision)
        return false;
    return std::all_of(names.cbegin(), names.cend(),
                       [&](const QString &name) { return startsAsIcon(QDir(directory).filePath(name)); });
}

} // namespace

QStringList install(const QString &directory)
{
    const QStringList names = notificationIconNames() + countIconNames();
    // Drawing and compressing them all takes a noticeable part of a start: only what is missing.
    if (isInstalled(directory, names))
        return {};
    QStringList failed;
    for (const QString &name : names) {
        const QString path = QDir(directory).filePath(name);
        if (!QDir().mkpath(QFileInfo(path).absolutePath()) || !whiteAtOpacities(draw(name, kSize)).save(path, "PNG", kPngQuality))
            failed << name;
    }
    QFile revision(revisionFile(directory));
    if (failed.isEmpty() && revision.open(QIODevice::WriteOnly | QIODevice::Truncate))
        revision.write(kRevision.data(), kRevision.size());
    return failed;
}

} // namespace brisquel::GcmIcons
