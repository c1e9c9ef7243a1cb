// Requests inside a call and the ways a call ends.
#include <cmath>
#include <thread>

#include "EngineFixture.h"
#include "engine/app/pjsua_app_common.h"
#include "localservice/sip/SipText.h"

using namespace std::chrono_literals;
using sipservice::CallScript;

namespace engine_test {
namespace {

// The first response with this CSeq among the peer's messages, or nothing.
std::optional<sipservice::SipText> responseTo(const std::vector<sipservice::SipCallPeer::Event>& messages,
                                              const std::string& cseq)
{
    for (const auto& m : messages) {
        auto msg = sipservice::parseSipText(m.text);
        if (msg && !msg->isRequest() && msg->header("CSeq").value_or("") == cseq)
            return msg;
    }
    return std::nullopt;
}

TEST_F(EngineFixture, RequestsInsideTheCallAreAnswered)
{
    startRegistered();
    app_make_call("13800000005");
    ASSERT_TRUE(observer_.waitForState(5));
    ASSERT_EQ(peer_->incomingCallIds().size(), 1u);
    const std::string callId = peer_->incomingCallIds()[0];
    struct Case {
        const char* method;
        const char* type;
        std::string body;
        int code;
        bool sdpInAnswer;
    };
    const Case cases[] = {
        {"INFO", "application/dtmf-relay", "Signal=5\r\nDuration=160\r\n", 200, false},
        {"INFO", "text/plain", "hello", 501, false},
        {"INVITE", "application/sdp", peer_->sdp(), 200, true},
        {"UPDATE", "", "", 200, false},
    };
    int cseq = 1;
    for (const Case& c : cases) {
        peer_->sendInDialog(callId, c.method, c.type, c.body);
        const std::string key = std::to_string(++cseq) + " " + c.method;
        ASSERT_TRUE(peer_->waitFor([&](const auto& msgs) { return responseTo(msgs, key).has_value(); }, 30s)) << key;
        const auto resp = responseTo(peer_->messages(), key);
        EXPECT_EQ(resp->statusCode(), c.code) << key;
        EXPECT_EQ(resp->body.find("m=audio") != std::string::npos, c.sdpInAnswer) << key;
    }
    // None of it changed the call's state.
    EXPECT_EQ(observer_.states(), (std::vector<int>{1, 3, 4, 5}));

    peer_->hangup(callId);
    ASSERT_TRUE(observer_.waitForState(6));
    EXPECT_TRUE(peer_->waitFor(
        [&](const auto& msgs) { return responseTo(msgs, std::to_string(cseq + 1) + " BYE").has_value(); }, 5s));
    EXPECT_EQ(current_call.load(), -1);
}

TEST_F(EngineFixture, PeerHangsUpAfterItsTime)
{
    startRegistered();
    peer_ = std::make_unique<sipservice::SipCallPeer>(service_, sipservice::SipCallPeer::Options{50ms, 200ms});
    ASSERT_TRUE(peer_->start());
    app_make_call("13800000006");
    ASSERT_TRUE(observer_.waitForState(6));
    EXPECT_EQ(observer_.states(), (std::vector<int>{1, 3, 4, 5, 6}));
    EXPECT_EQ(current_call.load(), -1);
    // Hanging up after the peer did sends nothing more.
    service_.clearDatagrams();
    app_hangup_call(1);
    EXPECT_EQ(service_.countRequests("BYE"), 0);
}

TEST_F(EngineFixture, CancelWaitsForAProvisionalAnswer)
{
    startRegistered();
    peer_ = std::make_unique<sipservice::SipCallPeer>(service_, sipservice::SipCallPeer::Options{400ms, 0ms});
    ASSERT_TRUE(peer_->start());
    peer_->setScript(CallScript::SlowRing);
    app_make_call("13800000007");
    ASSERT_TRUE(peer_->waitFor(
        [](const auto& msgs) {
            for (const auto& m : msgs)
                if (m.text.rfind("INVITE ", 0) == 0)
                    return true;
            return false;
        },
        5s));
    // Only the 100 has come: hanging up now may not send a CANCEL yet.
    std::this_thread::sleep_for(50ms);
    app_hangup_call(1);
    EXPECT_TRUE(requestLines("CANCEL").empty());
    ASSERT_TRUE(observer_.waitForState(6));
    ASSERT_EQ(requestLines("CANCEL").size(), 1u);
    std::chrono::steady_clock::time_point invite, cancel;
    for (const auto& m : peer_->messages()) {
        if (m.text.rfind("INVITE ", 0) == 0)
            invite = m.at;
        if (m.text.rfind("CANCEL ", 0) == 0)
            cancel = m.at;
    }
    EXPECT_GE(cancel - invite, 350ms);  // after the 180, sent 400 ms after the INVITE
    EXPECT_EQ(observer_.states(), (std::vector<int>{1, 3, 6}));
}

TEST_F(EngineFixture, CallAfterRestartCarriesAudio)
{
    startRegistered();
    ASSERT_EQ(app_stop_pjsua(), 0);
    ASSERT_EQ(start(), 0);
    ASSERT_TRUE(observer_.waitFor(
        [&] {
            int n = 0;
            for (const auto& r : observer_.registrations())
                n += r.first == 200;
            return n >= 2;
        },
        10s));
    capture_ = [](std::int16_t* frame, unsigned n, std::uint64_t) { std::fill(frame, frame + n, 3000); };
    app_make_call("13800000008");
    ASSERT_TRUE(observer_.waitForState(5));
    run(50);
    EXPECT_GT(peer_->rtpReceived(), 10);
    EXPECT_EQ(peer_->lastRtpFirstByte(), 0x00);
    app_hangup_call(1);
    EXPECT_TRUE(observer_.waitForState(6));
}

} // namespace
} // namespace engine_test

namespace engine_test {
namespace {

// A stream the engine did not make itself: the peer's own G.729A tone,
// scrambled under the call's Call-ID, plays on the speaker.
TEST_F(EngineFixture, PeersOwnToneIsHeard)
{
    startRegistered();
    sipservice::SipCallPeer::Options tone;
    tone.answerDelay = 50ms;
    tone.toneHz = 700;
    peer_ = std::make_unique<sipservice::SipCallPeer>(service_, tone);
    ASSERT_TRUE(peer_->start());
    app_make_call("13800000009");
    ASSERT_TRUE(observer_.waitForState(5));
    run(50, 20ms);
    const auto played = run(50, 20ms);
    EXPECT_GT(std::sqrt(tonePower(played, 700, 16000)), 300.0);
    EXPECT_GT(tonePower(played, 700, 16000), 20 * tonePower(played, 1000, 16000));
    app_hangup_call(1);
    EXPECT_TRUE(observer_.waitForState(6));
}

} // namespace
} // namespace engine_test

namespace engine_test {
namespace {

bool sawStart(const std::vector<sipservice::SipCallPeer::Event>& msgs, const std::string& prefix)
{
    for (const auto& m : msgs)
        if (m.text.rfind(prefix, 0) == 0)
            return true;
    return false;
}

// Stopping the engine ends whatever call it has, the way the call's state asks.
TEST_F(EngineFixture, StopEndsTheCall)
{
    struct Case {
        bool incoming;
        const char* peerSees;
    };
    for (const Case& c : {Case{true, "SIP/2.0 603"}, Case{false, "BYE "}}) {
        startRegistered();
        if (c.incoming) {
            peer_->callPhone(engineAddress(), kUser, true);
            ASSERT_TRUE(observer_.waitForState(3));
        } else {
            app_make_call("13800000010");
            ASSERT_TRUE(observer_.waitForState(5));
        }
        EXPECT_EQ(app_stop_pjsua(), 0);
        EXPECT_EQ(observer_.states().back(), 6);
        EXPECT_EQ(current_call.load(), -1);
        EXPECT_TRUE(peer_->waitFor([&](const auto& msgs) { return sawStart(msgs, c.peerSees); }, 30s)) << c.peerSees;
    }
}

} // namespace
} // namespace engine_test
