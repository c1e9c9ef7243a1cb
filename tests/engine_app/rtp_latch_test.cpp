// Who a call's audio is sent to and taken from when a third address sends
// RTP to the call's port: before the peer is heard (its datagrams already
// queued when the answer comes), after a re-INVITE, and beside a peer behind
// NAT. Only RTP the call would play can prove a source other than the one
// the SDP names, and the named one takes the call back from it.
#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <cmath>
#include <string>
#include <thread>

#include "EngineFixture.h"
#include "LogLines.h"
#include "RtpStranger.h"
#include "engine/app/pjsua_app_common.h"
#include "engine/media/pjmedia_stream.h"
#include "engine/pjsua/pjsua.h"
#include "engine/scramble/rtp_scramble.h"
#include "engine/sip/sip_endpoint.h"
#include "localservice/sip/SipText.h"

using namespace std::chrono_literals;

namespace engine_test {
namespace {

constexpr unsigned kRate = 16000;  // the bridge's clock rate
constexpr double kMicHz = 1000;    // what the engine sends
constexpr double kPeerHz = 700;    // the peer's own tone
constexpr unsigned kQueued = 30;   // the stranger's datagrams waiting before the answer

const RtpStranger::Form kRightKey{};
const RtpStranger::Form kNotPlayable[] = {
    {"another key", false},
    {"plain RTP", true, false},
    {"another payload type", true, true, 0},
    {"a new SSRC each packet", true, true, 18, true},
    {"every other sequence number", true, true, 18, false, 2},
};

// "another key" -> "AnotherKey"
std::string formName(const ::testing::TestParamInfo<RtpStranger::Form>& info) {
    std::string name;
    bool up = true;
    for (const char* c = info.param.what; *c; ++c) {
        if (!std::isalnum(static_cast<unsigned char>(*c))) {
            up = true;
            continue;
        }
        name += up ? static_cast<char>(std::toupper(static_cast<unsigned char>(*c))) : *c;
        up = false;
    }
    return name;
}

class RtpLatch : public EngineFixture {
protected:
    // The peer sends its tone on its own from the answer on; options name
    // where its SDP says it is.
    void startWithTonePeer(sipservice::SipCallPeer::Options options = {}) {
        startRegistered();
        options.answerDelay = 1s;  // room for the stranger's datagrams to queue first
        options.toneHz = kPeerHz;
        peer_ = std::make_unique<sipservice::SipCallPeer>(service_, options);
        ASSERT_TRUE(peer_->start());
        sendMicrophoneTone();
    }
    void sendMicrophoneTone() {
        capture_ = [](std::int16_t* frame, unsigned n, std::uint64_t first) {
            for (unsigned i = 0; i < n; ++i)
                frame[i] = static_cast<std::int16_t>(8000 * std::sin(2 * M_PI * kMicHz * double(first + i) / kRate));
        };
    }
    // Makes a call and waits for the INVITE; the Call-ID's first byte.
    std::uint8_t callAndWaitForInvite() {
        app_make_call("13800000041");
        for (int i = 0; i < 1000 && peer_->incomingCallIds().empty(); ++i) std::this_thread::sleep_for(10ms);
        const auto ids = peer_->incomingCallIds();
        EXPECT_FALSE(ids.empty()) << "no INVITE at the peer";
        return ids.empty() ? 0 : static_cast<std::uint8_t>(ids[0][0]);
    }
    unsigned rtpPort() { return pjsua_call_get_rtp_port(current_call.load()); }
    pjmedia_stream_stat streamStat() {
        SipEndpoint* endpt = pjsua_get_pjsip_endpt();
        endpt->lock();
        pjmedia_stream_stat st{};
        if (pjmedia_stream* stream = pjsua_call_get_stream(current_call.load())) pjmedia_stream_get_stat(stream, &st);
        endpt->unlock();
        return st;
    }
    // The media clock in real time with the stranger sending a packet every
    // frame; what was played meanwhile.
    std::vector<std::int16_t> runWithStranger(RtpStranger& s, unsigned frames, std::chrono::microseconds pace = 20ms) {
        std::vector<std::int16_t> played;
        for (unsigned i = 0; i < frames; ++i) {
            const auto out = run(1, pace);
            played.insert(played.end(), out.begin(), out.end());
            s.sendRtp(rtpPort());
            if (i % 25 == 0) s.sendRtcpBye(rtpPort() + 1);
        }
        return played;
    }
    bool waitForPeerRtp(int atLeast) {
        for (int i = 0; i < 500 && peer_->rtpReceived() < atLeast; ++i) std::this_thread::sleep_for(10ms);
        return peer_->rtpReceived() >= atLeast;
    }
    void expectHeard(const std::vector<std::int16_t>& played, double hz, double over) {
        EXPECT_GT(std::sqrt(tonePower(played, hz, kRate)), 300.0) << hz << " Hz not heard";
        EXPECT_GT(tonePower(played, hz, kRate), 100 * tonePower(played, over, kRate)) << over << " Hz heard too";
    }
};

class StrangerBeforeThePeer : public RtpLatch, public ::testing::WithParamInterface<RtpStranger::Form> {};

// The stranger's datagrams are waiting on the call's port when the answer
// comes, and it goes on sending all through the call. RTP the call would not
// play never takes the call; RTP that would is learnt until the peer's
// first packet, which takes the call back for good.
TEST_P(StrangerBeforeThePeer, NeverKeepsTheCall) {
    const RtpStranger::Form form = GetParam();
    const bool playable =
        form.rightKey && form.scrambled && form.payloadType == 18 && !form.newSsrcEach && form.seqStep == 1;
    startWithTonePeer();
    LogLines log(4);
    const std::uint8_t key = callAndWaitForInvite();
    ASSERT_NE(rtpPort(), 0u);
    RtpStranger stranger(key, form);
    for (unsigned i = 0; i < kQueued; ++i) stranger.sendRtp(rtpPort());
    ASSERT_TRUE(observer_.waitForState(5));

    runWithStranger(stranger, 50);
    const unsigned strangerGot = stranger.received();
    const int peerGot = peer_->rtpReceived();
    const auto played = runWithStranger(stranger, 100);
    // Our audio goes to the peer, and the peer's tone is what plays.
    EXPECT_TRUE(waitForPeerRtp(peerGot + 80)) << "the peer got " << peer_->rtpReceived() - peerGot << " of 100";
    expectHeard(played, kPeerHz, RtpStranger::kToneHz);
    EXPECT_EQ(stranger.received(), strangerGot) << "the stranger still gets the call's audio";
    EXPECT_GE(streamStat().rx_not_from_peer, 100u);
    if (playable) {
        EXPECT_LE(log.count("RTP source learnt"), 1);
        EXPECT_EQ(log.count("takes the call back"), log.count("RTP source learnt"));
    } else {
        EXPECT_EQ(strangerGot, 0u);
        EXPECT_EQ(log.count("RTP source learnt"), 0) << log.containing("RTP source learnt");
    }
    app_hangup_call(1);
    EXPECT_TRUE(observer_.waitForState(6));
}

INSTANTIATE_TEST_SUITE_P(Forms, StrangerBeforeThePeer,
                         ::testing::Values(kRightKey, kNotPlayable[0], kNotPlayable[1], kNotPlayable[2],
                                           kNotPlayable[3], kNotPlayable[4]),
                         formName);

class StrangerMidCall : public RtpLatch, public ::testing::WithParamInterface<RtpStranger::Form> {};

// A re-INVITE gives the call a new stream that has not heard the peer yet
// (the peer only echoes what it gets). A stranger that sends RTP the call
// would not play then takes nothing: the peer's echo goes on.
TEST_P(StrangerMidCall, TakesNothingAfterAReInvite) {
    startRegistered();
    sendMicrophoneTone();
    LogLines log(4);
    const std::uint8_t key = callAndWaitForInvite();
    ASSERT_TRUE(observer_.waitForState(5));
    const std::string callId = peer_->incomingCallIds()[0];
    run(50);
    ASSERT_GT(streamStat().rx_packets, 30u) << "no echo before the re-INVITE";

    peer_->sendInDialog(callId, "INVITE", "application/sdp", peer_->sdp());
    ASSERT_TRUE(peer_->waitFor(
        [](const auto& msgs) {
            for (const auto& m : msgs) {
                const auto msg = sipservice::parseSipText(m.text);
                if (msg && !msg->isRequest() && msg->header("CSeq").value_or("") == "2 INVITE") return true;
            }
            return false;
        },
        30s))
        << "no answer to the re-INVITE";
    const unsigned before = streamStat().rx_packets;
    ASSERT_LT(before, 30u) << "the stream was not replaced";
    RtpStranger stranger(key, GetParam());
    for (unsigned i = 0; i < kQueued; ++i) stranger.sendRtp(rtpPort());
    const int peerGot = peer_->rtpReceived();
    const auto played = runWithStranger(stranger, 150, 2ms);
    EXPECT_TRUE(waitForPeerRtp(peerGot + 120)) << "the peer got " << peer_->rtpReceived() - peerGot << " of 150";
    EXPECT_EQ(stranger.received(), 0u);
    EXPECT_GT(streamStat().rx_packets, before + 100);
    const std::vector<std::int16_t> tail(played.begin() + played.size() / 3, played.end());
    expectHeard(tail, kMicHz, RtpStranger::kToneHz);  // the peer's echo of our microphone
    EXPECT_EQ(log.count("RTP source learnt"), 0) << log.containing("RTP source learnt");
    app_hangup_call(1);
    EXPECT_TRUE(observer_.waitForState(6));
}

INSTANTIATE_TEST_SUITE_P(Forms, StrangerMidCall, ::testing::Values(kNotPlayable[0], kNotPlayable[1]), formName);

// A loopback socket standing for the private address a peer behind NAT
// names in its SDP.
class NamedSocket {
public:
    NamedSocket() {
        fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in me{};
        me.sin_family = AF_INET;
        ::inet_pton(AF_INET, "127.0.0.1", &me.sin_addr);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&me), sizeof me);
        socklen_t len = sizeof me;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&me), &len);
        port_ = ntohs(me.sin_port);
    }
    ~NamedSocket() { ::close(fd_); }
    int port() const { return port_; }
    unsigned received() {
        std::uint8_t buf[1500];
        while (::recv(fd_, buf, sizeof buf, MSG_DONTWAIT) >= 0) ++received_;
        return received_;
    }
    // One RTP packet of the call, scrambled under its key.
    void sendRtp(unsigned port, std::uint8_t key) {
        std::uint8_t rtp[12 + 20] = {0x80, 18, 0, 1, 0, 0, 0, 0, 0x0d, 0x0d, 0x0d, 0x0d};
        std::uint8_t wire[sizeof rtp + 1];
        std::size_t n = 0;
        rtp_scramble(key, rtp, sizeof rtp, wire, sizeof wire, &n);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(static_cast<std::uint16_t>(port));
        ::inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
        ::sendto(fd_, wire, n, 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    }

private:
    int fd_ = -1;
    int port_ = 0;
    unsigned received_ = 0;
};

// The peer's SDP names one port and its audio comes from another, while a
// stranger without the call's key sends from before the answer on. The
// peer's source is learnt from its own run and answered there; the address
// the SDP names takes the call back when it is heard.
TEST_F(RtpLatch, APeerBehindNatIsLearntFromItsOwnRunAndTheNamedAddressTakesItBack) {
    NamedSocket named;
    sipservice::SipCallPeer::Options nat;
    nat.sdpRtpPort = named.port();
    startWithTonePeer(nat);
    LogLines log(4);
    const std::uint8_t key = callAndWaitForInvite();
    ASSERT_NE(rtpPort(), 0u);
    RtpStranger stranger(key, kNotPlayable[0]);
    for (unsigned i = 0; i < kQueued; ++i) stranger.sendRtp(rtpPort());
    ASSERT_TRUE(observer_.waitForState(5));

    runWithStranger(stranger, 25);
    const int peerGot = peer_->rtpReceived();
    const auto played = runWithStranger(stranger, 100);
    EXPECT_TRUE(waitForPeerRtp(peerGot + 80)) << "the peer got " << peer_->rtpReceived() - peerGot << " of 100";
    expectHeard(played, kPeerHz, RtpStranger::kToneHz);
    EXPECT_EQ(stranger.received(), 0u);
    // One line says who was learnt and what proved it.
    EXPECT_EQ(log.count("RTP source learnt"), 1);
    const std::string learnt = log.containing("RTP source learnt");
    EXPECT_NE(learnt.find("127.0.0.1:" + std::to_string(peer_->rtpPort())), std::string::npos) << learnt;
    EXPECT_NE(learnt.find("SSRC 5eed0001"), std::string::npos) << learnt;
    EXPECT_NE(learnt.find("payload type 18"), std::string::npos) << learnt;

    named.sendRtp(rtpPort(), key);
    for (int i = 0; i < 1000 && log.count("takes the call back") == 0; ++i) std::this_thread::sleep_for(10ms);
    ASSERT_EQ(log.count("takes the call back"), 1) << "the named address did not take the call back";
    const unsigned namedGot = named.received();
    run(50);
    for (int i = 0; i < 500 && named.received() < namedGot + 40; ++i) std::this_thread::sleep_for(10ms);
    EXPECT_GE(named.received(), namedGot + 40) << "our audio does not go where the SDP says";
    app_hangup_call(1);
    EXPECT_TRUE(observer_.waitForState(6));
}

}  // namespace
}  // namespace engine_test
