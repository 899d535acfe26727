/*
 * Decides by scheme, host and frame which addresses the browser may show, with isNavigableAddress
 * widening isBrowsableAddress for frames inside a page.
 */
#include "news/BrowserPolicy.h"

namespace brisquel {

bool isBrowsableAddress(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
           && !url.host().isEmpty();
}

bool isNavigableAddress(const QUrl &url, bool mainFrame)
{
    if (isBrowsableAddress(url))
        return true;
    const QString address = url.toString();
    // The text is compared whole, so about:blank with a fragment does not match.
    return !mainFrame
           && (address == QLatin1String("about:blank") || address == QLatin1String("about:srcdoc"));
}

} // namespace brisquel
