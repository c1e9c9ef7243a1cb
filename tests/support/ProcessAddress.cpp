#include "tests/support/ProcessAddress.h"

#include <unistd.h>

namespace test_support {

std::string processLoopbackAddress() {
    return processLoopbackAddressFor(static_cast<unsigned>(getpid()));
}

std::string processLoopbackAddressFor(unsigned pid) {
    // The last part takes 1..254 (none ends in .0 or .255), the next two
    // carry the rest, so every id has an address of its own.
    const unsigned last = 1 + pid % 254;
    const unsigned rest = pid / 254;
    return "127." + std::to_string(20 + (rest >> 8) % 200) + "." + std::to_string(rest & 0xff) + "." +
           std::to_string(last);
}

}  // namespace test_support
