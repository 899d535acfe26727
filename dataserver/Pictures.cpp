/*
 * Turns a requested image path into image bytes, drawing on demand and keeping the result in
 * memory unless it is a message picture or a news thumbnail. picture looks in m_drawn first and
 * otherwise calls draw, which tries folder after folder and hands the rest of the path to the
 * drawing function for that kind. Without BRISQUEL_DATASERVER_ART the drawing is compiled out and
 * every path gives empty bytes. m_drawn is changed without a lock, so one object must not be used
 * from several threads at once.
 */
#include "Pictures.h"

#include "MessageStream.h"
#include "NewsFeed.h"

#ifdef BRISQUEL_DATASERVER_ART
#include "art/Art.h"
#endif

namespace dataserver {

Pictures::Pictures(const QString &dataDir) : m_dataDir(dataDir) {}

bool Pictures::canDraw()
{
#ifdef BRISQUEL_DATASERVER_ART
    return true;
#else
    return false;
#endif
}

QByteArray Pictures::picture(const QString &relativePath)
{
    const auto it = m_drawn.constFind(relativePath);
    if (it != m_drawn.cend())
        return *it;
    // An empty result is not kept either, so unknown names cannot fill the cache; they are tried
    // again at each request.
    const QByteArray png = draw(relativePath);
    // Message pictures are asked for once per message of an endless stream: not kept.
    if (!png.isEmpty() && !relativePath.startsWith(QLatin1String("img/stream/media/"))
        && !relativePath.startsWith(QLatin1String("news/tbn/")))
        m_drawn.insert(relativePath, png);
    return png;
}

#ifdef BRISQUEL_DATASERVER_ART
// The file name after folder when it is one plain name, else empty.
static QString nameIn(const QString &relativePath, const QString &folder)
{
    if (!relativePath.startsWith(folder))
        return QString();
    const QString name = relativePath.mid(folder.size());
    // A further slash means a deeper folder. This keeps "img/tracksv2/large/x" from being taken as
    // a name in "img/tracksv2/".
    return name.contains(QLatin1Char('/')) ? QString() : name;
}

static QString pngStem(const QString &name)
{
    // A bare ".png" gives an empty stem as well, which draw takes as no match.
    return name.endsWith(QLatin1String(".png")) ? name.chopped(4) : QString();
}

// "<handle>_normal" or "<handle>_bigger" of a stream account.
static QByteArray streamProfile(const QString &stem)
{
    for (const bool bigger : {false, true}) {
        const QString suffix = bigger ? QStringLiteral("_bigger") : QStringLiteral("_normal");
        if (stem.endsWith(suffix) && isStreamAccount(stem.chopped(suffix.size())))
            return streamProfilePng(stem.chopped(suffix.size()), bigger);
    }
    return QByteArray();
}

// A message id.
static QByteArray streamMedia(const QString &stem)
{
    bool ok = false;
    const qint64 id = stem.toLongLong(&ok);
    // Writing the number back and comparing allows one spelling per id: a leading zero or plus
    // sign would parse but is refused.
    return ok && id >= MessageStream::firstId && stem == QString::number(id) ? streamMediaPng(id) : QByteArray();
}

QByteArray Pictures::draw(const QString &relativePath) const
{
    // An empty stem falls through to the next folder. Once a stem is found, that folder's answer
    // is final, even if it is empty.
    if (const QString code = pngStem(nameIn(relativePath, QStringLiteral("img/flags/"))); !code.isEmpty())
        return flagPng(code);
    if (const QString stem = pngStem(nameIn(relativePath, QStringLiteral("img/states/"))); !stem.isEmpty())
        return weatherIconPng(stem);
    if (const QString stem = pngStem(nameIn(relativePath, QStringLiteral("img/stream/profile/"))); !stem.isEmpty())
        return streamProfile(stem);
    if (const QString stem = pngStem(nameIn(relativePath, QStringLiteral("img/stream/media/"))); !stem.isEmpty())
        return streamMedia(stem);
    QString newsKey;
    bool large = false;
    if (newsThumbnailOf(relativePath, &newsKey, &large))
        return newsThumbnailJpeg(newsKey, large);
    // The track folders pass on the whole file name, extension included, unlike the PNG folders
    // above.
    if (const QString name = nameIn(relativePath, QStringLiteral("img/tracksv2/large/")); !name.isEmpty())
        return trackPng(m_dataDir, name, true);
    if (const QString name = nameIn(relativePath, QStringLiteral("img/tracksv2/")); !name.isEmpty())
        return trackPng(m_dataDir, name, false);
    return QByteArray();
}
#else
QByteArray Pictures::draw(const QString &) const
{
    return QByteArray();
}
#endif

} // namespace dataserver
