#pragma once
#include <string>

namespace test_support {

// A loopback address of this test process alone: servers that must sit on
// fixed ports (the direct-dial server's 8881, the ad pictures' 8008) do not
// meet those of any other test program running at the same time, here or in
// another build.
std::string processLoopbackAddress();

// The address that process id pid takes; no two ids below 13,004,800 (more
// than any kernel hands out) share one.
std::string processLoopbackAddressFor(unsigned pid);

}  // namespace test_support

using test_support::processLoopbackAddress;
