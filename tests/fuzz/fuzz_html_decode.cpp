// The character-reference decoder of news texts.
#include "FuzzSupport.h"

#include "news/corvaneMain.h"

// Decodes the input as UTF-8 text and aborts if a text with no ampersand comes back changed; other
// texts are only run through.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(brisquel::fuzz::bytes(data, size));
    const QString decoded = brisquel::htmlDecode(text);
    brisquel::fuzz::require(text.contains(QLatin1Char('&')) || decoded == text,
                            "a text without references is unchanged", text.toUtf8());
    return 0;
}
