#pragma once

#include <QUrl>

namespace brisquel {

/// Whether the in-app browser may open an address: http and https with a host only. Anything
/// else (file:, javascript:, data:, an app's own scheme, a relative or broken address) is refused.
bool isBrowsableAddress(const QUrl &url);
/// Whether a page may navigate there: the main frame as isBrowsableAddress; frames inside a page
/// also to the engine's own blank documents (about:blank, about:srcdoc).
bool isNavigableAddress(const QUrl &url, bool mainFrame);

} // namespace brisquel
