// The TCP listener keeps its connections within bounds: a message left
// unfinished (or never begun) closes its connection after the message
// time-out, a silent one after the idle time-out, past the limit the idle
// connection nearest its time-out makes room (one a call uses never does, and
// when every one is in use the newcomer is refused), and running out of
// descriptors pauses accepting instead of failing the same accept over and
// over.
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
#include "TcpPeer.h"
#include "engine/sip/sip_dialog.h"
#include "engine/sip/sip_transport_tcp.h"
#include "engine/sip/sip_uri.h"

namespace {

constexpr long kMessageTimeout = SipTcpConnectionTable::kMessageTimeoutMsec;
constexpr long kIdleTimeout = SipTcpConnectionTable::kIdleTimeoutMsec;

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

// Calls over TCP as the call layer keeps them: an INVITE whose Call-ID
// starts with "ring" rings (100 and 180 through its server transaction,
// which waits for the caller's CANCEL and then answers 487); any other is
// answered 200 and its dialog kept, as a confirmed call's is.
class TcpCallsTest : public TcpConnectionLimitsTest {
protected:
    void SetUp() override {
        TcpConnectionLimitsTest::SetUp();
        calls.name = "calls";
        calls.priority = PJSIP_MOD_PRIORITY_APPLICATION;
        calls.on_rx_request = [this](pjsip_rx_data* rdata) { return onRequest(rdata); };
        endpt->register_module(&calls);
    }
    void TearDown() override {
        endpt->unregister_module(&calls);
        ringing.reset();
        dialogs.clear();
        TcpConnectionLimitsTest::TearDown();
    }
    bool onRequest(pjsip_rx_data* rdata) {
        const std::string method = rdata->msg->sip_method;
        if (method == "INVITE") {
            auto tsx = endpt->tsx_layer().create_uas(rdata);
            if (!tsx) return true;
            if (sip_msg_call_id(rdata->msg).rfind("ring", 0) == 0) {
                tsx->send_response(sip_msg_create_response(rdata->msg, 100));
                tsx->send_response(sip_msg_create_response(rdata->msg, 180));
                ringing = tsx;
                terminated = sip_msg_create_response(rdata->msg, 487);
            } else {
                SipMsgPtr ok = sip_msg_create_response(rdata->msg, 200);
                dialogs.push_back(SipDialog::incoming(rdata->msg, sip_msg_to_tag(ok.get()), rdata->tp, rdata->src));
                tsx->send_response(std::move(ok));
            }
            return true;
        }
        if (method == "CANCEL" && ringing && terminated) {
            endpt->respond(rdata, sip_msg_create_response(rdata->msg, 200));
            ringing->send_response(std::move(terminated));
            return true;
        }
        return method == "ACK";
    }
    std::string request(const TcpPeer& from, const std::string& method, const std::string& callId,
                        const std::string& branch) const {
        const std::string host = "127.0.0.1:" + std::to_string(from.port());
        return method + " sip:engine@127.0.0.1 SIP/2.0\r\nVia: SIP/2.0/TCP " + host + ";branch=z9hG4bK" + branch +
               "\r\nMax-Forwards: 70\r\nFrom: <sip:caller@127.0.0.1>;tag=c-" + callId +
               "\r\nTo: <sip:engine@127.0.0.1>\r\nCall-ID: " + callId + "\r\nCSeq: 1 " + method +
               "\r\nContact: <sip:caller@" + host + ";transport=tcp>\r\nContent-Length: 0\r\n\r\n";
    }
    // A BYE the engine sends inside the confirmed call `index`.
    void hangUp(size_t index) {
        SipDialog& dialog = dialogs.at(index);
        SipRequest bye = dialog.make_request("BYE", dialog.next_local_cseq());
        pj_status_t status = PJ_SUCCESS;
        endpt->tsx_layer().send_request(
            bye, dialog.transport(), dialog.request_hop(), [](SipTransaction&, int, pjsip_rx_data*) {}, &status);
        EXPECT_EQ(status, PJ_SUCCESS) << "BYE not sent";
        pump();
    }

    pjsip_module calls;
    std::shared_ptr<SipTransaction> ringing;
    SipMsgPtr terminated;
    std::vector<SipDialog> dialogs;
};

// A flood of connections each sending one OPTIONS never pushes out the
// connection of a ringing call or of a confirmed one: the 487 and the BYE
// still reach callers that no new connection could reach.
TEST_F(TcpCallsTest, AFloodOfConnectionsLeavesTheCallsTheirs) {
    listener->connections().set_limit(4);
    TcpPeer ringingCaller(listenerAddr());
    TcpPeer talkingCaller(listenerAddr());
    ASSERT_TRUE(ringingCaller.connected() && talkingCaller.connected());
    pump();
    ringingCaller.send(request(ringingCaller, "INVITE", "ring-1", "r1"));
    talkingCaller.send(request(talkingCaller, "INVITE", "talk-1", "t1"));
    pump();
    ASSERT_NE(ringingCaller.received().find("SIP/2.0 180"), std::string::npos) << ringingCaller.received();
    ASSERT_NE(talkingCaller.received().find("SIP/2.0 200"), std::string::npos) << talkingCaller.received();
    talkingCaller.send(request(talkingCaller, "ACK", "talk-1", "t1a"));
    pump();

    std::vector<std::unique_ptr<TcpPeer>> flood;
    for (int i = 0; i < 12; ++i) {
        advance(1000);
        flood.push_back(std::make_unique<TcpPeer>(listenerAddr()));
        pump();
        flood.back()->send(options(*flood.back(), "flood" + std::to_string(i)));
        pump();
        EXPECT_NE(flood.back()->received().find("flood" + std::to_string(i)), std::string::npos)
            << "flood connection " << i << " unanswered";
    }
    EXPECT_FALSE(ringingCaller.closedByEngine()) << "the ringing call's connection was pushed out";
    EXPECT_FALSE(talkingCaller.closedByEngine()) << "the confirmed call's connection was pushed out";
    EXPECT_TRUE(flood[0]->closedByEngine()) << "an idle connection should have made room";
    EXPECT_FALSE(flood[11]->closedByEngine());
    EXPECT_EQ(listener->connections().size(), 4u);

    ringingCaller.send(request(ringingCaller, "CANCEL", "ring-1", "r1"));
    pump();
    EXPECT_NE(ringingCaller.received().find("SIP/2.0 487"), std::string::npos)
        << "the caller never heard its call end: " << ringingCaller.received();
    hangUp(0);
    EXPECT_NE(talkingCaller.received().find("BYE sip:caller@"), std::string::npos)
        << "the confirmed call's BYE never arrived: " << talkingCaller.received();
}

// When every connection is in use, a newcomer is refused (closed at once)
// rather than any call losing its connection; once a call has ended its
// connection is an idle one again and makes room.
TEST_F(TcpCallsTest, WhenEveryConnectionIsInUseTheNewcomerIsRefused) {
    listener->connections().set_limit(2);
    TcpPeer ringingCaller(listenerAddr());
    TcpPeer talkingCaller(listenerAddr());
    ASSERT_TRUE(ringingCaller.connected() && talkingCaller.connected());
    pump();
    ringingCaller.send(request(ringingCaller, "INVITE", "ring-2", "r2"));
    talkingCaller.send(request(talkingCaller, "INVITE", "talk-2", "t2"));
    pump();
    ASSERT_NE(ringingCaller.received().find("SIP/2.0 180"), std::string::npos) << ringingCaller.received();
    ASSERT_NE(talkingCaller.received().find("SIP/2.0 200"), std::string::npos) << talkingCaller.received();

    LogCapture log(3);
    TcpPeer refused(listenerAddr());
    pump();
    EXPECT_TRUE(refused.closedByEngine()) << "a newcomer was kept past the limit";
    EXPECT_TRUE(log.contains("each in use by a call or transaction")) << "the refusal was not logged";
    EXPECT_FALSE(ringingCaller.closedByEngine());
    EXPECT_FALSE(talkingCaller.closedByEngine());
    EXPECT_EQ(listener->connections().size(), 2u);

    // The ringing call ends: its transaction waits for the ACK of the 487,
    // then lets the connection go.
    ringingCaller.send(request(ringingCaller, "CANCEL", "ring-2", "r2"));
    pump();
    ASSERT_NE(ringingCaller.received().find("SIP/2.0 487"), std::string::npos) << ringingCaller.received();
    ringingCaller.send(request(ringingCaller, "ACK", "ring-2", "r2"));
    pump();
    ringing.reset();
    TcpPeer admitted(listenerAddr());
    pump();
    admitted.send(options(admitted, "admitted"));
    pump();
    EXPECT_NE(admitted.received().find("admitted"), std::string::npos) << "refused although a connection was idle";
    EXPECT_TRUE(ringingCaller.closedByEngine()) << "the ended call's connection should have made room";
    EXPECT_FALSE(talkingCaller.closedByEngine());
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

    // The kernel may still take some of the queue later (a window probe
    // finds room once the peer's buffer is compacted, sooner on a loaded
    // machine): each such move starts the time-out afresh, so the window is
    // judged from the last move.
    bool judged = false;
    for (int attempt = 0; attempt < 10 && !judged; ++attempt) {
        size_t before = queued->queued_bytes();
        advance(kMessageTimeout - 100);
        if (queued->queued_bytes() != before) continue;
        ASSERT_FALSE(queued->closing()) << "closed before its queue stood still for the message time-out";
        before = queued->queued_bytes();
        advance(200);
        if (queued->queued_bytes() != before && !queued->closing()) continue;
        EXPECT_TRUE(queued->closing()) << "a queue that never moved kept its connection";
        judged = true;
    }
    ASSERT_TRUE(judged) << "the kernel kept taking from the queue for ten message time-outs";
    EXPECT_EQ(listener->connections().size(), 0u);
}

}  // namespace
