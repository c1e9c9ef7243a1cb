// A business server's "|" reply split into its fields, and the host read from
// an address in it.
#include "fuzz/FuzzTarget.h"
#include "fuzz/replies/QtInputs.h"
#include "services/state/BusinessRequest.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::prepare_qt();
    const QString reply = fuzz::utf8_text(data, size);
    const QStringList fields = services::BusinessRequest::splitReply(reply);
    if (fields.isEmpty() || fields.size() != reply.count(QLatin1Char('|')) + 1)
        fuzz_fail("fields do not match the separators");
    services::BusinessRequest::isSuccess(fields);
    for (const QString& field : fields) services::BusinessRequest::hostOf(field);
    return 0;
}
