/*
 * Holds the table of news regions and converts between a region and the text stored for it.
 * newsLangOf builds the stored form from a region; newsRegionRow finds a row by comparing whole
 * stored texts, while rederivedNewsRegion cuts out the edition code with editionCodeOf and
 * searches for that alone. Row order carries meaning: the dialog uses the row number as its index,
 * and where several rows match equally well the first one wins.
 */
#include "news/NewsRegions.h"

namespace brisquel {

// The list is built once, on the first call, and callers share that one constant list by
// reference.
const QList<NewsRegion> &newsRegions()
{
    // Literal texts, accents included, as the feed's regions are named.
    static const QList<NewsRegion> regions = [] {
        // The members stand in the order of NewsRegion's fields, because the append below fills
        // each region by position.
        struct Row {
            const char *fancy, *full, *edition, *iso;
        };
        // Neither the name nor the codes alone identify a row. Rows 0 and 62 both give
        // "&ned=en&hl=en&gl=en" and differ in name, while rows 27 and 28 are both "Israel" and
        // differ in their codes.
        static constexpr Row rows[] = {
            {"English (Default)", "English", "en", "en"}, // 0
            {"Arab world", "English", "ar_me", "en"}, // 1
            {"Argentina", "Spanish", "es_ar", "es"}, // 2
            {"Australia", "English", "au", "en"}, // 3
            {"België", "Dutch", "nl_be", "nl"}, // 4
            {"Belgique", "French", "fr_be", "fr"}, // 5
            {"Botswana", "English", "en_bw", "en"}, // 6
            {"Brasil", "Portuguese", "pt-BR_br", "pt"}, // 7
            {"Canada English", "English", "ca", "ca"}, // 8
            {"Canada Français", "French", "fr_ca", "fr"}, // 9
            {"Ceská republika", "Czech", "cs_cz", "cs"}, // 10
            {"Chile", "Spanish", "es_cl", "es"}, // 11
            {"China", "English", "cn", "en"}, // 12
            {"Colombia", "Spanish", "es_co", "es"}, // 13
            {"Cuba", "Spanish", "es_cu", "es"}, // 14
            {"Deutschland", "German", "de", "de"}, // 15
            {"Egypt", "English", "ar_eg", "en"}, // 16
            {"España", "Spanish", "es", "es"}, // 17
            {"Estados Unidos", "English", "es_us", "en"}, // 18
            {"Ethiopia", "English", "en_et", "en"}, // 19
            {"France", "French", "fr", "fr"}, // 20
            {"Ghana", "English", "en_gh", "en"}, // 21
            {"Greece", "Greek", "el_gr", "el"}, // 22
            {"Hong Kong", "English", "hk", "en"}, // 23
            {"India", "English", "in", "en"}, // 24
            {"Indonesia", "Indonesian", "id", "id"}, // 25
            {"Ireland", "English", "en_ie", "en"}, // 26
            {"Israel", "English", "en_il", "en"}, // 27
            {"Israel", "Hebrew", "iw_il", "iw"}, // 28
            {"Italia", "Italian", "it", "it"}, // 29
            {"Japan", "English", "jp", "en"}, // 30
            {"Kenya", "English", "en_ke", "en"}, // 31
            {"Korea", "English", "kr", "en"}, // 32
            {"Saudi Arabia", "English", "ar_sa", "en"}, // 33
            {"Lebanon", "Arabic", "ar_lb", "ar"}, // 34
            {"Magyarország", "Hungarian", "hu_hu", "hu"}, // 35
            {"Malaysia", "English", "en_my", "en"}, // 36
            {"México", "Spanish", "es_mx", "es"}, // 37
            {"Moroc", "French", "fr_ma", "fr"}, // 38
            {"Namibia", "English", "en_na", "en"}, // 39
            {"Nederland", "Nederlands", "nl_nl", "nl"}, // 40
            {"New Zealand", "English", "nz", "en"}, // 41
            {"Nigeria", "English", "en_ng", "en"}, // 42
            {"Norge", "English", "no_no", "en"}, // 43
            {"Österreich", "German", "de_at", "de"}, // 44
            {"Pakistan", "English", "en_pk", "en"}, // 45
            {"Perú", "Spanish", "es_pe", "es"}, // 46
            {"Philippines", "English", "en_ph", "en"}, // 47
            {"Polska", "Polish", "pl_pl", "pl"}, // 48
            {"Portugal", "Portuguese", "pt-PT_pt", "pt"}, // 49
            {"Russia", "Russian", "ru_ru", "ru"}, // 50
            {"Schweiz", "German", "de_ch", "de"}, // 51
            {"Sénégal", "French", "fr_sn", "fr"}, // 52
            {"Serbia", "Serbian", "sr_rs", "sr"}, // 53
            {"Singapore", "English", "en_sg", "en"}, // 54
            {"South Africa", "English", "en_za", "en"}, // 55
            {"Suisse", "French", "fr_ch", "fr"}, // 56
            {"Sverige", "English", "sv_se", "en"}, // 57
            {"Taiwan", "English", "tw", "en"}, // 58
            {"Tanzania", "English", "en_tz", "en"}, // 59
            {"Thailand", "English", "th", "en"}, // 60
            {"Türkiye", "Turkish", "tr_tr", "tr"}, // 61
            {"U.K.", "English", "en", "en"}, // 62
            {"U.S.", "English", "us", "us"}, // 63
            {"UAE", "English", "ar_ae", "en"}, // 64
            {"Uganda", "English", "en_ug", "en"}, // 65
            {"Ukraine", "Russian", "ru_ua", "ru"}, // 66
            {"Ukraine", "English", "uk_ua", "en"}, // 67
            {"Venezuela", "Spanish", "es_ve", "es"}, // 68
            {"Vietnam", "Vietnamese", "vi_vn", "vi"}, // 69
            {"Zimbabwe", "English", "en_zw", "en"}, // 70
        };
        QList<NewsRegion> list;
        for (const Row &row : rows) {
            // The literals are read as UTF-8 bytes, so this source has to stay in UTF-8 or names
            // such as "Österreich" come out garbled.
            list.append({QString::fromUtf8(row.fancy), QString::fromUtf8(row.full), QString::fromUtf8(row.edition),
                         QString::fromUtf8(row.iso)});
        }
        return list;
    }();
    return regions;
}

QString newsLangOf(const NewsRegion &region)
{
    // The language code fills both "hl" and "gl": row 4 gives "&ned=nl_be&hl=nl&gl=nl".
    // newsRegionRow compares this text exactly, so another form would no longer match values
    // already stored.
    return QStringLiteral("&ned=") + region.shortLanguage + QStringLiteral("&hl=") + region.language_ISO
            + QStringLiteral("&gl=") + region.language_ISO;
}

QString newsRegionItem(const NewsRegion &region)
{
    return region.fancyLanguage + QStringLiteral(" (") + region.fullLanguages + QLatin1Char(')');
}

int newsRegionRow(const QString &newsLang, const QString &fancyNewsLang)
{
    const QList<NewsRegion> &regions = newsRegions();
    int sameCode = -1, sameName = -1;
    for (int row = 0; row < regions.size(); ++row) {
        const bool code = newsLangOf(regions[row]) == newsLang;
        const bool name = regions[row].fancyLanguage == fancyNewsLang;
        // A full match returns at once, while half matches are only noted, so a later full match
        // beats an earlier half one. For the "en" codes with the name "U.K.", row 0 is noted as
        // sameCode and row 62 is returned.
        if (code && name)
            return row;
        if (code && sameCode < 0)
            sameCode = row;
        if (name && sameName < 0)
            sameName = row;
    }
    // The default text with the name "U.K." matches no row's codes, so sameCode stays -1 and the
    // name gives row 62.
    return sameCode >= 0 ? sameCode : sameName;
}

QString editionCodeOf(const QString &newsLang)
{
    const qsizetype ned = newsLang.indexOf(QLatin1String("&ned"));
    if (ned < 0)
        return {};
    // The 4 is the length of "&ned". In "&ned=de&hl=de&gl=de" start moves from 4 past the "=" to
    // 5, "&hl" is found at 7, and the two characters between are "de".
    qsizetype start = ned + 4;
    while (start < newsLang.size() && newsLang[start] == QLatin1Char('='))
        ++start;
    const qsizetype hl = newsLang.lastIndexOf(QLatin1String("&hl"));
    // A missing "&hl" gives -1, which is also below start, so this one test covers both that and
    // an "&hl" standing before the code.
    return hl < start ? QString() : newsLang.mid(start, hl - start);
}

std::optional<NewsRegion> rederivedNewsRegion(const QString &newsLang)
{
    if (newsLang == kDefaultNewsLang)
        return std::nullopt;
    const QString code = editionCodeOf(newsLang);
    if (code.isEmpty())
        return std::nullopt;
    for (const NewsRegion &region : newsRegions()) {
        // The language is not compared, so the code "en" gives row 0, "English (Default)", and
        // never row 62.
        if (region.shortLanguage == code)
            return region;
    }
    return std::nullopt;
}

} // namespace brisquel
