#pragma once

#include <QString>

namespace brisquel {

/// Turns the character references of a news text back into characters, in two passes.
/// First every "&#" + decimal digits (";" optional) becomes the character of that code; then
/// every "&name;" of the 252 HTML 4.01 names becomes its character, matched with case. An "&"
/// whose text up to the next ";" is no known name is dropped with that text ("Fish & chips;"
/// gives "Fish "); an "&" with no ";" after it stays. There are no hexadecimal references, and
/// characters produced by a pass are not scanned again by it: "&amp;lt;" gives "&lt;", while
/// "&#38;amp;" gives "&". Codes that name no character become U+FFFD. A null text gives "".
/// (The other two helpers of the same family, stripspaces and roundDecimal, are in app/base.)
QString htmlDecode(const QString &text);

/// How many named references the decoder knows (252).
int namedReferenceCount();

} // namespace brisquel
