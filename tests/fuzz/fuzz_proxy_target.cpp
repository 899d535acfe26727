// The stand-in proxy's address check: only addresses of the server's own forecast service
// are fetched, and the target it fetches passes the path check.
#include "FuzzSupport.h"

#include "ForecastProxy.h"
#include "SafePath.h"

using namespace dataserver;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    constexpr quint16 ownPort = 8642;
    const std::optional<QByteArray> target = proxiedTarget(brisquel::fuzz::bytes(data, size), ownPort);
    if (!target)
        return 0;
    brisquel::fuzz::require(target->startsWith("/yr/"), "a forecast service target", *target);
    const qsizetype question = target->indexOf('?');
    brisquel::fuzz::require(safeRelativePath(question < 0 ? *target : target->left(question)).has_value(),
                            "the target passes the path check", *target);
    return 0;
}
