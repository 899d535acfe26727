/*
 * Turns the results service's plain strings into what the race history shows or speaks: sorted
 * seasons, class names, button HTML and a spoken row.
 */
#include "results/RaceHistoryRules.h"

#include <algorithm>

namespace brisquel {

QStringList newestFirst(const QStringList &seasons)
{
    // " 2019 " becomes "2019", and text that is no number becomes "0", which sorts last among
    // years.
    QStringList out;
    for (const QString &season : seasons)
        out.append(QString::number(season.trimmed().toDouble()));
    std::sort(out.begin(), out.end(), std::greater<QString>());
    return out;
}

QString className(const QString &classCode)
{
    return classCode == QLatin1String("MGP") ? QStringLiteral("MotoGP") : classCode;
}

QString classButtonHtml(const QString &translatedClasses, const QString &classCode)
{
    // The three pieces are escaped one by one, so the span around the name stays markup while the
    // translated text cannot add any.
    const QString name = className(classCode);
    const qsizetype at = translatedClasses.indexOf(name);
    if (at < 0)
        return translatedClasses.toHtmlEscaped();
    return translatedClasses.left(at).toHtmlEscaped() + QStringLiteral("<span style=\"font-weight:900\">")
        + name.toHtmlEscaped() + QStringLiteral("</span>") + translatedClasses.mid(at + name.size()).toHtmlEscaped();
}

QString standingsRowSpeech(const std::function<QString(const QString &)> &tr, const QString &position,
                           const QString &rider, const QString &points)
{
    return tr(QStringLiteral("%1. %2, %3 points")).arg(position, rider, points);
}

} // namespace brisquel
