// Which RTP proves a peer behind NAT, and the address the SDP names taking
// the call back, over loopback sockets against the media transport.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "receiving_transport.h"

using namespace media;

namespace {

constexpr std::uint32_t kNatSsrc = 0x5eed0001;

struct Intruder {
    const char* what;
    RtpDatagram datagram;  // sent from the NAT address after nine of its run
    unsigned to_learn;     // how many more of the run then get it learnt
};

}  // namespace

TEST(SourceLatch, OnlyRtpTheStreamWouldPlayInOneRunProvesAPeerBehindNat) {
    const std::vector<Intruder> cases = {
        // Neither counts nor breaks the run: the tenth of the run proves it.
        {"another key", RtpDatagram{kNatSsrc, 9, 'b'}, 1},
        {"plain RTP", RtpDatagram{kNatSsrc, 9, 'a', 18, 20, false}, 1},
        {"a payload type not negotiated", RtpDatagram{kNatSsrc, 9, 'a', 0}, 1},
        {"no payload", RtpDatagram{kNatSsrc, 9, 'a', 18, 0}, 1},
        // Breaks the run, and a run starts again from it.
        {"another SSRC", RtpDatagram{0x0badf00d, 9}, 10},
        {"a sequence number skipped", RtpDatagram{kNatSsrc, 10}, 10},
        {"a sequence number repeated", RtpDatagram{kNatSsrc, 8}, 9},
    };
    for (const Intruder& c : cases) {
        SCOPED_TRACE(c.what);
        RawSocket named, nat;
        Receiving r;
        r.attach(named.port, 0);
        r.run(nat, kNatSsrc, 0, 9);
        r.arrive(nat, c.datagram);
        unsigned sent = 0;
        for (std::uint16_t seq = 9; r.rtp.empty() && sent < 20; ++seq, ++sent) r.run(nat, kNatSsrc, seq, 1);
        EXPECT_EQ(sent, c.to_learn);
        EXPECT_EQ(r.rtp.size(), 1u);
    }
}

TEST(SourceLatch, RtpThatDoesNotPlayIsNeverLearntHoweverLong) {
    RawSocket named, stranger;
    Receiving r;
    r.attach(named.port, 0);
    for (std::uint16_t seq = 0; seq < 40; ++seq) {
        r.arrive(stranger, RtpDatagram{0x57a4a6e5, seq, 'b'});                 // another key
        r.arrive(stranger, RtpDatagram{0x57a4a6e5, seq, 'a', 18, 20, false});  // plain
        r.arrive(stranger, "not RTP at all");
    }
    EXPECT_TRUE(r.rtp.empty());
    EXPECT_EQ(r.tp->rtp_dropped(), 120u);
    // Our audio still goes where the SDP says.
    ASSERT_EQ(r.tp->send_rtp("out", 3), PJ_SUCCESS);
    EXPECT_EQ(named.receive(), (std::vector<std::uint8_t>{'o', 'u', 't'}));
}

TEST(SourceLatch, ASequenceNumberWrapsWithinARun) {
    RawSocket named, nat;
    Receiving r;
    r.attach(named.port, 0);
    r.run(nat, kNatSsrc, 65530, 10);  // 65530 .. 65535, 0 .. 3
    EXPECT_EQ(r.rtp.size(), 1u);
}

TEST(SourceLatch, TheAddressTheSdpNamesTakesTheCallBackForGood) {
    RawSocket named, named_rtcp, nat, nat_rtcp;
    Receiving r;
    r.attach(named.port, named_rtcp.port);
    r.run(nat, kNatSsrc, 0, 10);
    ASSERT_EQ(r.rtp.size(), 1u);
    ASSERT_EQ(r.tp->send_rtp("to nat", 6), PJ_SUCCESS);
    EXPECT_EQ(nat.receive().size(), 6u);

    // Anything from the named address is the peer's, and brings the call home.
    r.arrive(named, "home");
    EXPECT_EQ(r.rtp.back(), "home");
    ASSERT_EQ(r.tp->send_rtp("to named", 8), PJ_SUCCESS);
    EXPECT_EQ(named.receive().size(), 8u);
    ASSERT_EQ(r.tp->send_rtcp("report", 6), PJ_SUCCESS);
    EXPECT_EQ(named_rtcp.receive().size(), 6u);
    r.arrive(named_rtcp, "named report", true);
    EXPECT_EQ(r.rtcp, (std::vector<std::string>{"named report"}));

    // The source once learnt is a stranger now, and no run gets it back.
    const std::size_t taken = r.rtp.size();
    r.run(nat, kNatSsrc, 10, 30);
    EXPECT_EQ(r.rtp.size(), taken);
    EXPECT_EQ(r.tp->rtp_dropped(), 9u + 30u);  // nine on probation, then the thirty
    ASSERT_EQ(r.tp->send_rtp("still named", 11), PJ_SUCCESS);
    EXPECT_EQ(named.receive().size(), 11u);

    // A new SDP opens the latch again.
    r.attach(named.port, named_rtcp.port);
    r.run(nat, kNatSsrc, 40, 10);
    EXPECT_EQ(r.rtp.size(), taken + 1);
}
