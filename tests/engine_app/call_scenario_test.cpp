// The engine as the screens drive it, against the test SIP service.
#include <sys/socket.h>
#include <unistd.h>

#include <cmath>
#include <thread>

#include "EngineFixture.h"
#include "engine/app/pjsua_app_common.h"
#include "engine/pjsua/pjsua.h"
#include "localservice/sip/SipText.h"

using namespace std::chrono_literals;
using sipservice::CallScript;

namespace engine_test {
namespace {

constexpr unsigned kRate = 16000;  // the bridge's clock rate

bool hasExpiresZero(const std::string& text) {
    const auto msg = sipservice::parseSipText(text);
    if (!msg || !msg->isRequest() || msg->method() != "REGISTER") return false;
    if (msg->header("Expires").value_or("") == "0") return true;
    const std::string contact = msg->header("Contact").value_or("");
    return contact.find("expires=0") != std::string::npos;
}

TEST_F(EngineFixture, CallFromStartToStop) {
    startRegistered();
    capture_ = [](std::int16_t* frame, unsigned n, std::uint64_t first) {
        for (unsigned i = 0; i < n; ++i)
            frame[i] = static_cast<std::int16_t>(8000 * std::sin(2 * M_PI * 1000.0 * double(first + i) / kRate));
    };
    // Answer late enough to hear the ringback first.
    peer_ = std::make_unique<sipservice::SipCallPeer>(service_, sipservice::SipCallPeer::Options::timed(1500ms, 0ms));
    ASSERT_TRUE(peer_->start());

    app_make_call("13800000000");
    ASSERT_TRUE(observer_.waitForState(3));
    const auto invites = requestLines("INVITE");
    ASSERT_EQ(invites.size(), 1u);
    EXPECT_EQ(invites[0], "INVITE sip:13800000000@127.0.0.1:" + std::to_string(service_.port()) + " SIP/2.0");

    // Ringback: 440 Hz + 480 Hz while the peer rings.
    const auto ringing = run(25);
    ASSERT_FALSE(ringing.empty());
    EXPECT_GT(tonePower(ringing, 440, kRate), 100 * tonePower(ringing, 1000, kRate));
    EXPECT_GT(tonePower(ringing, 480, kRate), 100 * tonePower(ringing, 1000, kRate));

    ASSERT_TRUE(observer_.waitForState(5));
    EXPECT_EQ(observer_.states(), (std::vector<int>{1, 3, 4, 5}));

    // The 1 kHz microphone tone goes out as scrambled G.729A and comes back.
    run(50);
    const auto echoed = run(100);
    EXPECT_GT(peer_->rtpReceived(), 20);
    EXPECT_GT(tonePower(echoed, 1000, kRate), 20 * tonePower(echoed, 440, kRate));
    EXPECT_GT(std::sqrt(tonePower(echoed, 1000, kRate)), 300.0);
    // What travelled was scrambled: no plain RTP version byte first.
    EXPECT_EQ(peer_->lastRtpFirstByte(), 0x00);

    app_hangup_call(1);
    EXPECT_TRUE(observer_.waitForState(6));
    EXPECT_TRUE(peer_->waitFor(
        [](const auto& msgs) {
            for (const auto& m : msgs)
                if (m.text.rfind("BYE ", 0) == 0) return true;
            return false;
        },
        5s));
    EXPECT_EQ(observer_.states(), (std::vector<int>{1, 3, 4, 5, 6}));
    EXPECT_EQ(current_call.load(), -1);

    service_.clearDatagrams();
    EXPECT_EQ(app_stop_pjsua(), 0);
    bool unregistered = false;
    for (const auto& d : service_.datagrams()) unregistered |= hasExpiresZero(d.text);
    EXPECT_TRUE(unregistered);
}

struct RingbackCase {
    CallScript script;
    bool ringback;
    const char* name;
    friend void PrintTo(const RingbackCase& c, std::ostream* os) { *os << c.name; }
};

class RingbackRule : public EngineFixture, public ::testing::WithParamInterface<RingbackCase> {};

TEST_P(RingbackRule, OnlyA180WithoutBodyRings) {
    startRegistered();
    peer_ = std::make_unique<sipservice::SipCallPeer>(service_, sipservice::SipCallPeer::Options::timed(60s, 0ms));
    ASSERT_TRUE(peer_->start());
    peer_->setScript(GetParam().script);
    app_make_call("13800000001");
    ASSERT_TRUE(observer_.waitForState(3));
    std::this_thread::sleep_for(50ms);  // early media, when sent, is set up
    const auto played = run(25);
    const double ring = tonePower(played, 440, kRate);
    if (GetParam().ringback)
        EXPECT_GT(std::sqrt(ring), 300.0);
    else
        EXPECT_LT(std::sqrt(ring), 30.0);

    // Hanging up while ringing cancels: 200 for the CANCEL, 487 ends the call.
    app_hangup_call(1);
    ASSERT_TRUE(observer_.waitForState(6));
    EXPECT_EQ(requestLines("CANCEL").size(), 1u);
    EXPECT_EQ(current_call.load(), -1);
    // The ringback is gone from the speaker.
    const auto after = run(25);
    EXPECT_LT(std::sqrt(tonePower(after, 440, kRate)), 30.0);
}

INSTANTIATE_TEST_SUITE_P(EngineCalls, RingbackRule,
                         ::testing::Values(RingbackCase{CallScript::NoAnswer, true, "Ring180"},
                                           RingbackCase{CallScript::EarlyMedia183, false, "Progress183"},
                                           RingbackCase{CallScript::Ring180WithSdp, false, "Ring180WithSdp"}),
                         [](const auto& info) { return std::string(info.param.name); });

struct OutcomeCase {
    CallScript script;
    std::vector<int> states;
    int invites;
    const char* name;
    friend void PrintTo(const OutcomeCase& c, std::ostream* os) { *os << c.name; }
};

class CallOutcome : public EngineFixture, public ::testing::WithParamInterface<OutcomeCase> {};

TEST_P(CallOutcome, StatesFollowTheAnswers) {
    startRegistered();
    peer_->setScript(GetParam().script);
    app_make_call("13800000002");
    const int last = GetParam().states.back();
    ASSERT_TRUE(observer_.waitForState(last));
    EXPECT_EQ(observer_.states(), GetParam().states);
    const auto invites = requestLines("INVITE");
    EXPECT_EQ(static_cast<int>(invites.size()), GetParam().invites);
    if (GetParam().script == CallScript::ChallengeFirst) {
        bool authorised = false;
        for (const auto& m : peer_->messages())
            authorised |= m.text.find("Proxy-Authorization: Digest") != std::string::npos &&
                          m.text.find("realm=\"127.0.0.1\"") != std::string::npos;
        EXPECT_TRUE(authorised);
    }
    if (GetParam().script == CallScript::Redirect) {
        EXPECT_EQ(invites.back().rfind("INVITE sip:redirected-13800000002@", 0), 0u);
    }
    app_hangup_call(1);
    EXPECT_TRUE(observer_.waitForState(6));
}

INSTANTIATE_TEST_SUITE_P(EngineCalls, CallOutcome,
                         ::testing::Values(OutcomeCase{CallScript::ChallengeFirst, {1, 3, 4, 5}, 2, "Auth407"},
                                           OutcomeCase{CallScript::Redirect, {1, 3, 4, 5}, 2, "Redirect302"},
                                           OutcomeCase{CallScript::Busy, {1, 6}, 1, "Busy486"},
                                           OutcomeCase{CallScript::NotFound, {1, 6}, 1, "NotFound404"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(EngineFixture, SecondOutgoingCallIsRefused) {
    startRegistered();
    peer_->setScript(CallScript::NoAnswer);
    app_make_call("13800000003");
    ASSERT_TRUE(observer_.waitForState(3));
    app_make_call("13800000004");
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(requestLines("INVITE").size(), 1u);
    EXPECT_EQ(observer_.states(), (std::vector<int>{1, 3}));
}

TEST_F(EngineFixture, IncomingCallRingsAndEndsOnCancel) {
    startRegistered();
    const sockaddr_in engine = engineAddress();
    const std::string callId = peer_->callPhone(engine, kUser, true);
    ASSERT_TRUE(observer_.waitForState(3));
    EXPECT_EQ(current_call.load(), 0);
    ASSERT_TRUE(peer_->waitFor(
        [](const auto& msgs) {
            for (const auto& m : msgs)
                if (m.text.rfind("SIP/2.0 180", 0) == 0) return true;
            return false;
        },
        5s));
    // The 180 carries no SDP: nothing of the microphone goes to the caller.
    for (const auto& m : peer_->messages()) {
        if (m.text.rfind("SIP/2.0 180", 0) == 0) {
            EXPECT_EQ(m.text.find("application/sdp"), std::string::npos);
        }
        EXPECT_NE(m.text.rfind("SIP/2.0 200", 0), 0u);
    }
    // The ring: 800 Hz + 640 Hz.
    const auto ring = run(10);
    EXPECT_GT(std::sqrt(tonePower(ring, 800, kRate)), 300.0);
    EXPECT_GT(std::sqrt(tonePower(ring, 640, kRate)), 300.0);
    ASSERT_EQ(observer_.incoming().size(), 1u);
    EXPECT_NE(observer_.incoming()[0].find("sip:peer@"), std::string::npos);

    peer_->cancelCall(callId);
    ASSERT_TRUE(observer_.waitForState(6));
    EXPECT_EQ(current_call.load(), -1);
    EXPECT_TRUE(peer_->waitFor(
        [](const auto& msgs) {
            for (const auto& m : msgs)
                if (m.text.rfind("SIP/2.0 487", 0) == 0) return true;
            return false;
        },
        5s));
    EXPECT_EQ(observer_.states(), (std::vector<int>{3, 6}));
    const auto quiet = run(10);
    EXPECT_LT(std::sqrt(tonePower(quiet, 800, kRate)), 30.0);
}

TEST_F(EngineFixture, SecondIncomingCallIsBusyAndPostsNothing) {
    startRegistered();
    const sockaddr_in engine = engineAddress();
    peer_->callPhone(engine, kUser, true);
    ASSERT_TRUE(observer_.waitForState(3));
    peer_->callPhone(engine, kUser, true);
    ASSERT_TRUE(peer_->waitFor(
        [](const auto& msgs) {
            for (const auto& m : msgs)
                if (m.text.rfind("SIP/2.0 486", 0) == 0) return true;
            return false;
        },
        5s));
    EXPECT_EQ(observer_.states(), (std::vector<int>{3}));
    EXPECT_EQ(observer_.incoming().size(), 1u);
    EXPECT_EQ(current_call.load(), 0);
}

TEST_F(EngineFixture, HangupWithoutCurrentCallSendsNothing) {
    startRegistered();
    service_.clearDatagrams();
    app_hangup_call(1);
    app_hangup_call(0);
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(service_.countRequests("BYE"), 0);
    EXPECT_EQ(service_.countRequests("CANCEL"), 0);
    EXPECT_TRUE(observer_.states().empty());
}

TEST_F(EngineFixture, RequestsOutsideACallGetTheDefaultAnswers) {
    startRegistered();
    const sockaddr_in engine = engineAddress();
    const std::string host = "127.0.0.1:" + std::to_string(service_.port());
    struct Case {
        const char* method;
        const char* expect;
        bool inDialog;  // carries a To tag of a dialog the engine never had
    };
    // A To tag that names no dialog gets 481 whatever the method; so do the
    // methods that only live inside a dialog.
    for (const Case& c :
         {Case{"OPTIONS", "SIP/2.0 200", false}, Case{"NOTIFY", "SIP/2.0 400", false},
          Case{"FROBNICATE", "SIP/2.0 501", false}, Case{"REGISTER", "SIP/2.0 200", false},
          Case{"CANCEL", "SIP/2.0 481", false}, Case{"BYE", "SIP/2.0 481", false}, Case{"UPDATE", "SIP/2.0 481", false},
          Case{"INFO", "SIP/2.0 481", false}, Case{"BYE", "SIP/2.0 481", true}, Case{"INFO", "SIP/2.0 481", true},
          Case{"OPTIONS", "SIP/2.0 481", true}, Case{"NOTIFY", "SIP/2.0 481", true},
          Case{"REGISTER", "SIP/2.0 481", true}, Case{"FROBNICATE", "SIP/2.0 481", true},
          Case{"UPDATE", "SIP/2.0 481", true}, Case{"INVITE", "SIP/2.0 481", true}}) {
        const std::string callId = std::string("dflt-") + c.method + (c.inDialog ? "-tagged" : "");
        std::string t = std::string(c.method) + " sip:" + kUser + "@127.0.0.1 SIP/2.0\r\n";
        t += "Via: SIP/2.0/UDP " + host + ";branch=z9hG4bK" + callId + "\r\n";
        t += "Max-Forwards: 70\r\nFrom: <sip:peer@" + host + ">;tag=1\r\nTo: <sip:" + kUser + "@127.0.0.1>" +
             (c.inDialog ? ";tag=nosuchdialog" : "") + "\r\n";
        t += "Call-ID: " + callId + "\r\nCSeq: 1 " + c.method + "\r\n";
        t += "Contact: <sip:peer@" + host + ">\r\nContent-Length: 0\r\n\r\n";
        peer_->sendRequest(t, engine, kUser, true);
        const bool answered = service_.waitFor(
            [&](const auto& ds) {
                for (const auto& d : ds)
                    if (d.text.rfind(c.expect, 0) == 0 && d.text.find(callId) != std::string::npos) return true;
                return false;
            },
            5s);
        EXPECT_TRUE(answered) << c.method << (c.inDialog ? " with a To tag" : "");
        if (std::string(c.method) == "REGISTER" && !c.inDialog) {
            for (const auto& d : service_.datagrams())
                if (d.text.find(callId) != std::string::npos && d.text.rfind("SIP/2.0", 0) == 0) {
                    EXPECT_NE(d.text.find("pjsua simple registrar"), std::string::npos);
                }
        }
    }
}

TEST_F(EngineFixture, StartStopStart) {
    EXPECT_EQ(app_stop_pjsua(), 0);  // never started
    startRegistered();
    EXPECT_EQ(app_stop_pjsua(), 0);
    EXPECT_EQ(app_stop_pjsua(), 0);  // twice
    const size_t before = observer_.registrations().size();
    ASSERT_EQ(start(), 0);
    EXPECT_TRUE(observer_.waitFor([&] { return observer_.registrations().size() > before; }, 10s));
    EXPECT_EQ(observer_.registrations().back().first, 200);
    // A start on a running engine begins afresh: the old registration ends
    // (reported offline) and a new one is made.
    const size_t again = observer_.registrations().size();
    ASSERT_EQ(start(), 0);
    EXPECT_TRUE(observer_.waitFor([&] { return observer_.registrations().size() > again + 1; }, 10s));
    EXPECT_EQ(observer_.registrations()[again], std::make_pair(200, 0));
    EXPECT_EQ(observer_.registrations().back().first, 200);
    EXPECT_TRUE(service_.isRegistered(kUser));
}

TEST_F(EngineFixture, RegistrationReportsOnlineStatus) {
    startRegistered();
    // Once the account is marked online, a new registration reports 200 with
    // online status 1 (the first one may still have seen 0).
    const size_t before = observer_.registrations().size();
    ASSERT_EQ(pjsua_acc_set_registration(pjsua_acc_get_default(), PJ_TRUE), PJ_SUCCESS);
    ASSERT_TRUE(observer_.waitFor([&] { return observer_.registrations().size() > before; }, 10s));
    EXPECT_EQ(observer_.registrations().back(), std::make_pair(200, 1));
}

}  // namespace
}  // namespace engine_test

namespace engine_test {
namespace {

// A connection to the engine's TCP transport comes and goes; the observer
// hears both with "[host:port]" of the far end.
TEST_F(EngineFixture, TcpConnectionsReachTheObserver) {
    startRegistered();
    sockaddr_in engine = engineAddress();  // TCP listens on the UDP port
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&engine), sizeof engine), 0);
    sockaddr_in me{};
    socklen_t len = sizeof me;
    getsockname(fd, reinterpret_cast<sockaddr*>(&me), &len);
    const std::string remote = "[127.0.0.1:" + std::to_string(ntohs(me.sin_port)) + "]";
    ASSERT_TRUE(observer_.waitFor([&] { return !observer_.transports().empty(); }, 30s));
    EXPECT_EQ(observer_.transports()[0], std::make_pair(0, remote));
    ::close(fd);
    ASSERT_TRUE(observer_.waitFor([&] { return observer_.transports().size() >= 2; }, 30s));
    EXPECT_NE(observer_.transports()[1].first, 0);
    EXPECT_EQ(observer_.transports()[1].second, remote);
}

}  // namespace
}  // namespace engine_test

namespace engine_test {
namespace {

// What the screens cause reaches the observer on their own thread at once;
// what the network brings arrives on the SIP worker.
TEST_F(EngineFixture, CallStatesArriveOnTheThreadThatCausedThem) {
    startRegistered();
    app_make_call("13800000005");
    ASSERT_TRUE(observer_.waitForState(5));
    app_hangup_call(1);
    ASSERT_TRUE(observer_.waitForState(6));
    ASSERT_EQ(observer_.states(), (std::vector<int>{1, 3, 4, 5, 6}));
    const auto threads = observer_.stateThreads();
    const auto me = std::this_thread::get_id();
    EXPECT_EQ(threads[0], me) << "calling: placed by app_make_call";
    for (size_t i = 1; i <= 3; ++i)
        EXPECT_NE(threads[i], me) << "state " << observer_.states()[i] << " came from the network";
    EXPECT_EQ(threads[4], me) << "disconnected: caused by app_hangup_call";
}

}  // namespace
}  // namespace engine_test

namespace engine_test {
namespace {

// The restart flag's source: after a stop the last report is the
// unregistration's 200 with the account offline, so a later account starts
// the engine again; a running, registered engine reports itself online.
TEST_F(EngineFixture, StopReportsTheUnregistrationOffline) {
    startRegistered();
    const auto before = observer_.registrations();
    EXPECT_EQ(app_stop_pjsua(), 0);
    const auto after = observer_.registrations();
    ASSERT_EQ(after.size(), before.size() + 1);
    EXPECT_EQ(after.back(), std::make_pair(200, 0));

    // Stopping a stopped engine reports nothing more.
    EXPECT_EQ(app_stop_pjsua(), 0);
    EXPECT_EQ(observer_.registrations().size(), after.size());
}

}  // namespace
}  // namespace engine_test
