/*
 * Derives a thumbnail wholly from a hash of the story's key, so the same key gives the same
 * picture on every call and nothing needs storing. The scene is painted on a 120 x 90 plan, scaled
 * to the requested size and encoded to bytes.
 */
#include "dataserver/art/Art.h"

#include <QBuffer>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>

// Thumbnails of the news feed: a rider leaning into a corner over a kerb, in colours of the story.
namespace dataserver {

QByteArray newsThumbnailJpeg(const QString &storyKey, bool large)
{
    quint32 h = 2166136261u;
    for (const QChar c : storyKey)
        h = (h ^ c.unicode()) * 16777619u;
    // The square size squeezes the plan to 2/3 across and 8/9 down, so shapes come out narrower.
    const QSize size = large ? QSize(120, 90) : QSize(80, 80);
    QImage image(size, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size.width() / 120.0, size.height() / 90.0);
    const QColor sky = QColor::fromHsv(int(h % 360), 70, 235);
    QLinearGradient air(0, 0, 0, 90);
    air.setColorAt(0, sky);
    air.setColorAt(0.55, sky.darker(130));
    p.fillRect(QRectF(0, 0, 120, 90), air);
    p.fillRect(QRectF(0, 58, 120, 32), QColor(0x44, 0x44, 0x48));
    for (int i = 0; i < 8; ++i) // the kerb
        p.fillRect(QRectF(i * 15.0, 56, 15, 5), i % 2 ? Qt::white : QColor(0xcc, 0x00, 0x00));
    // Dividing by 360 first lets stories that share a sky hue still differ in livery.
    const QColor livery = QColor::fromHsv(int(h / 360 % 360), 200, 210);
    p.save();
    // The hash puts the rider at x 55..74 and tilts it 25 to 39 degrees counter-clockwise.
    p.translate(55 + int(h / 7 % 20), 50);
    p.rotate(-25 - int(h / 11 % 15));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x11, 0x11, 0x11));
    p.drawEllipse(QRectF(-30, -2, 18, 18));
    p.drawEllipse(QRectF(12, -2, 18, 18));
    p.setBrush(livery);
    p.drawRoundedRect(QRectF(-24, -14, 48, 16), 6, 6);
    p.setBrush(livery.darker(150));
    p.drawEllipse(QRectF(-6, -28, 14, 14)); // helmet
    p.restore();
    p.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "JPG", 85)) { // no JPEG writer: the picture still serves as PNG
        bytes.clear();
        image.save(&buffer, "PNG");
    }
    return bytes;
}

} // namespace dataserver
