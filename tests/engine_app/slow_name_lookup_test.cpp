// A peer whose Contact names a host that takes long to look up (a slow or
// unreachable name server) cannot make the engine deaf: while the lookup is
// held, requests from others are answered, the hang-up still goes out (by
// the first hop) and the engine stops at once. Once the address is known,
// requests inside the call go to it.
#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <future>

#include "EngineFixture.h"
#include "LoopbackSocket.h"
#include "engine/pjsua/pjsua.h"
#include "localservice/sip/KsCodec.h"
#include "localservice/sip/SipText.h"

using namespace std::chrono_literals;

namespace engine_test {
namespace {

// How long an answer may take on a loaded machine; a stalled engine takes
// far longer.
constexpr auto kAnswerBound = 5s;
constexpr const char* kSlowName = "slow.example.invalid";
constexpr const char* kRegistrarName = "registrar.example.invalid";

// Name lookups the test holds open until it lets go: kSlowName always,
// the registrar's name once `holdRegistrar` is set; both give 127.0.0.1.
// Any other name gives nothing at once.
struct HeldLookup {
    std::mutex mutex;
    std::condition_variable changed;
    bool released = false;
    bool holdRegistrar = false;
    int entered = 0;
    int returned = 0;

    void release() {
        std::lock_guard<std::mutex> g(mutex);
        released = true;
        changed.notify_all();
    }
    bool waitFor(const std::function<bool()>& pred) {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, 10s, pred);
    }
};

SipNameLookup heldLookup(std::shared_ptr<HeldLookup> held) {
    return [held](const std::string& host, in_addr* addr) {
        if (host != kSlowName && host != kRegistrarName) return false;
        std::unique_lock<std::mutex> lock(held->mutex);
        if (host == kSlowName || held->holdRegistrar) {
            ++held->entered;
            held->changed.notify_all();
            held->changed.wait(lock, [&] { return held->released; });
            ++held->returned;
            held->changed.notify_all();
        }
        addr->s_addr = htonl(INADDR_LOOPBACK);
        return true;
    };
}

class UdpSocket : public LoopbackSocket {
public:
    void sendFramed(const sockaddr_in& to, const std::string& text) {
        const auto bytes = sipservice::ksEncode(kUser, kPassword, text);
        ::sendto(fd(), bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
    }
    // The next message from the engine that starts with `start` and holds
    // `needle`, within `bound`; empty when none came.
    std::string next(const std::string& start, const std::string& needle,
                     std::chrono::milliseconds bound = kAnswerBound) {
        const auto end = std::chrono::steady_clock::now() + bound;
        std::vector<std::uint8_t> buf(70000);
        while (std::chrono::steady_clock::now() < end) {
            pollfd p{fd(), POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0) continue;
            const ssize_t n = ::recv(fd(), buf.data(), buf.size(), 0);
            const auto frame = n > 0 ? sipservice::ksSplit(buf.data(), static_cast<size_t>(n)) : std::nullopt;
            if (!frame) continue;
            const auto plain = sipservice::ksRc4(kPassword, frame->cipher.data(), frame->cipher.size());
            const std::string text(plain.begin(), plain.end());
            if (text.rfind(start, 0) == 0 && text.find(needle) != std::string::npos) return text;
        }
        return {};
    }
};

// An OPTIONS from a socket of its own, outside any call: answered in time?
bool probeAnswered(const sockaddr_in& engine, const std::string& id) {
    UdpSocket s;
    const std::string host = "127.0.0.1:" + std::to_string(s.port());
    s.sendFramed(engine, "OPTIONS sip:" + std::string(kUser) + "@127.0.0.1 SIP/2.0\r\nVia: SIP/2.0/UDP " + host +
                             ";rport;branch=z9hG4bK" + id + "\r\nMax-Forwards: 70\r\nFrom: <sip:probe@" + host +
                             ">;tag=" + id + "\r\nTo: <sip:" + kUser + "@127.0.0.1>\r\nCall-ID: " + id +
                             "\r\nCSeq: 1 OPTIONS\r\nContent-Length: 0\r\n\r\n");
    return !s.next("SIP/2.0 200", "Call-ID: " + id + "\r\n").empty();
}

std::string lastText(const std::vector<sipservice::SipCallPeer::Event>& msgs, const std::string& prefix) {
    for (auto it = msgs.rbegin(); it != msgs.rend(); ++it)
        if (it->text.rfind(prefix, 0) == 0) return it->text;
    return {};
}

class SlowNameLookup : public EngineFixture {
protected:
    // Answers calls with a Contact that names kSlowName at `port`.
    void answerWithSlowContact(int port) {
        sipservice::SipCallPeer::Options o;
        o.answerDelay = 50ms;
        o.contactUri = "sip:peer@" + std::string(kSlowName) + ":" + std::to_string(port);
        peer_ = std::make_unique<sipservice::SipCallPeer>(service_, o);
        ASSERT_TRUE(peer_->start());
    }
    void SetUp() override {
        EngineFixture::SetUp();
        pjsua_set_name_lookup(heldLookup(held_));
    }
    void TearDown() override {
        // No lookup thread is left waiting on the test.
        held_->release();
        EXPECT_TRUE(held_->waitFor([&] { return held_->returned == held_->entered; }));
        EngineFixture::TearDown();
        pjsua_set_name_lookup({});
    }
    std::shared_ptr<HeldLookup> held_ = std::make_shared<HeldLookup>();
};

TEST_F(SlowNameLookup, HeldLookupStallsNothing) {
    startRegistered();
    UdpSocket contact;
    answerWithSlowContact(contact.port());
    app_make_call("13800000031");
    ASSERT_TRUE(held_->waitFor([&] { return held_->entered > 0; })) << "the peer's name was never looked up";
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(probeAnswered(engineAddress(), "slowprobe" + std::to_string(i))) << "probe " << i;
    ASSERT_TRUE(observer_.waitForState(5));
    // The ACK and the BYE go by the first hop, where the peer is.
    app_hangup_call(1);
    ASSERT_TRUE(observer_.waitForState(6));
    EXPECT_TRUE(peer_->waitFor([](const auto& msgs) { return !lastText(msgs, "BYE ").empty(); }, 10s));
    EXPECT_FALSE(lastText(peer_->messages(), "ACK ").empty());

    auto stopped = std::async(std::launch::async, [] { return app_stop_pjsua(); });
    const bool prompt = stopped.wait_for(kAnswerBound) == std::future_status::ready;
    EXPECT_TRUE(prompt) << "the stop waited for the held lookup";
    {
        std::lock_guard<std::mutex> g(held_->mutex);
        EXPECT_EQ(held_->returned, 0);  // still held as the engine stopped
    }
    held_->release();
    EXPECT_EQ(stopped.get(), 0);
}

// The peer's 2xx sent again (as if our ACK was lost), without a To tag so
// that it belongs to the call's own dialog: the engine acknowledges it anew.
std::string repeatedAnswer(const sipservice::SipText& invite) {
    return "SIP/2.0 200 OK\r\nVia: " + invite.header("Via").value_or("") +
           "\r\nFrom: " + invite.header("From").value_or("") + "\r\nTo: " + invite.header("To").value_or("") +
           "\r\nCall-ID: " + invite.header("Call-ID").value_or("") + "\r\nCSeq: " + invite.header("CSeq").value_or("") +
           "\r\nContent-Length: 0\r\n\r\n";
}

TEST_F(SlowNameLookup, RequestsGoToTheAddressOnceLookedUp) {
    startRegistered();
    UdpSocket contact;
    answerWithSlowContact(contact.port());
    app_make_call("13800000032");
    ASSERT_TRUE(observer_.waitForState(5));
    ASSERT_TRUE(held_->waitFor([&] { return held_->entered > 0; }));
    held_->release();
    const auto invite = sipservice::parseSipText(lastText(peer_->messages(), "INVITE "));
    ASSERT_TRUE(invite);
    const std::string callId = "Call-ID: " + invite->header("Call-ID").value_or("") + "\r\n";
    // The answer reaches the call a moment after the lookup returns: ask
    // again until an ACK comes to the looked-up address.
    std::string ack;
    for (int i = 0; i < 40 && ack.empty(); ++i) {
        contact.sendFramed(engineAddress(), repeatedAnswer(*invite));
        ack = contact.next("ACK ", callId, 250ms);
    }
    EXPECT_FALSE(ack.empty()) << "no ACK came to the looked-up address";
    app_hangup_call(1);
    EXPECT_FALSE(contact.next("BYE ", callId).empty()) << "the BYE did not come to the looked-up address";
}

}  // namespace
}  // namespace engine_test

namespace engine_test {
namespace {

// A registrar named by a host name: looked up before the engine takes its
// lock, and never again while holding it. Registering anew while a fresh
// lookup is held uses the address found before and keeps everyone answered.
TEST_F(SlowNameLookup, RegistrarNameIsNeverLookedUpUnderTheLock) {
    // A registrar whose realm is its name, as the account's credentials say.
    sipservice::SipTestService registrar{sipservice::SipTestService::Options{"127.0.0.1", 0, kRegistrarName, 300}};
    registrar.addAccount(kUser, kPassword);
    ASSERT_TRUE(registrar.start());
    app_set_sip_server(kRegistrarName, registrar.port());
    app_set_sip_account(kUser, kPassword);
    startRegistered();
    sockaddr_in engine{};
    for (const auto& d : registrar.datagrams())
        if (d.text.rfind("REGISTER ", 0) == 0) engine = d.from;
    {
        std::lock_guard<std::mutex> g(held_->mutex);
        held_->holdRegistrar = true;
    }
    auto registered =
        std::async(std::launch::async, [] { return pjsua_acc_set_registration(pjsua_acc_get_default(), PJ_TRUE); });
    EXPECT_TRUE(held_->waitFor([&] { return held_->entered > 0; })) << "the name was not looked up afresh";
    EXPECT_TRUE(probeAnswered(engine, "regprobe"));
    EXPECT_TRUE(registered.wait_for(kAnswerBound) == std::future_status::ready) << "held by the registrar's lookup";
    EXPECT_TRUE(observer_.waitFor(
        [&] {
            int n = 0;
            for (const auto& r : observer_.registrations()) n += r.first == 200;
            return n >= 2;
        },
        10s));
    held_->release();
    EXPECT_EQ(registered.get(), 0);
    app_stop_pjsua();
}

}  // namespace
}  // namespace engine_test
