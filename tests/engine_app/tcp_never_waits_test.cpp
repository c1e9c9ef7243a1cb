// A TCP peer cannot make the engine deaf to everyone else: a connect whose
// handshake never completes, a peer that never reads, large messages and
// messages trickled a byte at a time each leave UDP probes answered at once,
// and each ends by the engine's own bounds.
#include <arpa/inet.h>
#include <netinet/tcp.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <optional>
#include <thread>

#include "EngineFixture.h"
#include "engine/app/pjsua_app.h"
#include "engine/app/pjsua_app_callback_internal.h"
#include "engine/base/pj_clock.h"
#include "engine/sip/sip_msg.h"
#include "localservice/sip/KsCodec.h"

using namespace std::chrono_literals;

namespace engine_test {
namespace {

// How long an answer may take on a loaded machine; a stalled engine takes
// far longer.
constexpr auto kAnswerBound = 5s;

class Socket {
public:
    Socket(int type, const char* host = "127.0.0.1") : fd_(::socket(AF_INET, type | SOCK_CLOEXEC, 0)) {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        ::inet_pton(AF_INET, host, &a.sin_addr);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    }
    ~Socket() { close(); }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    int fd() const { return fd_; }
    int port() const { return ntohs(local().sin_port); }
    sockaddr_in local() const {
        sockaddr_in a{};
        socklen_t len = sizeof a;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
        return a;
    }
    void close() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }
    bool connectTo(const sockaddr_in& to) {
        return ::connect(fd_, reinterpret_cast<const sockaddr*>(&to), sizeof to) == 0;
    }
    // Sends everything unless the peer closes first or `bound` runs out.
    bool sendAll(const std::string& text, std::chrono::milliseconds bound = 10s) {
        const auto end = std::chrono::steady_clock::now() + bound;
        for (size_t done = 0; done < text.size();) {
            const ssize_t n = ::send(fd_, text.data() + done, text.size() - done, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n > 0) {
                done += static_cast<size_t>(n);
                continue;
            }
            if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return false;
            if (std::chrono::steady_clock::now() > end) return false;
            pollfd p{fd_, POLLOUT, 0};
            ::poll(&p, 1, 100);
        }
        return true;
    }
    // Reads until the stream holds `what`, or ends; what was read.
    std::string readUntil(const std::string& what, std::chrono::milliseconds bound = kAnswerBound) {
        const auto end = std::chrono::steady_clock::now() + bound;
        while (stream_.find(what) == std::string::npos && std::chrono::steady_clock::now() < end) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 100) <= 0) continue;
            char buf[8192];
            const ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
            if (n <= 0) {
                ended_ = true;
                break;
            }
            stream_.append(buf, static_cast<size_t>(n));
        }
        return stream_;
    }
    bool ended() const { return ended_; }

private:
    int fd_;
    std::string stream_;
    bool ended_ = false;
};

std::string request(const std::string& method, const std::string& via, const std::string& id, int cseq = 1,
                    const std::string& extra = "", const std::string& body = "") {
    return method + " sip:" + kUser + "@127.0.0.1 SIP/2.0\r\nVia: " + via + ";branch=z9hG4bK" + id +
           "\r\nMax-Forwards: 70\r\nFrom: <sip:peer@127.0.0.1>;tag=p" + id + "\r\nTo: <sip:" + kUser +
           "@127.0.0.1>\r\nCall-ID: " + id + "\r\nCSeq: " + std::to_string(cseq) + " " + method +
           "\r\nContact: <sip:peer@127.0.0.1;transport=tcp>\r\n" + extra +
           "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

std::string tcpVia(int port) {
    return "SIP/2.0/TCP 127.0.0.1:" + std::to_string(port);
}

// Waits on a UDP socket for a framed answer that starts with `status` and
// names `id`.
bool udpAnswer(int fd, const std::string& id, const std::string& status) {
    const auto end = std::chrono::steady_clock::now() + kAnswerBound;
    std::vector<std::uint8_t> buf(70000);
    while (std::chrono::steady_clock::now() < end) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 100) <= 0) continue;
        const ssize_t n = ::recv(fd, buf.data(), buf.size(), 0);
        if (n <= 0) continue;
        const auto frame = sipservice::ksSplit(buf.data(), static_cast<size_t>(n));
        if (!frame) continue;
        const auto plain = sipservice::ksRc4(kPassword, frame->cipher.data(), frame->cipher.size());
        const std::string text(plain.begin(), plain.end());
        if (text.rfind(status, 0) == 0 && text.find("Call-ID: " + id + "\r\n") != std::string::npos) return true;
    }
    return false;
}

void sendFramed(int fd, const sockaddr_in& to, const std::string& text) {
    const auto bytes = sipservice::ksEncode(kUser, kPassword, text);
    ::sendto(fd, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
}

// Sends a framed OPTIONS over UDP and waits for its 200.
bool udpProbeAnswered(const sockaddr_in& engine, const std::string& id) {
    Socket s(SOCK_DGRAM);
    sendFramed(s.fd(), engine, request("OPTIONS", "SIP/2.0/UDP 127.0.0.1:" + std::to_string(s.port()) + ";rport", id));
    return udpAnswer(s.fd(), id, "SIP/2.0 200");
}

std::string remoteText(const sockaddr_in& a) {
    char host[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &a.sin_addr, host, sizeof host);
    return "[" + std::string(host) + ":" + std::to_string(ntohs(a.sin_port)) + "]";
}

class TcpNeverWaits : public EngineFixture {
protected:
    void TearDown() override {
        pj_clock_set_manual(false);
        EngineFixture::TearDown();
    }

    // Whether the engine reported the connection to `remote` closed.
    bool closedReported(const std::string& remote) const {
        for (const auto& t : observer_.transports())
            if (t.first != 0 && t.second == remote) return true;
        return false;
    }
    bool waitClosed(const std::string& remote) {
        return observer_.waitFor([&] { return closedReported(remote); }, kAnswerBound);
    }
    // Advances the driven clock and lets the worker see it.
    void advance(long msec) {
        pj_clock_advance(msec);
        std::this_thread::sleep_for(50ms);
    }
};

// A listening socket whose accept queue is full and never taken: the
// kernel drops further handshakes, as a peer behind a black hole would.
class Unreachable {
public:
    Unreachable() : listener_(SOCK_STREAM) {
        ::listen(listener_.fd(), 0);
        for (auto& f : fillers_) {
            f = std::make_unique<Socket>(SOCK_STREAM);
            ::fcntl(f->fd(), F_SETFL, O_NONBLOCK);
            f->connectTo(listener_.local());
        }
    }
    int port() const { return listener_.port(); }
    // Whether a further connect stays unanswered for a while.
    bool dropsHandshakes() const {
        Socket probe(SOCK_STREAM);
        ::fcntl(probe.fd(), F_SETFL, O_NONBLOCK);
        probe.connectTo(listener_.local());
        pollfd p{probe.fd(), POLLOUT, 0};
        return ::poll(&p, 1, 1500) == 0;
    }

private:
    Socket listener_;
    std::unique_ptr<Socket> fillers_[2];
};

// The issue's own case: an INVITE over TCP, its connection gone, its CANCEL
// over UDP. The 487 needs a new connection to a host that never completes
// the handshake; meanwhile everything else is answered, the connect is given
// up after 64*T1 of the engine's clock, and the engine stops at once.
TEST_F(TcpNeverWaits, ConnectThatNeverCompletesStallsNothing) {
    startRegistered();
    const sockaddr_in engine = engineAddress();
    Unreachable peer;
    ASSERT_TRUE(peer.dropsHandshakes()) << "the full accept queue still completes handshakes";
    const std::string via = tcpVia(peer.port());
    const std::string deadRemote = "[127.0.0.1:" + std::to_string(peer.port()) + "]";
    // A call whose INVITE came over a connection now gone is cancelled
    // over UDP; its 487 needs a connection to the unreachable host.
    auto ringThenCancel = [&](const std::string& id) {
        Socket first(SOCK_STREAM);
        ASSERT_TRUE(first.connectTo(engine));
        ASSERT_TRUE(first.sendAll(request("INVITE", via, id)));
        ASSERT_NE(first.readUntil("SIP/2.0 180").find("SIP/2.0 180"), std::string::npos) << "no 180 to the INVITE";
        const std::string remote = remoteText(first.local());
        first.close();
        ASSERT_TRUE(waitClosed(remote)) << "the engine never saw the INVITE's connection close";
        const auto before = observer_.states();
        const auto ended = std::count(before.begin(), before.end(), 6);
        Socket udp(SOCK_DGRAM);
        sendFramed(udp.fd(), engine,
                   request("CANCEL", "SIP/2.0/UDP 127.0.0.1:" + std::to_string(udp.port()) + ";rport", id));
        EXPECT_TRUE(udpAnswer(udp.fd(), id, "SIP/2.0 200")) << "no 200 to the CANCEL";
        EXPECT_TRUE(observer_.waitFor(
            [&] {
                const auto states = observer_.states();
                return std::count(states.begin(), states.end(), 6) > ended;
            },
            kAnswerBound))
            << "the cancelled call never ended";
    };

    pj_clock_set_manual(true);
    ringThenCancel("blackhole");
    // The 487 waits for its connection; the engine does not.
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(udpProbeAnswered(engine, "probe" + std::to_string(i))) << i;
    advance(64 * 500 - 100);
    EXPECT_FALSE(closedReported(deadRemote)) << "the connect was given up before 64*T1";
    advance(200);
    EXPECT_TRUE(waitClosed(deadRemote)) << "the connect was never given up";
    EXPECT_TRUE(udpProbeAnswered(engine, "after"));

    // Stopping with such a connect under way does not wait for it.
    ringThenCancel("blackhole-again");
    const auto before = std::chrono::steady_clock::now();
    EXPECT_EQ(app_stop_pjsua(), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - before, kAnswerBound) << "app_stop_pjsua took long";
}

// An engine bound to one address connects from it, and what it sends while
// the handshake is under way goes out once it is done.
TEST_F(TcpNeverWaits, NewConnectionsComeFromTheBoundAddress) {
    std::vector<std::string> args = {"pjsua", "--local-port=0", "--bound-addr=127.0.0.2"};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    pjsua_app_cfg_t cfg{};
    cfg.argc = static_cast<int>(args.size());
    cfg.argv = argv.data();
    cfg.on_config_init = &app_on_config_init;
    ASSERT_EQ(app_init(&cfg), PJ_SUCCESS);
    ASSERT_EQ(app_run(PJ_FALSE), PJ_SUCCESS);
    ASSERT_TRUE(observer_.waitForRegistration(200));
    const sockaddr_in engine = engineAddress();
    ASSERT_EQ(remoteText(engine).rfind("[127.0.0.2:", 0), 0u) << remoteText(engine);

    Socket listener(SOCK_STREAM);
    ASSERT_EQ(::listen(listener.fd(), 4), 0);
    const std::string via = tcpVia(listener.port());
    {
        Socket first(SOCK_STREAM);
        ASSERT_TRUE(first.connectTo(engine));
        ASSERT_TRUE(first.sendAll(request("INVITE", via, "bound")));
        ASSERT_NE(first.readUntil("SIP/2.0 180").find("SIP/2.0 180"), std::string::npos) << "no 180 to the INVITE";
        const std::string remote = remoteText(first.local());
        first.close();
        ASSERT_TRUE(waitClosed(remote)) << "the engine never saw the INVITE's connection close";
    }
    Socket second(SOCK_STREAM);
    ASSERT_TRUE(second.connectTo(engine));
    ASSERT_TRUE(second.sendAll(request("CANCEL", via, "bound")));
    EXPECT_NE(second.readUntil("SIP/2.0 200").find("SIP/2.0 200"), std::string::npos) << "no 200 to the CANCEL";

    pollfd p{listener.fd(), POLLIN, 0};
    ASSERT_EQ(::poll(&p, 1, 5000), 1) << "the engine opened no connection for the 487";
    sockaddr_in from{};
    socklen_t len = sizeof from;
    const int fd = ::accept(listener.fd(), reinterpret_cast<sockaddr*>(&from), &len);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(remoteText(from).rfind("[127.0.0.2:", 0), 0u) << "the connection came from " << remoteText(from);
    std::string got;
    char buf[4096];
    for (int i = 0; i < 50 && got.find("SIP/2.0 487") == std::string::npos; ++i) {
        pollfd r{fd, POLLIN, 0};
        if (::poll(&r, 1, 100) <= 0) continue;
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n <= 0) break;
        got.append(buf, static_cast<size_t>(n));
    }
    ::close(fd);
    EXPECT_NE(got.find("SIP/2.0 487"), std::string::npos) << "no 487 on the new connection";
}

// OPTIONS whose answers are large: the To header, copied into each answer,
// carries a long parameter.
std::string bigAnswerOptions(int port, const std::string& id) {
    std::string r = request("OPTIONS", tcpVia(port), id);
    const std::string to = "@127.0.0.1>";
    r.insert(r.find(to) + to.size(), ";pad=" + std::string(3000, 'p'));
    return r;
}

// A peer that sends requests and never reads their answers: the answers
// wait in the engine's queue, the engine goes on answering others, the
// connection is closed when the queue outgrows its bound, and the
// connection's time-outs keep coming.
TEST_F(TcpNeverWaits, PeerThatNeverReadsStallsNothing) {
    startRegistered();
    const sockaddr_in engine = engineAddress();
    pj_clock_set_manual(true);
    auto slowReader = [&](int requests, const std::string& name) {
        auto s = std::make_unique<Socket>(SOCK_STREAM);
        const int small = 1024;
        ::setsockopt(s->fd(), SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
        EXPECT_TRUE(s->connectTo(engine));
        std::string all;
        for (int i = 0; i < requests; ++i) all += bigAnswerOptions(s->port(), name + std::to_string(i));
        s->sendAll(all);
        return s;
    };

    // More answers than a loopback socket would buffer if the kernel grew
    // its send buffer (megabytes), far past the queue's bound: the
    // connection goes at once.
    auto flooding = slowReader(1500, "flood");
    EXPECT_TRUE(udpProbeAnswered(engine, "probe-flood"));
    EXPECT_TRUE(waitClosed(remoteText(flooding->local()))) << "a queue past its bound was kept";

    // Answers within the bound, never read, and a request left half sent:
    // the connection's own time-out still comes, 64*T1 after the last read.
    auto stalled = slowReader(12, "stall");
    ASSERT_TRUE(stalled->sendAll(bigAnswerOptions(stalled->port(), "half").substr(0, 200)));
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(udpProbeAnswered(engine, "probe-stall" + std::to_string(i))) << i;
    const std::string remote = remoteText(stalled->local());
    advance(64 * 500 - 100);
    EXPECT_FALSE(closedReported(remote)) << "closed before 64*T1";
    advance(200);
    EXPECT_TRUE(waitClosed(remote)) << "a connection with half a message was kept past 64*T1";
    EXPECT_TRUE(udpProbeAnswered(engine, "after"));
}

// Large requests are what TCP is for (RFC 3261 18.1.1): one near the bound is
// answered, one past it gets 513, and a message trickled in a byte at a time
// is framed as if it came at once.
TEST_F(TcpNeverWaits, LargeAndTrickledMessages) {
    startRegistered();
    const sockaddr_in engine = engineAddress();
    auto padded = [](int port, const std::string& id, size_t size) {
        std::string r = request("OPTIONS", tcpVia(port), id);
        const size_t pad = size > r.size() + 16 ? size - r.size() - 12 : 1;
        r.insert(r.find("Content-Length"), "X-Pad: " + std::string(pad, 'x') + "\r\n");
        return r;
    };
    {
        Socket s(SOCK_STREAM);
        ASSERT_TRUE(s.connectTo(engine));
        const std::string big = padded(s.port(), "large", 60 * 1024);
        ASSERT_TRUE(s.sendAll(big));
        EXPECT_NE(s.readUntil("SIP/2.0 200").find("SIP/2.0 200"), std::string::npos)
            << "no answer to a request of " << big.size() << " bytes";
    }
    {
        Socket s(SOCK_STREAM);
        ASSERT_TRUE(s.connectTo(engine));
        const std::string huge = padded(s.port(), "huge", SIP_MAX_MSG_LEN + 4096);
        s.sendAll(huge);
        const std::string got = s.readUntil("\r\n\r\n");
        EXPECT_EQ(got.rfind("SIP/2.0 513", 0), 0u) << got.substr(0, 80);
        EXPECT_NE(got.find("Call-ID: huge\r\n"), std::string::npos);
        s.readUntil("never");
        EXPECT_TRUE(s.ended()) << "the connection stayed open past a message it cannot follow";
    }
    {
        Socket s(SOCK_STREAM);
        const int one = 1;
        ::setsockopt(s.fd(), IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        ASSERT_TRUE(s.connectTo(engine));
        const std::string text = padded(s.port(), "trickle", 4096) + padded(s.port(), "trickle2", 300);
        for (char c : text) ASSERT_TRUE(s.sendAll(std::string(1, c)));
        const std::string got = s.readUntil("Call-ID: trickle2\r\n");
        EXPECT_NE(got.find("Call-ID: trickle\r\n"), std::string::npos) << "the first trickled request went unanswered";
        EXPECT_NE(got.find("Call-ID: trickle2\r\n"), std::string::npos)
            << "the second trickled request went unanswered";
    }
    EXPECT_TRUE(udpProbeAnswered(engine, "after"));
}

}  // namespace
}  // namespace engine_test
