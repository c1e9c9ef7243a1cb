// The configuration server's reply applied to the user defaults and the relay
// list file (in a temporary data folder).
#include "fuzz/FuzzTarget.h"
#include "fuzz/replies/QtInputs.h"
#include "shell/app/ConfigurationReply.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::prepare_qt();
    ConfigurationReply::apply(fuzz::utf8_text(data, size));
    return 0;
}
