#include "tests/support/ProcessAddress.h"

#include <unistd.h>

namespace test_support {

std::string processLoopbackAddress() {
    const unsigned pid = static_cast<unsigned>(getpid());
    return "127." + std::to_string(20 + (pid >> 16) % 200) + "." + std::to_string((pid >> 8) & 0xff) + "." +
           std::to_string(1 + (pid & 0xff) % 254);
}

}  // namespace test_support
