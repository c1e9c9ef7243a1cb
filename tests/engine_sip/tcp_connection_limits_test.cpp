// The TCP listener keeps its connections within bounds: a message left
// unfinished (or never begun) closes its connection after the message
// time-out, a silent one after the idle time-out, past the limit the
// connection nearest its time-out makes room, and running out of descriptors
// pauses accepting instead of failing the same accept over and over.
#include <arpa/inet.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "EndpointFixture.h"
#include "engine/sip/sip_transport_tcp.h"

namespace {

constexpr long kMessageTimeout = SipTcpConnectionTable::kMessageTimeoutMsec;
constexpr long kIdleTimeout = SipTcpConnectionTable::kIdleTimeoutMsec;

// A peer's connection to the listener.
class TcpPeer {
public:
    explicit TcpPeer(const sockaddr_in& to) : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        connected_ = ::connect(fd_, reinterpret_cast<const sockaddr*>(&to), sizeof to) == 0;
    }
    ~TcpPeer() { ::close(fd_); }
    bool connected() const { return connected_; }
    void send(const std::string& text) const { ::send(fd_, text.data(), text.size(), MSG_NOSIGNAL); }
    // Reads what has arrived; true once the engine has closed its end.
    bool closedByEngine() {
        char buf[4096];
        for (;;) {
            const ssize_t n = ::recv(fd_, buf, sizeof buf, MSG_DONTWAIT);
            if (n > 0) {
                received_.append(buf, static_cast<size_t>(n));
                continue;
            }
            return n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
        }
    }
    // Everything the engine sent so far.
    const std::string& received() {
        closedByEngine();
        return received_;
    }
    int port() const {
        sockaddr_in me{};
        socklen_t len = sizeof me;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&me), &len);
        return ntohs(me.sin_port);
    }

private:
    int fd_;
    bool connected_ = false;
    std::string received_;
};

class TcpConnectionLimitsTest : public EndpointFixture {
protected:
    void SetUp() override {
        EndpointFixture::SetUp();
        ASSERT_EQ(SipTcpListener::create(endpt.get(), "127.0.0.1", 0, &listener), PJ_SUCCESS);
    }
    void TearDown() override {
        listener.reset();
        EndpointFixture::TearDown();
    }
    sockaddr_in listenerAddr() const { return loopback(listener->local_port()); }
    std::string options(const TcpPeer& from, const std::string& branch) const {
        return "OPTIONS sip:engine@127.0.0.1 SIP/2.0\r\n"
               "Via: SIP/2.0/TCP 127.0.0.1:" +
               std::to_string(from.port()) + ";branch=z9hG4bK" + branch +
               "\r\n"
               "Max-Forwards: 70\r\nFrom: <sip:peer@127.0.0.1>;tag=p1\r\nTo: <sip:engine@127.0.0.1>\r\n"
               "Call-ID: tcp-" +
               branch + "\r\nCSeq: 1 OPTIONS\r\nContent-Length: 0\r\n\r\n";
    }

    std::shared_ptr<SipTcpListener> listener;
};

TEST_F(TcpConnectionLimitsTest, UnfinishedMessagesAndSilenceEndConnections) {
    TcpPeer silent(listenerAddr());
    TcpPeer halfHeader(listenerAddr());
    TcpPeer trickle(listenerAddr());
    TcpPeer talker(listenerAddr());
    TcpPeer keepAlive(listenerAddr());
    ASSERT_TRUE(silent.connected() && halfHeader.connected() && trickle.connected() && talker.connected() &&
                keepAlive.connected());
    pump();
    halfHeader.send("OPTIONS sip:engine@127.0.0.1 SIP/2.0\r\nVia: SIP/2.0/TCP 127.0");
    talker.send(options(talker, "t1"));
    keepAlive.send("\r\n\r\n");
    pump();
    ASSERT_NE(talker.received().find("SIP/2.0 "), std::string::npos) << "no answer over TCP: " << talker.received();
    // A byte now and then does not buy a message more time.
    for (int i = 0; i < 3; ++i) {
        trickle.send(i == 0 ? "O" : "P");
        advance(10000);
        ASSERT_FALSE(trickle.closedByEngine()) << "after " << (i + 1) * 10 << " s";
    }
    advance(kMessageTimeout - 30000 - 1000);
    EXPECT_FALSE(silent.closedByEngine());
    EXPECT_FALSE(halfHeader.closedByEngine());
    advance(2000);
    EXPECT_TRUE(silent.closedByEngine());
    EXPECT_TRUE(halfHeader.closedByEngine());
    EXPECT_TRUE(trickle.closedByEngine());
    EXPECT_FALSE(talker.closedByEngine());
    EXPECT_FALSE(keepAlive.closedByEngine());
    EXPECT_EQ(listener->connections().size(), 2u);

    // Life on a connection puts its end off; silence ends it.
    talker.send(options(talker, "t2"));
    pump();
    advance(kIdleTimeout - kMessageTimeout - 1000);
    EXPECT_FALSE(talker.closedByEngine());
    EXPECT_TRUE(keepAlive.closedByEngine());
    advance(kMessageTimeout + 2000);
    EXPECT_TRUE(talker.closedByEngine());
    EXPECT_EQ(listener->connections().size(), 0u);
}

TEST_F(TcpConnectionLimitsTest, PastTheLimitTheConnectionNearestItsTimeOutMakesRoom) {
    listener->connections().set_limit(3);
    TcpPeer talker(listenerAddr());
    pump();
    talker.send(options(talker, "a1"));
    pump();
    std::vector<std::unique_ptr<TcpPeer>> idle;
    for (int i = 0; i < 4; ++i) {
        advance(1000);
        idle.push_back(std::make_unique<TcpPeer>(listenerAddr()));
        pump();
    }
    EXPECT_TRUE(idle[0]->closedByEngine());
    EXPECT_TRUE(idle[1]->closedByEngine());
    EXPECT_FALSE(idle[2]->closedByEngine());
    EXPECT_FALSE(idle[3]->closedByEngine());
    EXPECT_FALSE(talker.closedByEngine());
    EXPECT_EQ(listener->connections().size(), 3u);
    talker.send(options(talker, "a2"));
    pump();
    EXPECT_NE(talker.received().find("a2"), std::string::npos);
}

// Fills the descriptor table up to a lowered soft limit, and gives it back.
class DescriptorFiller {
public:
    explicit DescriptorFiller(rlim_t headroom) {
        getrlimit(RLIMIT_NOFILE, &saved_);
        rlimit lowered = saved_;
        lowered.rlim_cur = static_cast<rlim_t>(highestOpenFd() + 1) + headroom;
        setrlimit(RLIMIT_NOFILE, &lowered);
        for (;;) {
            const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
            if (fd < 0) break;
            held_.push_back(fd);
        }
    }
    ~DescriptorFiller() {
        for (int fd : held_) ::close(fd);
        setrlimit(RLIMIT_NOFILE, &saved_);
    }

private:
    static int highestOpenFd() {
        int highest = 0;
        for (int fd = 0; fd < 4096; ++fd)
            if (::fcntl(fd, F_GETFD) != -1) highest = fd;
        return highest;
    }
    rlimit saved_{};
    std::vector<int> held_;
};

TEST_F(TcpConnectionLimitsTest, AcceptingPausesWhileNoDescriptorIsLeft) {
    LogCapture log(2);
    TcpPeer waiting(listenerAddr());  // in the backlog until a descriptor is free
    ASSERT_TRUE(waiting.connected());
    {
        DescriptorFiller full(16);
        pump();
        EXPECT_TRUE(log.contains("No descriptor left for a TCP connection"));
        log.clear();
        pump(20);
        advance(SipTcpListener::kAcceptPauseMsec / 2);
        EXPECT_FALSE(log.contains("No descriptor left")) << "the listening socket was polled again at once";
    }
    advance(SipTcpListener::kAcceptPauseMsec);
    waiting.send(options(waiting, "late"));
    pump();
    EXPECT_NE(waiting.received().find("late"), std::string::npos) << "accepting did not resume";
}

// Our messages to a peer that stops reading wait in the connection's queue:
// a queue that does not move for the message time-out ends the connection,
// and one that outgrows its bound ends it at once.
TEST_F(TcpConnectionLimitsTest, QueuesThePeerNeverTakesEndTheirConnections) {
    // Something of ours that the socket will not take at once soon enough.
    const std::string message = "MESSAGE sip:peer@127.0.0.1 SIP/2.0\r\nX-Pad: " + std::string(4000, 'q') + "\r\n\r\n";
    // Sends until the socket stops taking and some waits in the queue;
    // the connection used.
    auto fillUntilQueued = [&](TcpPeer& peer) -> std::shared_ptr<SipTcpConnection> {
        std::shared_ptr<SipTransport> used;
        for (int i = 0; i < 5000; ++i) {
            if (endpt->send_over_connection(loopback(peer.port()), message, &used) != PJ_SUCCESS) return nullptr;
            auto conn = std::dynamic_pointer_cast<SipTcpConnection>(used);
            if (conn && conn->queued_bytes() > 0) return conn;
        }
        return nullptr;
    };
    TcpPeer stalled(listenerAddr());
    TcpPeer overflowing(listenerAddr());
    ASSERT_TRUE(stalled.connected() && overflowing.connected());
    // A finished request each: only the idle time-out is left to run.
    stalled.send(options(stalled, "s1"));
    overflowing.send(options(overflowing, "o1"));
    pump();

    const auto queued = fillUntilQueued(stalled);
    ASSERT_TRUE(queued) << "the socket took everything";
    const auto full = fillUntilQueued(overflowing);
    ASSERT_TRUE(full) << "the socket took everything";
    pj_status_t status = PJ_SUCCESS;
    std::shared_ptr<SipTransport> used;
    size_t most = 0;
    for (int i = 0; i < 100 && status == PJ_SUCCESS; ++i) {
        most = std::max(most, full->queued_bytes());
        status = endpt->send_over_connection(loopback(overflowing.port()), message, &used);
    }
    EXPECT_NE(status, PJ_SUCCESS) << "the queue grew without bound";
    EXPECT_LE(most, SipTcpConnection::kMaxQueuedBytes);
    EXPECT_TRUE(full->closing());

    advance(kMessageTimeout - 100);
    EXPECT_FALSE(queued->closing()) << "closed before its queue stood still for the message time-out";
    advance(200);
    EXPECT_TRUE(queued->closing()) << "a queue that never moved kept its connection";
    EXPECT_EQ(listener->connections().size(), 0u);
}

}  // namespace
