// Requests inside a call and the ways a call ends.
#include <cmath>
#include <thread>

#include "EngineFixture.h"
#include "engine/app/pjsua_app_common.h"
#include "engine/base/pj_clock.h"
#include "localservice/sip/SipText.h"

using namespace std::chrono_literals;
using sipservice::CallScript;

namespace engine_test {
namespace {

// The first response with this CSeq among the peer's messages, or nothing.
std::optional<sipservice::SipText> responseTo(const std::vector<sipservice::SipCallPeer::Event>& messages,
                                              const std::string& cseq) {
    for (const auto& m : messages) {
        auto msg = sipservice::parseSipText(m.text);
        if (msg && !msg->isRequest() && msg->header("CSeq").value_or("") == cseq) return msg;
    }
    return std::nullopt;
}

bool sawStart(const std::vector<sipservice::SipCallPeer::Event>& msgs, const std::string& prefix) {
    for (const auto& m : msgs)
        if (m.text.rfind(prefix, 0) == 0) return true;
    return false;
}

int countStart(const std::vector<sipservice::SipCallPeer::Event>& msgs, const std::string& prefix) {
    int n = 0;
    for (const auto& m : msgs) n += m.text.rfind(prefix, 0) == 0;
    return n;
}

long lastIndex(const std::vector<sipservice::SipCallPeer::Event>& msgs, const std::string& prefix) {
    long at = -1;
    for (size_t i = 0; i < msgs.size(); ++i)
        if (msgs[i].text.rfind(prefix, 0) == 0) at = static_cast<long>(i);
    return at;
}

// The last message starting with `prefix`; empty when none did.
std::string lastText(const std::vector<sipservice::SipCallPeer::Event>& msgs, const std::string& prefix) {
    const long at = lastIndex(msgs, prefix);
    return at < 0 ? std::string() : msgs[static_cast<size_t>(at)].text;
}

TEST_F(EngineFixture, RequestsInsideTheCallAreAnswered) {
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
        {"INFO", "text/plain", "hello", 200, false},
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

// A request of the peer inside the call, made from the engine's ACK (whose
// From and To are the dialog's two ends), with the tag of its From as given.
std::string peerRequest(const sipservice::SipText& ack, const std::string& target, int servicePort,
                        const std::string& method, int cseq, const std::string& fromTag) {
    std::string from = ack.header("To").value_or("");
    from = from.substr(0, from.find(";tag=")) + ";tag=" + fromTag;
    const std::string host = "127.0.0.1:" + std::to_string(servicePort);
    return method + " " + target +
           " SIP/2.0\r\n"
           "Via: SIP/2.0/UDP " +
           host + ";rport;branch=z9hG4bKscreen" + method + std::to_string(cseq) + fromTag +
           "\r\n"
           "Max-Forwards: 70\r\nFrom: " +
           from + "\r\nTo: " + ack.header("From").value_or("") +
           "\r\n"
           "Call-ID: " +
           ack.header("Call-ID").value_or("") + "\r\nCSeq: " + std::to_string(cseq) + " " + method +
           "\r\n"
           "Contact: <sip:peer@" +
           host + ">\r\nContent-Length: 0\r\n\r\n";
}

// RFC 3261 12.2.2: inside the call a CSeq lower than the peer's last is
// refused with 500 (an equal one is not), a request whose tags name another
// dialog gets 481, a CANCEL finds nothing to cancel, and an ACK out of order
// gets no answer. None of it touches the call.
TEST_F(EngineFixture, RequestsInsideTheCallAreScreened) {
    startRegistered();
    app_make_call("13800000017");
    ASSERT_TRUE(observer_.waitForState(5));
    ASSERT_TRUE(peer_->waitFor([](const auto& msgs) { return sawStart(msgs, "ACK "); }, 10s));
    const auto ack = sipservice::parseSipText(lastText(peer_->messages(), "ACK "));
    const auto invite = sipservice::parseSipText(lastText(peer_->messages(), "INVITE "));
    ASSERT_TRUE(ack && invite);
    const std::string peerTag = sipservice::paramOf(ack->header("To").value_or(""), "tag");
    std::string target = invite->header("Contact").value_or("");
    target = target.substr(target.find('<') + 1, target.find('>') - target.find('<') - 1);
    const sockaddr_in engine = engineAddress();
    struct Case {
        const char* method;
        int cseq;
        bool sameDialog;
        int code;
    };
    const Case cases[] = {
        {"INFO", 10, true, 200}, {"INFO", 9, true, 500},    {"OPTIONS", 10, true, 200}, {"OPTIONS", 11, false, 481},
        {"INFO", 3, false, 481}, {"CANCEL", 11, true, 481}, {"OPTIONS", 12, true, 200},
    };
    for (const Case& c : cases) {
        const std::string key = std::to_string(c.cseq) + " " + c.method;
        const std::string fromTag = c.sameDialog ? peerTag : "other";
        peer_->sendRequest(peerRequest(*ack, target, service_.port(), c.method, c.cseq, fromTag), engine, kUser, true);
        ASSERT_TRUE(peer_->waitFor([&](const auto& msgs) { return responseTo(msgs, key).has_value(); }, 10s)) << key;
        EXPECT_EQ(responseTo(peer_->messages(), key)->statusCode(), c.code) << key;
    }
    // The stale ACK goes before a request whose answer is awaited: by then
    // the ACK would have had its answer.
    peer_->sendRequest(peerRequest(*ack, target, service_.port(), "ACK", 5, peerTag), engine, kUser, true);
    peer_->sendRequest(peerRequest(*ack, target, service_.port(), "OPTIONS", 13, peerTag), engine, kUser, true);
    ASSERT_TRUE(peer_->waitFor([&](const auto& msgs) { return responseTo(msgs, "13 OPTIONS").has_value(); }, 10s));
    EXPECT_FALSE(responseTo(peer_->messages(), "5 ACK").has_value());
    EXPECT_EQ(observer_.states(), (std::vector<int>{1, 3, 4, 5}));
    app_hangup_call(1);
    EXPECT_TRUE(observer_.waitForState(6));
}

// The called side takes the caller's INVITE CSeq as its last one.
TEST_F(EngineFixture, CallersRequestBelowItsInviteCSeqIsRefused) {
    startRegistered();
    const std::string callId = peer_->callPhone(engineAddress(), kUser, true);
    ASSERT_TRUE(observer_.waitForState(3));
    ASSERT_TRUE(peer_->waitFor([](const auto& msgs) { return sawStart(msgs, "SIP/2.0 180"); }, 10s));
    const auto ringing = sipservice::parseSipText(lastText(peer_->messages(), "SIP/2.0 180"));
    ASSERT_TRUE(ringing);
    const int inviteCSeq = std::stoi(ringing->header("CSeq").value_or("0"));
    std::string contact = ringing->header("Contact").value_or("");
    contact = contact.substr(contact.find('<') + 1, contact.find('>') - contact.find('<') - 1);
    // The 180's From and To are the dialog's two ends as the engine's ACK
    // would carry them, the other way round.
    sipservice::SipText ends = *ringing;
    ends.headers = {{"From", ringing->header("To").value_or("")},
                    {"To", ringing->header("From").value_or("")},
                    {"Call-ID", callId}};
    const std::string peerTag = sipservice::paramOf(ringing->header("From").value_or(""), "tag");
    for (const auto& [cseq, code] : {std::pair{inviteCSeq - 1, 500}, std::pair{inviteCSeq + 1, 200}}) {
        const std::string key = std::to_string(cseq) + " OPTIONS";
        peer_->sendRequest(peerRequest(ends, contact, service_.port(), "OPTIONS", cseq, peerTag), engineAddress(),
                           kUser, true);
        ASSERT_TRUE(peer_->waitFor([&](const auto& msgs) { return responseTo(msgs, key).has_value(); }, 10s)) << key;
        EXPECT_EQ(responseTo(peer_->messages(), key)->statusCode(), code) << key;
    }
    EXPECT_EQ(observer_.states(), (std::vector<int>{3}));
}

TEST_F(EngineFixture, PeerHangsUpAfterItsTime) {
    startRegistered();
    peer_ = std::make_unique<sipservice::SipCallPeer>(service_, sipservice::SipCallPeer::Options::timed(50ms, 200ms));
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

// Hanging up while only the 100 has come: the CANCEL goes out at once (a
// 100 is a provisional answer too). A 200 that crosses the CANCEL is
// acknowledged and the call ended with a BYE.
TEST_F(EngineFixture, HangupAfterOnlyA100SendsCancel) {
    struct Case {
        CallScript script;
        const char* peerSeesLast;
    };
    startRegistered();
    for (const Case c : {Case{CallScript::TryingOnly, "ACK "}, Case{CallScript::AnswerOnCancel, "BYE "}}) {
        SCOPED_TRACE(c.peerSeesLast);
        peer_->setScript(c.script);
        const size_t before = observer_.states().size();
        app_make_call("13800000007");
        // The peer answers 100 as it takes the INVITE; the hang-up may meet
        // the 100 on its way or follow it: the CANCEL goes out either way.
        ASSERT_TRUE(peer_->waitFor([](const auto& msgs) { return sawStart(msgs, "INVITE "); }, 10s));
        app_hangup_call(1);
        ASSERT_TRUE(observer_.waitFor([&] { return observer_.states().size() == before + 2; }, 10s));
        const auto states = observer_.states();
        EXPECT_EQ(std::vector<int>(states.begin() + static_cast<long>(before), states.end()), (std::vector<int>{1, 6}));
        ASSERT_TRUE(peer_->waitFor([&](const auto& msgs) { return sawStart(msgs, c.peerSeesLast); }, 10s));
        EXPECT_EQ(countStart(peer_->messages(), "CANCEL "), countStart(peer_->messages(), "INVITE "));
        EXPECT_EQ(current_call.load(), -1);
    }
    // The 200 was acknowledged before the BYE went out.
    const auto msgs = peer_->messages();
    EXPECT_GT(lastIndex(msgs, "BYE "), lastIndex(msgs, "ACK "));
}

// A peer that answers the CANCEL but never sends its 487: 64*T1 later the
// call ends anyway, and the next call is placed.
TEST_F(EngineFixture, CancelWithoutFinalAnswerEndsAfter64T1) {
    startRegistered();
    peer_->setScript(CallScript::TryingNo487);
    pj_clock_set_manual(true);
    struct ClockBack {
        ~ClockBack() { pj_clock_set_manual(false); }
    } clockBack;
    app_make_call("13800000011");
    ASSERT_TRUE(peer_->waitFor([](const auto& msgs) { return sawStart(msgs, "INVITE "); }, 10s));
    app_hangup_call(1);
    ASSERT_TRUE(peer_->waitFor([](const auto& msgs) { return sawStart(msgs, "CANCEL "); }, 10s));
    pj_clock_advance(64 * 500 - 100);
    std::this_thread::sleep_for(50ms);  // the worker sees the moved clock
    EXPECT_EQ(observer_.states(), (std::vector<int>{1}));
    pj_clock_advance(100);
    ASSERT_TRUE(observer_.waitForState(6));
    EXPECT_EQ(current_call.load(), -1);

    pj_clock_set_manual(false);
    peer_->setScript(CallScript::RingThenAnswer);
    app_make_call("13800000012");
    ASSERT_TRUE(observer_.waitFor([&] { return observer_.states().back() == 5; }, 10s));
    EXPECT_EQ(countStart(peer_->messages(), "INVITE "), 2);
    app_hangup_call(1);
    EXPECT_TRUE(observer_.waitFor([&] { return observer_.states().back() == 6; }, 10s));
}

// Stopping during a ringing outgoing call cancels it before the account
// unregisters.
TEST_F(EngineFixture, StopCancelsARingingCallBeforeUnregistering) {
    startRegistered();
    peer_->setScript(CallScript::NoAnswer);
    app_make_call("13800000013");
    ASSERT_TRUE(observer_.waitForState(3));
    service_.clearDatagrams();
    EXPECT_EQ(app_stop_pjsua(), 0);
    EXPECT_EQ(observer_.states().back(), 6);
    std::vector<std::string> order;
    for (const auto& d : service_.datagrams())
        for (const char* method : {"CANCEL ", "REGISTER "})
            if (d.text.rfind(method, 0) == 0) order.push_back(method);
    ASSERT_GE(order.size(), 2u);
    EXPECT_EQ(order[0], "CANCEL ");
    EXPECT_EQ(order[1], "REGISTER ");
}

// A BYE challenged with 407 goes again with credentials; the user has hung
// up, so the observer's state 6 stays as it is.
TEST_F(EngineFixture, ChallengedByeIsSentAgainWithCredentials) {
    startRegistered();
    sipservice::SipCallPeer::Options o;
    o.answerDelay = 50ms;
    o.challengeBye = true;
    peer_ = std::make_unique<sipservice::SipCallPeer>(service_, o);
    ASSERT_TRUE(peer_->start());
    app_make_call("13800000014");
    ASSERT_TRUE(observer_.waitForState(5));
    app_hangup_call(1);
    ASSERT_TRUE(observer_.waitForState(6));
    ASSERT_TRUE(peer_->waitFor([](const auto& msgs) { return countStart(msgs, "BYE ") == 2; }, 10s));
    const auto msgs = peer_->messages();
    EXPECT_EQ(countStart(msgs, "BYE "), 2);
    const std::string second = lastText(msgs, "BYE ");
    EXPECT_NE(second.find("\r\nProxy-Authorization: Digest username=\"" + std::string(kUser) + "\""),
              std::string::npos);
    EXPECT_EQ(observer_.states(), (std::vector<int>{1, 3, 4, 5, 6}));
}

// A proxy's Record-Route: ACK and BYE carry it and go to it, with the
// peer's Contact as their Request-URI.
TEST_F(EngineFixture, RecordRouteIsFollowedByAckAndBye) {
    startRegistered();
    sipservice::SipCallPeer::Options o;
    o.answerDelay = 50ms;
    const std::string route = "<sip:127.0.0.1:" + std::to_string(service_.port()) + ";lr>";
    o.recordRoute = "Record-Route: " + route;
    o.contactUri = "sip:peer@127.0.0.1:9";  // nothing listens there: only the route reaches the peer
    peer_ = std::make_unique<sipservice::SipCallPeer>(service_, o);
    ASSERT_TRUE(peer_->start());
    app_make_call("13800000015");
    ASSERT_TRUE(observer_.waitForState(5));
    app_hangup_call(1);
    ASSERT_TRUE(peer_->waitFor([](const auto& msgs) { return sawStart(msgs, "BYE "); }, 10s));
    for (const char* method : {"ACK ", "BYE "}) {
        const std::string text = lastText(peer_->messages(), method);
        EXPECT_EQ(text.rfind(std::string(method) + "sip:peer@127.0.0.1:9 SIP/2.0\r\n", 0), 0u) << text;
        EXPECT_NE(text.find("\r\nRoute: " + route + "\r\n"), std::string::npos) << text;
    }
}

// The INVITE as peers expect it, line by line.
TEST_F(EngineFixture, InviteHeaderLinesAreCanonical) {
    startRegistered();
    app_make_call("13800000016");
    ASSERT_TRUE(observer_.waitForState(5));
    const std::string text = lastText(peer_->messages(), "INVITE ");
    const auto parsed = sipservice::parseSipText(text);
    ASSERT_TRUE(parsed);
    std::vector<std::string> names;
    for (const auto& h : parsed->headers) names.push_back(h.first);
    EXPECT_EQ(names, (std::vector<std::string>{"Via", "Max-Forwards", "From", "To", "Call-ID", "CSeq", "Contact",
                                               "Allow", "Supported", "User-Agent", "Content-Type", "Content-Length"}));
    const std::string body = text.substr(text.find("\r\n\r\n") + 4);
    const std::string lines[] = {"\r\nMax-Forwards: 70\r\n",
                                 "\r\nAllow: INVITE, ACK, BYE, CANCEL, UPDATE, INFO, OPTIONS\r\n",
                                 "\r\nContent-Type: application/sdp\r\n", "\r\nCSeq: 1 INVITE\r\n",
                                 "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n"};
    for (const std::string& line : lines) EXPECT_NE(text.find(line), std::string::npos) << line;
    EXPECT_EQ(text.find("\r\nUser-Agent: PJSUA v"), text.find("\r\nUser-Agent: "));
    app_hangup_call(1);
    EXPECT_TRUE(observer_.waitForState(6));
}

TEST_F(EngineFixture, CallAfterRestartCarriesAudio) {
    startRegistered();
    ASSERT_EQ(app_stop_pjsua(), 0);
    ASSERT_EQ(start(), 0);
    ASSERT_TRUE(observer_.waitFor(
        [&] {
            int n = 0;
            for (const auto& r : observer_.registrations()) n += r.first == 200;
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

}  // namespace
}  // namespace engine_test

namespace engine_test {
namespace {

// A stream the engine did not make itself: the peer's own G.729A tone,
// scrambled under the call's Call-ID, plays on the speaker.
TEST_F(EngineFixture, PeersOwnToneIsHeard) {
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

}  // namespace
}  // namespace engine_test

namespace engine_test {
namespace {

// Stopping the engine ends whatever call it has, the way the call's state asks.
TEST_F(EngineFixture, StopEndsTheCall) {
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

}  // namespace
}  // namespace engine_test
