// Whatever arrives on the engine's SIP ports (random bytes, mangled requests
// and answers, frames whose length fields lie, TCP streams cut anywhere), the
// running engine never reads or writes past a buffer and keeps answering.
// The generator is seeded, so a failure repeats.
#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <random>

#include "EngineFixture.h"
#include "LoopbackSocket.h"
#include "localservice/sip/KsCodec.h"
#include "engine/base/pj_log.h"

using namespace std::chrono_literals;

namespace engine_test {
namespace {

// Logs at the highest level into nothing, restoring the logger afterwards.
class QuietLog {
public:
    QuietLog() : level_(pj_log_get_level()), func_(pj_log_get_log_func()) {
        pj_log_set_log_func([](int, const char*, int) {});
        pj_log_set_level(6);
    }
    ~QuietLog() {
        pj_log_set_level(level_);
        pj_log_set_log_func(func_);
    }

private:
    int level_;
    pj_log_func* func_;
};

using Socket = LoopbackSocket;

// The Call-ID and From tag come from `call`, so that requests of one call can
// meet the dialog an earlier INVITE made; the branch is always fresh.
std::string request(const std::string& method, int port, const std::string& tag, const std::string& extra = "",
                    const std::string& body = "", const std::string& call = "") {
    const std::string id = call.empty() ? tag : call;
    const std::string host = "127.0.0.1:" + std::to_string(port);
    return method + " sip:" + kUser +
           "@127.0.0.1 SIP/2.0\r\n"
           "Via: SIP/2.0/UDP " +
           host + ";rport;branch=z9hG4bK" + tag +
           "\r\n"
           "Max-Forwards: 70\r\n"
           "From: <sip:fuzz@" +
           host + ">;tag=f" + id +
           "\r\n"
           "To: <sip:" +
           kUser +
           "@127.0.0.1>\r\n"
           "Call-ID: fuzz-" +
           id +
           "\r\n"
           "CSeq: 7 " +
           method +
           "\r\n"
           "Contact: <sip:fuzz@" +
           host + ">\r\n" + extra + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

// `callBranch` is shared by the INVITE, CANCEL and ACK of one call, so a
// CANCEL can end the ringing call it names.
std::vector<std::string> seeds(int port, const std::string& tag, const std::string& call = "",
                               const std::string& callBranch = "") {
    const std::string tsx = callBranch.empty() ? tag : callBranch;
    const std::string sdp =
        "v=0\r\no=- 1 1 IN IP4 127.0.0.1\r\ns=-\r\nc=IN IP4 127.0.0.1\r\nt=0 0\r\n"
        "m=audio 40000 RTP/AVP 18 101\r\na=rtpmap:18 G729/8000\r\na=rtpmap:101 "
        "telephone-event/8000\r\na=fmtp:18 annexb=no\r\n";
    return {
        request("INVITE", port, tsx, "Content-Type: application/sdp\r\n", sdp, call),
        request("INVITE", port, tag + "n", "", "", call),
        request("CANCEL", port, tsx, "", "", call),
        request("BYE", port, tag, "", "", call),
        request("ACK", port, tsx, "", "", call),
        request("OPTIONS", port, tag, "", "", call),
        request("NOTIFY", port, tag, "Event: message-summary\r\n", "", call),
        request("REGISTER", port, tag, "Expires: 60\r\n", "", call),
        request("INFO", port, tag, "Content-Type: application/dtmf-relay\r\n", "Signal=5\r\nDuration=160\r\n", call),
        request("UPDATE", port, tag, "Content-Type: application/sdp\r\n", sdp, call),
        "SIP/2.0 200 OK\r\nVia: SIP/2.0/UDP 127.0.0.1:" + std::to_string(port) + ";branch=z9hG4bK" + tag +
            "\r\nFrom: <sip:a@b>;tag=1\r\nTo: <sip:c@d>;tag=2\r\nCall-ID: fuzz-" + tag +
            "\r\nCSeq: 1 REGISTER\r\nContent-Length: 0\r\n\r\n",
        "SIP/2.0 180 Ringing\r\nVia: SIP/2.0/UDP 127.0.0.1:" + std::to_string(port) + ";branch=z9hG4bK" + tag +
            "\r\nFrom: <sip:a@b>;tag=1\r\nTo: <sip:c@d>;tag=2\r\nCall-ID: fuzz-" + tag +
            "\r\nCSeq: 1 INVITE\r\nContent-Type: application/sdp\r\nContent-Length: 900\r\n\r\n" + sdp,
    };
}

class Mutator {
public:
    explicit Mutator(unsigned seed) : rng_(seed) {}
    unsigned below(unsigned n) { return n ? static_cast<unsigned>(rng_() % n) : 0; }

    std::string mutate(std::string text) {
        switch (below(9)) {
        case 0:  // a few bytes changed anywhere
            for (unsigned i = 0, n = 1 + below(8); i < n && !text.empty(); ++i)
                text[below(static_cast<unsigned>(text.size()))] = static_cast<char>(below(256));
            break;
        case 1:  // cut anywhere
            text.resize(below(static_cast<unsigned>(text.size()) + 1));
            break;
        case 2:  // a slice repeated
            if (!text.empty()) {
                const unsigned at = below(static_cast<unsigned>(text.size()));
                text.insert(at, text.substr(at, 1 + below(200)));
            }
            break;
        case 3:  // a header far longer than any buffer of its kind
            text.insert(text.find("\r\n") == std::string::npos ? 0 : text.find("\r\n") + 2,
                        "X-Long: " + std::string(1000 + below(60000), 'a') + "\r\n");
            break;
        case 4: {  // Content-Length that lies
            const auto at = text.find("Content-Length: ");
            if (at != std::string::npos) {
                const auto end = text.find("\r\n", at);
                static const char* lies[] = {"-1", "99999999999999999999", "4294967296", "65535", "0", "abc", ""};
                text.replace(at + 16, end - at - 16, lies[below(7)]);
            }
            break;
        }
        case 5:  // line ends taken out or doubled
            for (unsigned i = 0, n = 1 + below(4); i < n; ++i) {
                const auto at = text.find("\r\n", below(static_cast<unsigned>(text.size()) + 1));
                if (at != std::string::npos) text.replace(at, 2, below(2) ? "" : "\r\n\r\n");
            }
            break;
        case 6:  // NULs and high bytes inside header values
            for (unsigned i = 0, n = 1 + below(6); i < n && !text.empty(); ++i)
                text.insert(below(static_cast<unsigned>(text.size())), 1, below(2) ? '\0' : '\xff');
            break;
        case 7: {  // empty, odd or missing values of the headers the engine reads
            static const char* names[] = {"Via: ", "From: ", "To: ", "Call-ID: ", "CSeq: ", "Contact: ", "Expires: "};
            static const char* values[] = {"", " ", "<", ">", ";", "sip:", "<sip:@>", "\"", "1 ", "0x7", "SIP/2.0/UDP"};
            const auto at = text.find(names[below(7)]);
            if (at != std::string::npos) {
                const auto colon = text.find(": ", at) + 2;
                text.replace(colon, text.find("\r\n", colon) - colon, values[below(11)]);
            }
            break;
        }
        default:  // random bytes behind a plausible start
            text = text.substr(0, below(40)) + random(below(1600));
            break;
        }
        return text;
    }

    std::string random(unsigned n) {
        std::string s(n, '\0');
        for (auto& c : s) c = static_cast<char>(below(256));
        return s;
    }

    // A frame whose header fields lie about what follows.
    std::vector<std::uint8_t> lyingFrame(std::vector<std::uint8_t> frame) {
        if (frame.size() < 10) return frame;
        switch (below(4)) {
        case 0:
            frame[9] = static_cast<std::uint8_t>(below(256));
            break;  // phone length
        case 1:
            frame[6] = static_cast<std::uint8_t>(below(256));
            frame[7] = static_cast<std::uint8_t>(below(256));
            break;
        case 2:
            frame.resize(10 + below(static_cast<unsigned>(frame.size()) - 9));
            break;
        default:
            frame.resize(std::min<size_t>(frame.size(), 33 + below(8)));
            break;
        }
        return frame;
    }

private:
    std::mt19937 rng_;
};

// Sends OPTIONS with a fresh Call-ID and waits for its answer, reading away
// whatever the engine answered before. This is also the pace of the test.
bool answersOptions(const Socket& s, const sockaddr_in& engine, const std::string& tag) {
    const auto bytes = sipservice::ksEncode(kUser, kPassword, request("OPTIONS", s.port(), tag));
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    std::vector<std::uint8_t> buf(70000);
    auto resend = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() < deadline) {
        // Big datagrams may have filled the engine's socket buffer and cost
        // this one its place: repeat it, as a peer would.
        if (std::chrono::steady_clock::now() >= resend) {
            ::sendto(s.fd(), bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&engine), sizeof engine);
            resend = std::chrono::steady_clock::now() + 500ms;
        }
        pollfd p{s.fd(), POLLIN, 0};
        if (::poll(&p, 1, 100) <= 0) continue;
        const ssize_t n = ::recv(s.fd(), buf.data(), buf.size(), 0);
        if (n <= 0) continue;
        auto frame = sipservice::ksSplit(buf.data(), static_cast<size_t>(n));
        if (!frame) continue;
        const auto plain = sipservice::ksRc4(kPassword, frame->cipher.data(), frame->cipher.size());
        const std::string text(plain.begin(), plain.end());
        if (text.rfind("SIP/2.0 200", 0) == 0 && text.find("fuzz-" + tag) != std::string::npos) return true;
    }
    return false;
}

TEST_F(EngineFixture, MalformedDatagramsNeverHurtTheEngine) {
    startRegistered();
    const sockaddr_in engine = engineAddress();
    ASSERT_NE(engine.sin_port, 0);
    Socket s(SOCK_DGRAM);
    Mutator m(20261212);
    // Every log line is formatted too: texts taken from mangled messages must
    // not run past their ends there either.
    QuietLog quiet;
    constexpr int kRounds = 100;
    unsigned generation[3] = {};
    constexpr int kPerRound = 40;
    for (int round = 0; round < kRounds; ++round) {
        for (int i = 0; i < kPerRound; ++i) {
            const std::string tag = std::to_string(round) + "x" + std::to_string(i);
            // Requests belong to one of a few calls, so CANCEL, BYE and ACK
            // reach a ringing call and new calls ring after it ends.
            const std::string call = "call" + std::to_string(m.below(3));
            const unsigned which = call.back() - '0';
            const auto all = seeds(s.port(), tag, call, call + "g" + std::to_string(generation[which]));
            const unsigned pick = m.below(static_cast<unsigned>(all.size()));
            const bool intact = m.below(4) == 0;
            const std::string text = intact ? all[pick] : m.mutate(all[pick]);
            if (intact && pick == 2)  // a CANCEL that ends the call: the next INVITE starts another
                ++generation[which];
            std::vector<std::uint8_t> bytes;
            switch (m.below(4)) {
            case 0:
                bytes.assign(text.begin(), text.end());
                break;
            case 1:
                bytes = m.lyingFrame(sipservice::ksEncode(kUser, kPassword, text));
                break;
            case 2: {
                const auto r = m.random(m.below(1500));
                bytes.assign(r.begin(), r.end());
                break;
            }
            default:
                bytes = sipservice::ksEncode(kUser, kPassword, text);
                break;
            }
            if (bytes.size() > 65000) bytes.resize(65000);
            ::sendto(s.fd(), bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&engine), sizeof engine);
        }
        ASSERT_TRUE(answersOptions(s, engine, "alive" + std::to_string(round))) << "round " << round;
    }
    // Mangled INVITEs may have rung; the engine still hangs up and stops cleanly.
    app_hangup_call(1);
    EXPECT_EQ(app_stop_pjsua(), 0);
}

TEST_F(EngineFixture, MalformedTcpStreamsNeverHurtTheEngine) {
    startRegistered();
    sockaddr_in engine = engineAddress();
    ASSERT_NE(engine.sin_port, 0);
    Mutator m(4242);
    QuietLog quiet;
    Socket udp(SOCK_DGRAM);
    for (int round = 0; round < 30; ++round) {
        Socket s(SOCK_STREAM);
        if (::connect(s.fd(), reinterpret_cast<const sockaddr*>(&engine), sizeof engine) != 0)
            FAIL() << "engine's TCP listener refused a connection";
        for (int i = 0; i < 6; ++i) {
            const std::string tag = "t" + std::to_string(round) + "x" + std::to_string(i);
            const auto all = seeds(s.port(), tag);
            const std::string text = m.mutate(all[m.below(static_cast<unsigned>(all.size()))]);
            ::send(s.fd(), text.data(), text.size(), MSG_NOSIGNAL);
        }
        // Closed with part of a message unread, half the time.
        if (m.below(2)) {
            const std::string cut = "OPTIONS sip:x SIP/2.0\r\nContent-Length: 5000\r\n\r\nab";
            ::send(s.fd(), cut.data(), cut.size(), MSG_NOSIGNAL);
        }
        ASSERT_TRUE(answersOptions(udp, engine, "tcp" + std::to_string(round))) << "round " << round;
    }
}

}  // namespace
}  // namespace engine_test
