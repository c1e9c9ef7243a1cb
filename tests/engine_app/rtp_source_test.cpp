// RTP and RTCP of a call come from the peer the SDP names. A stranger on a
// third address that knows the call's key, the payload type and has its own
// SSRC is dropped unread: not played, counted in the stream's figures, logged
// once. The peer's audio flows all along, and again after a re-INVITE gives
// the call a new stream.
#include <cmath>
#include <thread>

#include "EngineFixture.h"
#include "LogLines.h"
#include "RtpStranger.h"
#include "engine/app/pjsua_app_common.h"
#include "engine/media/pjmedia_stream.h"
#include "engine/pjsua/pjsua.h"
#include "engine/sip/sip_endpoint.h"
#include "localservice/sip/SipText.h"

using namespace std::chrono_literals;

namespace engine_test {
namespace {

constexpr unsigned kRate = 16000;  // the bridge's clock rate
constexpr double kPeerHz = 1000;   // the microphone, echoed by the peer
constexpr double kStrangerHz = RtpStranger::kToneHz;

class RtpSource : public EngineFixture {
protected:
    // The figures of the call's stream, read under the engine's lock so that
    // no re-INVITE replaces the stream meanwhile.
    pjmedia_stream_stat streamStat() {
        SipEndpoint* endpt = pjsua_get_pjsip_endpt();
        endpt->lock();
        pjmedia_stream_stat st{};
        pjmedia_stream* stream = pjsua_call_get_stream(current_call.load());
        if (stream) pjmedia_stream_get_stat(stream, &st);
        endpt->unlock();
        return st;
    }
    unsigned rtpPort() { return pjsua_call_get_rtp_port(current_call.load()); }
    // Until the stream has counted every datagram the stranger sent (they
    // arrive on the media thread, after the sending).
    bool waitForDrops(const RtpStranger& s, unsigned rtpBefore, unsigned rtcpBefore) {
        for (int i = 0; i < 500; ++i) {
            const auto st = streamStat();
            if (st.rx_not_from_peer == s.rtpSent() - rtpBefore && st.rtcp_not_from_peer == s.rtcpSent() - rtcpBefore)
                return true;
            std::this_thread::sleep_for(10ms);
        }
        return false;
    }
    // The media clock with the stranger sending a packet every frame and a
    // report every 25; what was played meanwhile.
    std::vector<std::int16_t> runWithStranger(RtpStranger& s, unsigned frames) {
        std::vector<std::int16_t> played;
        for (unsigned i = 0; i < frames; ++i) {
            const auto out = run(1);
            played.insert(played.end(), out.begin(), out.end());
            s.sendRtp(rtpPort());
            if (i % 25 == 0) s.sendRtcpBye(rtpPort() + 1);
        }
        return played;
    }
};

TEST_F(RtpSource, AStrangersRtpAndRtcpAreDroppedAndThePeerIsHeard) {
    startRegistered();
    capture_ = [](std::int16_t* frame, unsigned n, std::uint64_t first) {
        for (unsigned i = 0; i < n; ++i)
            frame[i] = static_cast<std::int16_t>(8000 * std::sin(2 * M_PI * kPeerHz * double(first + i) / kRate));
    };
    app_make_call("13800000040");
    ASSERT_TRUE(observer_.waitForState(5));
    ASSERT_EQ(peer_->incomingCallIds().size(), 1u);
    const std::string callId = peer_->incomingCallIds()[0];
    LogLines log(4);
    run(50);  // the echo reaches the speaker

    RtpStranger stranger(static_cast<std::uint8_t>(callId[0]));
    const auto played = runWithStranger(stranger, 200);
    EXPECT_TRUE(waitForDrops(stranger, 0, 0))
        << "dropped " << streamStat().rx_not_from_peer << " of " << stranger.rtpSent() << " RTP datagrams";
    const auto st = streamStat();
    EXPECT_EQ(st.rtcp_rx, 0u);  // the peer sends no RTCP; the stranger's reached nothing
    EXPECT_EQ(st.rtcp_rx_bye, 0u);
    EXPECT_GT(st.rx_packets, 150u);  // the peer's echo, all along
    // What the speaker played is the peer's echo, not the stranger's tone.
    const double peer = tonePower(played, kPeerHz, kRate);
    EXPECT_GT(std::sqrt(peer), 300.0);
    EXPECT_GT(peer, 100 * tonePower(played, kStrangerHz, kRate));
    // One line says what was dropped; the buffer was never started afresh.
    EXPECT_EQ(log.count("RTP source changed"), 0);
    EXPECT_EQ(log.count("dropped, the peer is"), 1);

    // A re-INVITE makes a new stream, which the stranger cannot take either.
    const unsigned rtpBefore = stranger.rtpSent();
    const unsigned rtcpBefore = stranger.rtcpSent();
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
    const unsigned peerBefore = streamStat().rx_packets;
    ASSERT_LT(peerBefore, 150u) << "the stream was not replaced";
    const auto after = runWithStranger(stranger, 150);
    ASSERT_TRUE(waitForDrops(stranger, rtpBefore, rtcpBefore))
        << "dropped " << streamStat().rx_not_from_peer << " of " << stranger.rtpSent() - rtpBefore;
    EXPECT_GT(streamStat().rx_packets, peerBefore + 100);
    const std::vector<std::int16_t> tail(after.begin() + after.size() / 3, after.end());
    EXPECT_GT(tonePower(tail, kPeerHz, kRate), 100 * tonePower(tail, kStrangerHz, kRate));
    EXPECT_EQ(log.count("RTP source changed"), 0);

    app_hangup_call(1);
    EXPECT_TRUE(observer_.waitForState(6));
}

}  // namespace
}  // namespace engine_test
