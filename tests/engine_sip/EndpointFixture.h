// An endpoint with a UDP transport on loopback, driven by hand: the test
// thread pumps events and moves the clock, so nothing waits on real time.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "UdpPeer.h"
#include "engine/base/pj_clock.h"
#include "engine/base/pj_log.h"
#include "engine/sip/sip_default_handler.h"
#include "engine/sip/sip_endpoint.h"
#include "engine/sip/sip_transport_udp.h"

// Collects log lines while installed.
class LogCapture {
public:
    explicit LogCapture(int level);
    ~LogCapture();
    std::vector<std::string> lines() const;
    bool contains(const std::string& text) const;
    void clear();

private:
    static void write(int level, const char* line, int len);
    int oldLevel_;
};

class EndpointFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Handles whatever is queued and whatever timers are due.
    void pump(int rounds = 3);
    void advance(long msec);
    // Sends `request` from the peer, handles it and reads the answer; null
    // when none came.
    SipMsgPtr exchange(const std::string& request);
    sockaddr_in engineAddr() const { return loopback(udp->local_port()); }

    std::unique_ptr<SipEndpoint> endpt;
    std::shared_ptr<SipUdpTransport> udp;
    std::unique_ptr<pjsip_module> defaultHandler;
    UdpPeer peer;
};

// A request from the peer's address with the given method and extra headers.
std::string peerRequest(const UdpPeer& peer, const std::string& method, const std::string& branch,
                        const std::string& extraHeaders = "", int cseq = 1);
