// The PO catalogue reader: a catalogue comes from the app's files, a language pack or an update.
#include "FuzzSupport.h"

#include "platform/PoCatalogue.h"

#include <QSet>

using namespace brisquel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::silenceLog();
    QHash<QString, QString> entries;
    QSet<QString> msgids;
    if (!PoCatalogue::parse(fuzz::bytes(data, size), &entries, &msgids))
        return 0;
    for (auto it = entries.cbegin(); it != entries.cend(); ++it) {
        fuzz::require(!it.key().isEmpty(), "the header is no entry");
        fuzz::require(!it.value().isEmpty(), "an empty translation is no entry");
        fuzz::require(msgids.contains(it.key()), "every translated msgid is listed");
    }
    return 0;
}
