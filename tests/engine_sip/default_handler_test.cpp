#include <gtest/gtest.h>

#include "EndpointFixture.h"
#include "engine/sip/sip_msg.h"

namespace {

class DefaultHandlerTest : public EndpointFixture {};

std::vector<std::pair<std::string, std::string>> contactsOf(osip_message_t* msg) {
    std::vector<std::pair<std::string, std::string>> out;
    osip_contact_t* c = nullptr;
    for (int i = 0; osip_message_get_contact(msg, i, &c) >= 0 && c; ++i) {
        osip_generic_param_t* e = nullptr;
        osip_contact_param_get_byname(c, const_cast<char*>("expires"), &e);
        out.emplace_back(c->url && c->url->username ? c->url->username : "", e && e->gvalue ? e->gvalue : "");
    }
    return out;
}

TEST_F(DefaultHandlerTest, RegisterIsAnsweredAsAMinimalRegistrar) {
    struct Case {
        const char* name;
        std::string headers;
        std::vector<std::pair<std::string, std::string>> contacts;
    } cases[] = {
        {"contact expiry beats the request's",
         "Contact: <sip:a@127.0.0.1:7000>;expires=60\r\nContact: <sip:b@127.0.0.1:7001>\r\nExpires: 120\r\n",
         {{"a", "60"}, {"b", "120"}}},
        {"no Expires at all gives 3600", "Contact: <sip:a@127.0.0.1:7000>\r\n", {{"a", "3600"}}},
        {"zero expiry is left out",
         "Contact: <sip:a@127.0.0.1:7000>;expires=0\r\nContact: <sip:b@127.0.0.1:7001>\r\nExpires: 30\r\n",
         {{"b", "30"}}},
        {"Expires 0 removes every contact", "Contact: <sip:a@127.0.0.1:7000>\r\nExpires: 0\r\n", {}},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SipMsgPtr resp = exchange(peerRequest(peer, "REGISTER", "z9hG4bKreg" + std::to_string(n++), c.headers));
        ASSERT_TRUE(resp);
        EXPECT_EQ(resp->status_code, 200);
        EXPECT_STREQ(sip_msg_header(resp.get(), "Server"), "pjsua simple registrar");
        EXPECT_EQ(contactsOf(resp.get()), c.contacts);
    }
}

TEST_F(DefaultHandlerTest, OtherMethodsAreRefused) {
    struct Case {
        const char* method;
        int code;
        bool allow;
    } cases[] = {{"NOTIFY", 400, false}, {"FOOBAR", 405, true}, {"SUBSCRIBE", 405, true}};
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.method);
        SipMsgPtr resp = exchange(peerRequest(peer, c.method, "z9hG4bKother" + std::to_string(n++)));
        ASSERT_TRUE(resp);
        EXPECT_EQ(resp->status_code, c.code);
        const char* ua = sip_msg_header(resp.get(), "User-Agent");
        ASSERT_NE(ua, nullptr);
        EXPECT_EQ(std::string(ua).rfind("PJSUA v2.4/", 0), 0u) << ua;
        osip_allow_t* allow = nullptr;
        EXPECT_EQ(osip_message_get_allow(resp.get(), 0, &allow) >= 0, c.allow);
    }
}

TEST_F(DefaultHandlerTest, AckGetsNoAnswer) {
    peer.sendTo(peerRequest(peer, "ACK", "z9hG4bKack"), engineAddr());
    pump();
    EXPECT_FALSE(peer.receiveNow());
}

// A retransmitted request hits the server transaction, which resends the
// very same answer instead of handling the request again.
TEST_F(DefaultHandlerTest, RetransmittedRequestGetsTheSameAnswer) {
    const std::string req = peerRequest(peer, "FOOBAR", "z9hG4bKretrans");
    peer.sendTo(req, engineAddr());
    pump();
    auto first = peer.receiveNow();
    ASSERT_TRUE(first);
    peer.sendTo(req, engineAddr());
    pump();
    auto second = peer.receiveNow();
    ASSERT_TRUE(second);
    EXPECT_EQ(asText(*first), asText(*second));

    // Timer J: the answer is kept for 64*T1, then the transaction ends.
    EXPECT_EQ(endpt->tsx_layer().count(), 1u);
    advance(31999);
    EXPECT_EQ(endpt->tsx_layer().count(), 1u);
    advance(1);
    EXPECT_EQ(endpt->tsx_layer().count(), 0u);
}

// Server transactions are capped: beyond the cap a new request is turned
// away 503 with Retry-After and nothing is kept; once the kept ones end,
// requests are answered again.
TEST_F(DefaultHandlerTest, ServerTransactionsAreCapped) {
    const size_t cap = SipTransactionLayer::kMaxServerTransactions;
    for (size_t i = 0; i < cap; ++i) {
        SipMsgPtr answer = exchange(peerRequest(peer, "FOOBAR", "z9hG4bKcap" + std::to_string(i)));
        ASSERT_TRUE(answer);
        ASSERT_EQ(answer->status_code, 405);
    }
    EXPECT_EQ(endpt->tsx_layer().server_count(), cap);
    SipMsgPtr refused = exchange(peerRequest(peer, "FOOBAR", "z9hG4bKcapfull"));
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status_code, 503);
    const char* retry = sip_msg_header(refused.get(), "Retry-After");
    ASSERT_NE(retry, nullptr);
    EXPECT_STREQ(retry, "5");
    EXPECT_EQ(endpt->tsx_layer().server_count(), cap);

    advance(32000);  // timer J of every kept transaction
    EXPECT_EQ(endpt->tsx_layer().server_count(), 0u);
    SipMsgPtr again = exchange(peerRequest(peer, "FOOBAR", "z9hG4bKcapagain"));
    ASSERT_TRUE(again);
    EXPECT_EQ(again->status_code, 405);
}

// Only the same sender's copy is a retransmission: another sender that happens
// to use the same branch gets an answer to its own request.
TEST_F(DefaultHandlerTest, SameBranchFromAnotherSenderIsANewTransaction) {
    UdpPeer other;
    const std::string branch = "z9hG4bKshared";
    peer.sendTo(peerRequest(peer, "REGISTER", branch, "Contact: <sip:first@127.0.0.1:7000>\r\n"), engineAddr());
    pump();
    auto first = peer.receiveNow();
    ASSERT_TRUE(first);
    other.sendTo(peerRequest(other, "REGISTER", branch, "Contact: <sip:second@127.0.0.1:7001>\r\n"), engineAddr());
    pump();
    auto reply = other.receiveNow();
    ASSERT_TRUE(reply);
    SipMsgPtr resp = sip_msg_parse(reinterpret_cast<const char*>(reply->data()), reply->size());
    ASSERT_TRUE(resp);
    EXPECT_EQ(resp->status_code, 200);
    EXPECT_EQ(contactsOf(resp.get()), (std::vector<std::pair<std::string, std::string>>{{"second", "3600"}}));
    EXPECT_FALSE(peer.receiveNow());
    EXPECT_EQ(endpt->tsx_layer().count(), 2u);
}

// A refused INVITE is resent on timer G (500 ms, doubling) until the ACK.
TEST_F(DefaultHandlerTest, RefusedInviteIsRepeatedUntilAcknowledged) {
    const std::string invite = peerRequest(peer, "INVITE", "z9hG4bKinv",
                                           "Contact: <sip:peer@127.0.0.1:" + std::to_string(peer.port()) + ">\r\n");
    peer.sendTo(invite, engineAddr());
    pump();
    auto first = peer.receiveNow();
    ASSERT_TRUE(first);
    EXPECT_EQ(asText(*first).rfind("SIP/2.0 405", 0), 0u);

    advance(499);
    EXPECT_FALSE(peer.receiveNow());
    advance(1);
    EXPECT_TRUE(peer.receiveNow());
    advance(999);
    EXPECT_FALSE(peer.receiveNow());
    advance(1);
    EXPECT_TRUE(peer.receiveNow());

    peer.sendTo(peerRequest(peer, "ACK", "z9hG4bKinv"), engineAddr());
    pump();
    advance(10000);
    EXPECT_FALSE(peer.receiveNow());
}

}  // namespace

namespace {

// Responses go where RFC 3261 and rport say: the source with rport, else
// the host and port in Via.
TEST_F(DefaultHandlerTest, ResponsesFollowViaAndRport) {
    UdpPeer other;
    std::string toVia = peerRequest(peer, "FOOBAR", "z9hG4bKvia");
    const std::string oldVia = "127.0.0.1:" + std::to_string(peer.port()) + ";rport;";
    toVia.replace(toVia.find(oldVia), oldVia.size(), "127.0.0.1:" + std::to_string(other.port()) + ";");
    peer.sendTo(toVia, engineAddr());
    pump();
    EXPECT_FALSE(peer.receiveNow());
    EXPECT_TRUE(other.receiveNow());

    std::string withRport = peerRequest(peer, "FOOBAR", "z9hG4bKrport");
    withRport.replace(withRport.find(oldVia), oldVia.size(), "127.0.0.1:" + std::to_string(other.port()) + ";rport;");
    peer.sendTo(withRport, engineAddr());
    pump();
    EXPECT_TRUE(peer.receiveNow());
    EXPECT_FALSE(other.receiveNow());
}

}  // namespace

namespace {

// Modules see a request in priority order, whatever order they registered
// in; the first that takes it ends the walk, the default handler comes last.
TEST_F(DefaultHandlerTest, ModulesSeeRequestsInPriorityOrder) {
    std::vector<std::string> seen;
    pjsip_module late;
    late.name = "late";
    late.priority = 100;
    late.on_rx_request = [&](pjsip_rx_data*) {
        seen.push_back("late");
        return false;
    };
    pjsip_module early;
    early.name = "early";
    early.priority = 40;
    early.on_rx_request = [&](pjsip_rx_data* rdata) {
        seen.push_back("early");
        return std::string(rdata->msg->sip_method) == "MESSAGE";  // takes MESSAGE only
    };
    endpt->register_module(&late);
    endpt->register_module(&early);

    peer.sendTo(peerRequest(peer, "MESSAGE", "z9hG4bKmod1"), engineAddr());
    pump();
    EXPECT_EQ(seen, std::vector<std::string>{"early"});
    EXPECT_FALSE(peer.receiveNow());  // taken, so nobody answered

    seen.clear();
    peer.sendTo(peerRequest(peer, "FOOBAR", "z9hG4bKmod2"), engineAddr());
    pump();
    EXPECT_EQ(seen, (std::vector<std::string>{"early", "late"}));
    auto reply = peer.receiveNow();
    ASSERT_TRUE(reply);
    EXPECT_EQ(asText(*reply).rfind("SIP/2.0 405", 0), 0u);

    endpt->unregister_module(&early);
    endpt->unregister_module(&late);
    endpt->unregister_module(defaultHandler.get());
    peer.sendTo(peerRequest(peer, "FOOBAR", "z9hG4bKmod3"), engineAddr());
    pump();
    reply = peer.receiveNow();
    ASSERT_TRUE(reply);
    EXPECT_EQ(asText(*reply).rfind("SIP/2.0 501", 0), 0u);  // nothing left to handle it
}

}  // namespace
