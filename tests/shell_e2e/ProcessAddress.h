#pragma once
#include <string>
#include <unistd.h>

// A loopback address of this test process alone: the servers that must sit
// on fixed ports (the direct-dial server's 8881) do not meet those of any
// other test program running at the same time, here or in another build.
inline std::string processLoopbackAddress() {
    const unsigned pid = static_cast<unsigned>(getpid());
    return "127." + std::to_string(20 + (pid >> 16) % 200) + "." + std::to_string((pid >> 8) & 0xff) + "." +
           std::to_string(1 + (pid & 0xff) % 254);
}
