#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace brisquel {

/// One news region of the feed: its name, its language's name, its edition ("ned") and its
/// language code ("hl" and "gl").
struct NewsRegion {
    QString fancyLanguage;
    QString fullLanguages;
    QString shortLanguage;
    QString language_ISO;
};

/// The stored region when none was chosen.
inline const QString kDefaultNewsLang = QStringLiteral("&ned=uk&hl=en&gl=en");

/// The 71 regions in the order of the region dialog. A name may occur twice with different
/// languages (Israel, Ukraine); an edition code may too ("en" in rows 0 and 62).
const QList<NewsRegion> &newsRegions();

/// "&ned=" + edition + "&hl=" + language + "&gl=" + language, the form stored as "newsLang".
QString newsLangOf(const NewsRegion &region);
/// The dialog's item: "Deutschland (German)".
QString newsRegionItem(const NewsRegion &region);

/// The dialog row of the stored region: the row with both the stored "newsLang" and name
/// ("fancyNewsLang"), else the first with that "newsLang", else the first with that name (the
/// default "newsLang" is no row's own); -1 when none has either.
int newsRegionRow(const QString &newsLang, const QString &fancyNewsLang);

/// The edition code of a stored "newsLang": the text after "&ned" and the "=" signs that follow
/// it, up to the last "&hl". Empty when the text has no such code.
QString editionCodeOf(const QString &newsLang);

/// The region a stored "newsLang" stands for: the first row of its edition code. None for the
/// default, a text without a code, or a code no row has.
std::optional<NewsRegion> rederivedNewsRegion(const QString &newsLang);

} // namespace brisquel
