#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

namespace dataserver {

// The image folders: "img/flags/<code>.png", "img/tracksv2/<name>",
// "img/tracksv2/large/<name>", "img/states/<symbol without blanks>.png", and the team
// stream's "img/stream/profile/<account>_normal.png" (or "_bigger.png") and
// "img/stream/media/<message id>.png", and the news feed's thumbnails "news/tbn/<story>/0.jpg"
// (small) and ".../1.jpg" (large).
// Each picture is drawn once and then kept; unknown names give empty bytes.
class Pictures
{
public:
    explicit Pictures(const QString &dataDir);

    // relativePath as requested, without the leading '/'.
    QByteArray picture(const QString &relativePath);

    static bool canDraw();

private:
    QByteArray draw(const QString &relativePath) const;

    QString m_dataDir;
    QHash<QString, QByteArray> m_drawn;
};

} // namespace dataserver
