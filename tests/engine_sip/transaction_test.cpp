#include <gtest/gtest.h>

#include <osipparser2/osip_port.h>

#include <chrono>
#include <thread>

#include "EndpointFixture.h"
#include "engine/sip/sip_msg.h"
#include "engine/sip/sip_transport_tcp.h"

namespace {

class ClientTransactionTest : public EndpointFixture {
protected:
    void TearDown() override {
        tsx.reset();
        EndpointFixture::TearDown();
    }
    SipRequest request(const std::string& method) {
        const std::string host = "127.0.0.1:" + std::to_string(udp->local_port());
        SipRequest req(method, "sip:peer@127.0.0.1:" + std::to_string(peer.port()));
        req.add("Via", "SIP/2.0/UDP " + host + ";rport;branch=" + sip_new_branch());
        req.add("Max-Forwards", "70");
        req.add("From", "<sip:engine@127.0.0.1>;tag=e1");
        req.add("To", "<sip:peer@127.0.0.1>");
        req.add("Call-ID", "client-tsx");
        req.add("CSeq", "1 " + method);
        return req;
    }
    void start(const std::string& method) {
        pj_status_t status = -1;
        tsx = endpt->tsx_layer().send_request(
            request(method), udp, peer.address(),
            [this](SipTransaction&, int code, pjsip_rx_data*) { codes.push_back(code); }, &status);
        ASSERT_EQ(status, PJ_SUCCESS);
        auto first = peer.receiveNow();
        ASSERT_TRUE(first);
        sent = asText(*first);
    }
    // Moves the clock in steps and notes when the request was sent again.
    std::vector<long> retransmitTimes(long until) {
        std::vector<long> at;
        for (long t = 100; t <= until; t += 100) {
            advance(100);
            while (auto again = peer.receiveNow()) {
                EXPECT_EQ(asText(*again), sent);
                at.push_back(t);
            }
        }
        return at;
    }
    void answer(int code) {
        SipMsgPtr req = sip_msg_parse(sent.data(), sent.size());
        SipMsgPtr resp = sip_msg_create_response(req.get(), code);
        const std::string text = sip_msg_print(resp.get());
        peer.sendTo(text, engineAddr());
        pump();
    }

    std::shared_ptr<SipTransaction> tsx;
    std::string sent;
    std::vector<int> codes;
};

// Timer E doubles from T1 up to T2; timer F ends it with 408 after 64*T1.
TEST_F(ClientTransactionTest, NonInviteRetransmitsThenTimesOut) {
    start("OPTIONS");
    const std::vector<long> expected = {500, 1500, 3500, 7500, 11500, 15500, 19500, 23500, 27500, 31500};
    EXPECT_EQ(retransmitTimes(32000), expected);
    EXPECT_EQ(codes, std::vector<int>{408});
    EXPECT_EQ(endpt->tsx_layer().count(), 0u);
}

TEST_F(ClientTransactionTest, ProvisionalSlowsRetransmissionsAndFinalStopsThem) {
    start("OPTIONS");
    answer(100);
    // Timer E still fires when due, then repeats at T2 while proceeding.
    EXPECT_EQ(retransmitTimes(4500), (std::vector<long>{500, 4500}));
    answer(200);
    EXPECT_TRUE(retransmitTimes(40000).empty());
    EXPECT_EQ(codes, (std::vector<int>{100, 200}));
    // A retransmitted final answer is absorbed.
    EXPECT_EQ(endpt->tsx_layer().count(), 0u);
}

// Timer A doubles without a cap; timer B gives 408; a non-2xx is ACKed.
TEST_F(ClientTransactionTest, InviteRetransmitsAndAcknowledgesRefusals) {
    start("INVITE");
    const std::vector<long> expected = {500, 1500, 3500, 7500, 15500, 31500};
    EXPECT_EQ(retransmitTimes(32000), expected);
    EXPECT_EQ(codes, std::vector<int>{408});

    codes.clear();
    start("INVITE");
    answer(486);
    auto ack = peer.receiveNow();
    ASSERT_TRUE(ack);
    EXPECT_EQ(asText(*ack).rfind("ACK ", 0), 0u);
    EXPECT_EQ(sip_msg_top_branch(sip_msg_parse(sent.data(), sent.size()).get()),
              sip_msg_top_branch(sip_msg_parse(reinterpret_cast<const char*>(ack->data()), ack->size()).get()));
    answer(486);  // our ACK was lost: ACK again
    EXPECT_TRUE(peer.receiveNow());
    EXPECT_EQ(codes, std::vector<int>{486});
}

// A request over a connection that cannot be made (RFC 3261 17.1.4, 8.1.3.1):
// the transaction ends at once and its user hears a 503, not a time-out 32 s
// later. Loopback may refuse the connect at once or after the handshake
// starts; either way nothing is left behind.
TEST_F(ClientTransactionTest, RequestOverAConnectionThatFailsEndsAs503) {
    std::shared_ptr<SipTcpListener> listener;
    ASSERT_EQ(SipTcpListener::create(endpt.get(), "127.0.0.1", 0, &listener), PJ_SUCCESS);
    // A port nobody listens on.
    const int held = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in closed = loopback(0);
    ASSERT_EQ(::bind(held, reinterpret_cast<sockaddr*>(&closed), sizeof closed), 0);
    socklen_t len = sizeof closed;
    ::getsockname(held, reinterpret_cast<sockaddr*>(&closed), &len);

    pj_status_t status = PJ_SUCCESS;
    tsx = endpt->tsx_layer().send_request(
        request("MESSAGE"), listener, closed,
        [this](SipTransaction&, int code, pjsip_rx_data*) { codes.push_back(code); }, &status);
    // The refusal comes back over loopback within moments.
    for (int i = 0; i < 200 && status == PJ_SUCCESS && codes.empty(); ++i) {
        pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::close(held);
    if (status == PJ_SUCCESS) {
        EXPECT_EQ(codes, std::vector<int>{503});
        ASSERT_TRUE(tsx);
        EXPECT_EQ(tsx->state(), SipTsxState::Terminated);
    } else {
        EXPECT_TRUE(codes.empty());
    }
    EXPECT_EQ(endpt->tsx_layer().count(), 0u);
    listener.reset();
}

}  // namespace
