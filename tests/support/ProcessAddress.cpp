#include "tests/support/ProcessAddress.h"

#include <unistd.h>

namespace test_support {

std::string processLoopbackAddress() {
    // One address per process id, never shared by two ids: the last part
    // takes 1..254 (none ends in .0 or .255), the next two carry the rest.
    const unsigned pid = static_cast<unsigned>(getpid());
    const unsigned last = 1 + pid % 254;
    const unsigned rest = pid / 254;
    return "127." + std::to_string(20 + (rest >> 8) % 200) + "." + std::to_string(rest & 0xff) + "." +
           std::to_string(last);
}

}  // namespace test_support
