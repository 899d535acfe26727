#include "dataserver/art/Art.h"
#include "dataserver/art/Canvas.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

// Pictures of the team stream: profile pictures of the accounts (a "normal" one and its
// "bigger" twin, the same design at two sizes) and the pictures some messages carry.
namespace dataserver {
namespace {

// A colour of its own for every name, from a fixed hash (qHash is seeded per process).
QColor colourOf(const QString &name)
{
    quint32 h = 2166136261u;
    for (const QChar c : name)
        h = (h ^ c.unicode()) * 16777619u;
    return QColor::fromHsv(int(h % 360), 150 + int(h / 360 % 80), 200);
}

} // namespace

QByteArray streamProfilePng(const QString &handle, bool bigger)
{
    if (handle.isEmpty())
        return QByteArray();
    const int side = bigger ? 73 : 48;
    QImage image = art::transparentCanvas(QSize(side, side));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor colour = colourOf(handle);
    QLinearGradient fill(0, 0, 0, side);
    fill.setColorAt(0, colour.lighter(120));
    fill.setColorAt(1, colour.darker(140));
    p.fillRect(QRectF(0, 0, side, side), fill);
    // A helmet seen from the side, its visor and a stripe in the account's second colour
    // (no text: the server has no fonts).
    const double u = side / 48.0;
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xf2, 0xf2, 0xf2));
    p.drawEllipse(QRectF(9 * u, 8 * u, 32 * u, 32 * u));
    p.setBrush(colour.darker(200));
    p.drawRoundedRect(QRectF(22 * u, 20 * u, 20 * u, 9 * u), 3 * u, 3 * u);
    p.setBrush(colourOf(handle + QLatin1Char('*')));
    p.drawRect(QRectF(9 * u, 31 * u, 32 * u, 4 * u));
    return art::pngBytes(image);
}

QByteArray streamMediaPng(qint64 seed)
{
    const QSize size(600, 338);
    QImage image = art::transparentCanvas(size);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor sky = QColor::fromHsv(int(quint64(seed) * 47 % 360), 90, 230);
    QLinearGradient gradient(0, 0, 0, size.height());
    gradient.setColorAt(0, sky);
    gradient.setColorAt(0.6, sky.darker(160));
    gradient.setColorAt(0.61, QColor(0x3a, 0x3a, 0x3a));
    gradient.setColorAt(1, QColor(0x22, 0x22, 0x22));
    p.fillRect(QRect(QPoint(), size), gradient);
    // A sweeping corner of tarmac with its kerbs.
    QPainterPath track;
    const double bend = 120 + double(quint64(seed) % 200);
    track.moveTo(-20, size.height());
    track.cubicTo(bend, 230, size.width() - bend, 240, size.width() + 20, 215);
    p.setPen(QPen(QColor(0x55, 0x55, 0x55), 60, Qt::SolidLine, Qt::FlatCap));
    p.drawPath(track);
    p.setPen(QPen(Qt::white, 6, Qt::DashLine, Qt::FlatCap));
    p.drawPath(track.translated(0, -32));
    p.setPen(QPen(QColor(0xCC, 0x00, 0x00), 6, Qt::DashLine, Qt::FlatCap));
    p.drawPath(track.translated(3, -32));
    return art::pngBytes(image);
}

} // namespace dataserver
