// What the registrar holds for the engine's account when it sees the engine
// at another address than the one the engine names (a NAT on the way).
#include <chrono>
#include <thread>

#include "EngineFixture.h"

using namespace std::chrono_literals;

namespace engine_test {
namespace {

// Polls the registrar's table (it changes on the service's own thread).
bool bindingsBecome(const sipservice::SipTestService& service, const std::vector<std::string>& wanted) {
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (service.bindings(kUser) != wanted) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

std::string joined(const std::vector<std::string>& items) {
    std::string out;
    for (const auto& s : items) out += (out.empty() ? "" : ", ") + s;
    return "[" + out + "]";
}

TEST_F(EngineFixture, RegistrarHoldsOnlyTheAddressItSeesAndNothingAfterStop) {
    service_.setSeenAddress("192.0.2.9", 41000);
    startRegistered();
    const std::string seen = std::string("sip:") + kUser + "@192.0.2.9:41000";
    EXPECT_TRUE(bindingsBecome(service_, {seen})) << "registrar holds " << joined(service_.bindings(kUser));

    // The removal named the address the first REGISTER gave.
    const std::string engine_port = std::to_string(ntohs(engineAddress().sin_port));
    int removals = 0;
    for (const auto& d : service_.datagrams())
        if (d.text.rfind("REGISTER ", 0) == 0 && d.text.find("\r\nExpires: 0\r\n") != std::string::npos &&
            d.text.find(":" + engine_port + ">") != std::string::npos)
            ++removals;
    EXPECT_EQ(removals, 1);

    EXPECT_EQ(app_stop_pjsua(), 0);
    EXPECT_TRUE(bindingsBecome(service_, {})) << "registrar holds " << joined(service_.bindings(kUser));
}

}  // namespace
}  // namespace engine_test
