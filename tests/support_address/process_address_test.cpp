#include "tests/support/ProcessAddress.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <vector>

// Parallel test programs keep apart only while no two process ids share an
// address: the ids of the usual pid_max (32768) and well past it, and the
// highest a kernel can hand out (2^22), each map to a valid loopback address
// of their own.
TEST(ProcessAddress, EveryProcessIdHasALoopbackAddressOfItsOwn) {
    constexpr unsigned kPidMaxLimit = 1u << 22;
    std::vector<unsigned> pids;
    for (unsigned pid = 1; pid <= (1u << 18); ++pid) pids.push_back(pid);
    for (unsigned pid = kPidMaxLimit - (1u << 16); pid <= kPidMaxLimit; ++pid) pids.push_back(pid);
    std::vector<bool> taken(1u << 24);  // the host part of 127.0.0.0/8
    for (unsigned pid : pids) {
        const std::string text = test_support::processLoopbackAddressFor(pid);
        in_addr address{};
        ASSERT_EQ(inet_pton(AF_INET, text.c_str(), &address), 1) << text;
        const unsigned value = ntohl(address.s_addr);
        ASSERT_EQ(value >> 24, 127u) << text;
        const unsigned last = value & 0xff;
        ASSERT_TRUE(last >= 1 && last <= 254) << text;
        const unsigned host = value & 0xffffff;
        ASSERT_FALSE(taken[host]) << text << " twice, at pid " << pid;
        taken[host] = true;
    }
}

TEST(ProcessAddress, IdsThatOnceSharedAnAddressNoLongerDo) {
    // The low byte 0 and 254 (and 1 and 255) used to meet.
    EXPECT_NE(test_support::processLoopbackAddressFor(0x1200), test_support::processLoopbackAddressFor(0x12fe));
    EXPECT_NE(test_support::processLoopbackAddressFor(0x1201), test_support::processLoopbackAddressFor(0x12ff));
    EXPECT_EQ(test_support::processLoopbackAddress(),
              test_support::processLoopbackAddressFor(static_cast<unsigned>(getpid())));
}
