#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/media/udp_media_transport.h"
#include "raw_socket.h"
#include "receiving_transport.h"

using namespace media;

TEST(MediaTransportPool, PairsMoveUpByTwoSkipTakenOnesAndWrap) {
    const auto base = static_cast<std::uint16_t>(30000 + (getpid() % 1000) * 20);
    // Someone else holds the second pair.
    std::unique_ptr<UdpMediaTransport> squatter;
    ASSERT_EQ(UdpMediaTransport::create("127.0.0.1", base + 2, &squatter), PJ_SUCCESS);
    MediaTransportPool pool("127.0.0.1", base);
    std::unique_ptr<UdpMediaTransport> a, b;
    ASSERT_EQ(pool.create(&a), PJ_SUCCESS);
    ASSERT_EQ(pool.create(&b), PJ_SUCCESS);
    EXPECT_EQ(a->rtp_port(), base);
    EXPECT_EQ(a->rtcp_port(), base + 1);
    EXPECT_EQ(b->rtp_port(), base + 4);

    // Past the top of the port range the pool starts again from its base.
    MediaTransportPool high("127.0.0.1", 65530);
    std::unique_ptr<UdpMediaTransport> h1, h2, h3;
    if (high.create(&h1) != PJ_SUCCESS || high.create(&h2) != PJ_SUCCESS)
        GTEST_SKIP() << "top ports busy on this machine";
    EXPECT_EQ(h1->rtp_port(), 65530);
    EXPECT_EQ(h2->rtp_port(), 65532);
    h1.reset();
    ASSERT_EQ(high.create(&h3), PJ_SUCCESS);
    EXPECT_EQ(h3->rtp_port(), 65530);
}

TEST(UdpMediaTransport, RtpAndRtcpGoToTheirOwnPortsAndReceivers) {
    std::unique_ptr<UdpMediaTransport> a, b;
    ASSERT_EQ(UdpMediaTransport::create("127.0.0.1", 0, &a), PJ_SUCCESS);
    ASSERT_EQ(UdpMediaTransport::create("127.0.0.1", 0, &b), PJ_SUCCESS);
    std::vector<std::string> got;
    ASSERT_EQ(b->attach(
                  "127.0.0.1", a->rtp_port(), 0,
                  [&](const std::uint8_t* d, std::size_t n) {
                      got.push_back("rtp:" + std::string(reinterpret_cast<const char*>(d), n));
                  },
                  [&](const std::uint8_t* d, std::size_t n) {
                      got.push_back("rtcp:" + std::string(reinterpret_cast<const char*>(d), n));
                  },
                  PlayableRtp()),
              PJ_SUCCESS);
    ASSERT_EQ(a->attach("127.0.0.1", b->rtp_port(), 0, nullptr, nullptr, PlayableRtp()), PJ_SUCCESS);
    EXPECT_EQ(a->send_rtp("one", 3), PJ_SUCCESS);
    EXPECT_EQ(a->send_rtcp("two", 3), PJ_SUCCESS);
    while (got.size() < 2 && b->poll_once(2000) > 0) {
    }
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, (std::vector<std::string>{"rtcp:two", "rtp:one"}));
    // Nothing is sent or delivered once detached, and a bad address is refused.
    b->detach();
    EXPECT_NE(b->send_rtp("x", 1), PJ_SUCCESS);
    EXPECT_NE(b->attach("not an address", 5000, 0, nullptr, nullptr, PlayableRtp()), PJ_SUCCESS);
    EXPECT_NE(b->attach("127.0.0.1", 0, 0, nullptr, nullptr, PlayableRtp()), PJ_SUCCESS);
}

TEST(UdpMediaTransport, PortZeroDrawsAgainWhenTheNextPortIsTaken) {
    // On a loopback address of this process (outside the range the other
    // test programs take theirs from), the test holds three in four odd ports
    // of the system's range, so most ports the system draws have their next
    // one taken.
    const unsigned pid = static_cast<unsigned>(getpid());
    const std::string addr = "127.1." + std::to_string((pid / 254) & 0xff) + "." + std::to_string(1 + pid % 254);
    unsigned low = 0, high = 0;
    std::ifstream("/proc/sys/net/ipv4/ip_local_port_range") >> low >> high;
    ASSERT_GT(high, low);
    rlimit files{};
    getrlimit(RLIMIT_NOFILE, &files);
    files.rlim_cur = files.rlim_max;
    setrlimit(RLIMIT_NOFILE, &files);
    if (files.rlim_cur < (high - low) / 2 + 200) GTEST_SKIP() << "too few file descriptors allowed to hold the ports";
    std::vector<int> held;
    for (unsigned p = low | 1; p <= high; p += 2) {
        if (p % 8 == 1) continue;
        const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        ASSERT_GE(fd, 0);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_port = htons(static_cast<std::uint16_t>(p));
        ::inet_pton(AF_INET, addr.c_str(), &sa.sin_addr);
        if (::bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0)
            held.push_back(fd);
        else
            ::close(fd);
    }
    std::vector<std::unique_ptr<UdpMediaTransport>> made(20);
    for (auto& t : made) {
        ASSERT_EQ(UdpMediaTransport::create(addr, 0, &t), PJ_SUCCESS);
        EXPECT_EQ(t->rtcp_port(), t->rtp_port() + 1);
    }
    for (int fd : held) ::close(fd);
}

TEST(UdpMediaTransport, TakesOnlyThePeerTheSdpNames) {
    RawSocket peer, peer_rtcp, stranger;  // each party on its own loopback socket
    Receiving r;
    r.attach(peer.port, peer_rtcp.port);
    r.arrive(stranger, "s0");  // before the peer is heard: on probation, dropped
    r.arrive(peer, "p1");
    r.run(stranger, 0x57a4a6e5, 0, 20);  // a run the call would play, but the peer is settled
    r.arrive(peer, "p2");
    r.arrive(stranger, "bye", true);
    r.arrive(peer_rtcp, "report", true);
    r.arrive(peer, "report to the RTP port", true);  // not where the peer's RTCP comes from
    EXPECT_EQ(r.rtp, (std::vector<std::string>{"p1", "p2"}));
    EXPECT_EQ(r.rtcp, (std::vector<std::string>{"report"}));
    EXPECT_EQ(r.tp->rtp_dropped(), 21u);
    EXPECT_EQ(r.tp->rtcp_dropped(), 2u);
}

TEST(UdpMediaTransport, LearnsAPeerBehindNatFromAnUnbrokenRunAfterEachSdp) {
    RawSocket named;  // the private address the SDP names; nothing comes from it
    RawSocket nat, stranger;
    Receiving r;
    for (int sdp = 0; sdp < 2; ++sdp) {  // the answer, then a re-INVITE
        SCOPED_TRACE(sdp);
        const auto seq = static_cast<std::uint16_t>(1000 * sdp);
        r.rtp.clear();
        r.attach(named.port, 0);
        EXPECT_EQ(r.tp->rtp_dropped(), 0u);  // counted per SDP
        r.run(nat, 0x5eed0001, seq, 9);
        r.arrive(stranger, RtpDatagram{0x57a4a6e5, 7});  // playable, and breaks the run: the count starts again
        r.run(nat, 0x5eed0001, seq + 9, 9);
        EXPECT_TRUE(r.rtp.empty());
        r.arrive(nat, RtpDatagram{0x5eed0001, static_cast<std::uint16_t>(seq + 18)});
        EXPECT_EQ(r.rtp.size(), 1u);
        // Symmetric: what we send goes where the peer sends from.
        ASSERT_EQ(r.tp->send_rtp("back", 4), PJ_SUCCESS);
        EXPECT_EQ(nat.receive(), (std::vector<std::uint8_t>{'b', 'a', 'c', 'k'}));
        // Learnt once: no one else is learnt for this SDP, however long it sends.
        r.run(stranger, 0x57a4a6e5, 8, 20);
        r.arrive(nat, RtpDatagram{0x5eed0001, static_cast<std::uint16_t>(seq + 19)});
        EXPECT_EQ(r.rtp.size(), 2u);
        EXPECT_EQ(r.tp->rtp_dropped(), 39u);
    }
}
