#pragma once

#include <QString>

namespace brisquel {

/// The text shared with a screenshot: the season's promotional text, the next race's hashtag
/// (its short name without blanks) and the promotion page: "... #SanMarino | http://...".
QString screenshotShareText(const QString &rainText, const QString &shortName, const QString &promoPage);

/// "Brisquel_screenshot<ms since 1970>.png".
QString screenshotFileName(qint64 msSinceEpoch);

/// A message shared from the team stream: cut to 140 − (suffix length + 1) UTF-16 units when
/// longer, then ".. " and the team-stream address. A cut never splits a character that takes
/// two units: it then keeps one unit less.
QString streamShareText(const QString &message, const QString &teamstreamUrl);

/// The rating prompt's counter at a completed start.
struct RateCount {
    int pageviews;   ///< the count to store
    bool store;      ///< whether it changed (starts count only with a store page)
    bool showPrompt; ///< exactly the tenth counted start
};
RateCount countStart(const QString &storedPageviews, const QString &playstoreUrl);

} // namespace brisquel
