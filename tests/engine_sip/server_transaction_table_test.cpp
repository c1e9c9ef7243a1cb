// The server transaction table as the requests that do keep one see it
// (here INFO, answered 200 through a transaction, stands for the requests
// of a call): retransmissions are absorbed, and however many arrive the
// table stays within its bounds without turning any of them away.
#include <gtest/gtest.h>

#include <map>

#include "EndpointFixture.h"
#include "engine/sip/sip_msg.h"

namespace {

class ServerTransactionTable : public EndpointFixture {
protected:
    void SetUp() override {
        EndpointFixture::SetUp();
        module.name = "stateful";
        module.priority = PJSIP_MOD_PRIORITY_APPLICATION;
        module.on_rx_request = [this](pjsip_rx_data* rdata) {
            const std::string method = rdata->msg->sip_method;
            if (method == "INFO") {
                ++handled[sip_msg_top_branch(rdata->msg)];
                endpt->respond(rdata, sip_msg_create_response(rdata->msg, 200));
                return true;
            }
            if (method == "INVITE") {  // a call that rings: its transaction waits for the answer
                ringing = endpt->tsx_layer().create_uas(rdata);
                if (ringing) ringing->send_response(sip_msg_create_response(rdata->msg, 180));
                return true;
            }
            return false;
        };
        endpt->register_module(&module);
    }
    void TearDown() override {
        endpt->unregister_module(&module);
        ringing.reset();
        EndpointFixture::TearDown();
    }
    std::string info(const std::string& branch, const UdpPeer& from) { return peerRequest(from, "INFO", branch); }
    int statusOf(const std::string& request) {
        SipMsgPtr answer = exchange(request);
        return answer ? answer->status_code : 0;
    }

    pjsip_module module;
    std::map<std::string, int> handled;
    std::shared_ptr<SipTransaction> ringing;
};

TEST_F(ServerTransactionTable, RetransmissionIsAbsorbedUntilTimerJ) {
    const std::string req = info("z9hG4bKabsorb", peer);
    ASSERT_EQ(statusOf(req), 200);
    ASSERT_EQ(statusOf(req), 200);
    EXPECT_EQ(handled["z9hG4bKabsorb"], 1);
    EXPECT_EQ(endpt->tsx_layer().server_count(), 1u);
    advance(31999);
    EXPECT_EQ(endpt->tsx_layer().server_count(), 1u);
    advance(1);
    EXPECT_EQ(endpt->tsx_layer().server_count(), 0u);
    EXPECT_EQ(endpt->tsx_layer().server_bytes(), 0u);
}

// Only the same sender's copy is a retransmission: another sender that happens
// to use the same branch gets an answer to its own request.
TEST_F(ServerTransactionTable, SameBranchFromAnotherSenderIsANewTransaction) {
    UdpPeer other;
    ASSERT_EQ(statusOf(info("z9hG4bKshared", peer)), 200);
    other.sendTo(info("z9hG4bKshared", other), engineAddr());
    pump();
    EXPECT_TRUE(other.receiveNow());
    EXPECT_FALSE(peer.receiveNow());
    EXPECT_EQ(handled["z9hG4bKshared"], 2);
    EXPECT_EQ(endpt->tsx_layer().server_count(), 2u);
}

// Past the cap, the oldest answered transaction makes room: every request
// is still answered, the table never grows, and a call still waiting for
// its answer is never the one let go of.
TEST_F(ServerTransactionTable, FullTableLetsGoOfTheOldestAnsweredOne) {
    const std::string invite = peerRequest(peer, "INVITE", "z9hG4bKring", "Contact: <sip:peer@127.0.0.1>\r\n");
    ASSERT_EQ(statusOf(invite), 180);
    ASSERT_TRUE(ringing);

    const size_t cap = SipTransactionLayer::kMaxServerTransactions;
    const size_t sent = cap + 50;
    for (size_t i = 0; i < sent; ++i) ASSERT_EQ(statusOf(info("z9hG4bKfill" + std::to_string(i), peer)), 200) << i;
    EXPECT_EQ(endpt->tsx_layer().server_count(), cap);
    EXPECT_EQ(ringing->state(), SipTsxState::Proceeding);
    EXPECT_EQ(endpt->tsx_layer().find(ringing->key()), ringing);

    // The newest are still absorbed; the oldest were let go of, so their
    // copies are handled afresh.
    ASSERT_EQ(statusOf(info("z9hG4bKfill" + std::to_string(sent - 1), peer)), 200);
    EXPECT_EQ(handled["z9hG4bKfill" + std::to_string(sent - 1)], 1);
    ASSERT_EQ(statusOf(info("z9hG4bKfill0", peer)), 200);
    EXPECT_EQ(handled["z9hG4bKfill0"], 2);

    // The call's retransmitted INVITE still meets its transaction.
    ASSERT_EQ(statusOf(invite), 180);
    EXPECT_EQ(endpt->tsx_layer().server_count(), cap);
}

// Keys and kept answers are bounded in bytes too: long branches (kept in
// the key) cannot make the table hold more than its byte budget and one
// answer.
TEST_F(ServerTransactionTable, KeptBytesStayWithinTheBudget) {
    const std::string longBranch = "z9hG4bK" + std::string(1200, 'b');
    const size_t sent = 700;
    size_t largest = 0;
    for (size_t i = 0; i < sent; ++i) {
        const std::string req = info(longBranch + std::to_string(i), peer);
        SipMsgPtr answer = exchange(req);
        ASSERT_TRUE(answer) << i;
        ASSERT_EQ(answer->status_code, 200) << i;
        largest = std::max(largest, sip_msg_print(answer.get()).size());
    }
    EXPECT_LT(endpt->tsx_layer().server_count(), sent);
    EXPECT_LE(endpt->tsx_layer().server_bytes(), SipTransactionLayer::kMaxServerBytes + largest);
    advance(32000);
    EXPECT_EQ(endpt->tsx_layer().server_count(), 0u);
    EXPECT_EQ(endpt->tsx_layer().server_bytes(), 0u);
}

}  // namespace
