/*
 * Builds the texts and the file name for sharing and counts starts for the rating prompt, keeping
 * no state of its own.
 */
#include "news/ShareRules.h"

namespace brisquel {

QString screenshotShareText(const QString &rainText, const QString &shortName, const QString &promoPage)
{
    QString tag = shortName;
    tag.remove(QLatin1Char(' '));
    return rainText + QStringLiteral(" #") + tag + QStringLiteral(" | ") + promoPage;
}

QString screenshotFileName(qint64 msSinceEpoch)
{
    return QStringLiteral("Brisquel_screenshot%1.png").arg(msSinceEpoch);
}

QString streamShareText(const QString &message, const QString &teamstreamUrl)
{
    const QString suffix = QStringLiteral(".. ") + teamstreamUrl;
    // A suffix of 33 units leaves room for 106, so a cut message totals 139; from 139 units on,
    // the suffix goes out alone.
    const qsizetype room = std::max<qsizetype>(0, 140 - (suffix.size() + 1));
    QString text = message;
    if (text.size() > room) {
        qsizetype cut = room;
        if (cut > 0 && text.at(cut - 1).isHighSurrogate())
            --cut;
        text.truncate(cut);
    }
    return text + suffix;
}

RateCount countStart(const QString &storedPageviews, const QString &playstoreUrl)
{
    // An empty or unreadable stored count reads as 0.
    RateCount count{storedPageviews.trimmed().toInt(), false, false};
    if (!playstoreUrl.isEmpty()) {
        ++count.pageviews;
        count.store = true;
    }
    // A stored 9 becomes 10 and prompts; a stored 10 becomes 11 and does not.
    count.showPrompt = count.store && count.pageviews == 10;
    return count;
}

} // namespace brisquel
