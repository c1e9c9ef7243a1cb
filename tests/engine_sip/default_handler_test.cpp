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
    } cases[] = {{"NOTIFY", 400, false},
                 {"SUBSCRIBE", 405, true},
                 {"MESSAGE", 405, true},
                 // A method the engine does not know at all (RFC 3261 21.5.2).
                 {"FOOBAR", 501, false},
                 {"RE%47IST%45R", 501, false}};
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

// What the handler answers keeps no transaction (RFC 3261 8.2.7): a
// retransmission is answered again, to the byte the same (the To tag is
// derived from the request), and nothing is left in the table.
TEST_F(DefaultHandlerTest, RetransmittedRequestIsAnsweredAgainTheSame) {
    for (const char* method : {"SUBSCRIBE", "FOOBAR", "REGISTER", "NOTIFY"}) {
        SCOPED_TRACE(method);
        const std::string req =
            peerRequest(peer, method, std::string("z9hG4bKretrans") + method, "Contact: <sip:a@127.0.0.1:7000>\r\n");
        peer.sendTo(req, engineAddr());
        pump();
        auto first = peer.receiveNow();
        ASSERT_TRUE(first);
        advance(1000);
        peer.sendTo(req, engineAddr());
        pump();
        auto second = peer.receiveNow();
        ASSERT_TRUE(second);
        EXPECT_EQ(asText(*first), asText(*second));
        EXPECT_NE(asText(*first).find(";tag="), std::string::npos);
        EXPECT_EQ(endpt->tsx_layer().count(), 0u);
    }
    // Another request gets another tag.
    SipMsgPtr a = exchange(peerRequest(peer, "FOOBAR", "z9hG4bKtagA"));
    SipMsgPtr b = exchange(peerRequest(peer, "FOOBAR", "z9hG4bKtagB"));
    ASSERT_TRUE(a && b);
    osip_generic_param_t* ta = nullptr;
    osip_generic_param_t* tb = nullptr;
    ASSERT_EQ(osip_to_get_tag(a->to, &ta), OSIP_SUCCESS);
    ASSERT_EQ(osip_to_get_tag(b->to, &tb), OSIP_SUCCESS);
    EXPECT_STRNE(ta->gvalue, tb->gvalue);
}

// A flood of requests the engine refuses, far beyond what the table holds,
// is answered in full and keeps nothing.
TEST_F(DefaultHandlerTest, AFloodOfRefusedRequestsKeepsNothing) {
    const size_t flood = SipTransactionLayer::kMaxServerTransactions + 100;
    for (size_t i = 0; i < flood; ++i) {
        SipMsgPtr answer = exchange(peerRequest(peer, "MESSAGE", "z9hG4bKflood" + std::to_string(i)));
        ASSERT_TRUE(answer) << i;
        ASSERT_EQ(answer->status_code, 405) << i;
    }
    EXPECT_EQ(endpt->tsx_layer().server_count(), 0u);
    EXPECT_EQ(endpt->tsx_layer().server_bytes(), 0u);
}

// A refused INVITE keeps no transaction either: no timer G resends the
// refusal; the caller's own retransmission is answered again, and its ACK
// is taken in silence.
TEST_F(DefaultHandlerTest, RefusedInviteIsAnsweredAgainWhenRepeated) {
    const std::string invite = peerRequest(peer, "INVITE", "z9hG4bKinv",
                                           "Contact: <sip:peer@127.0.0.1:" + std::to_string(peer.port()) + ">\r\n");
    peer.sendTo(invite, engineAddr());
    pump();
    auto first = peer.receiveNow();
    ASSERT_TRUE(first);
    EXPECT_EQ(asText(*first).rfind("SIP/2.0 405", 0), 0u);
    advance(4000);
    EXPECT_FALSE(peer.receiveNow());
    EXPECT_EQ(endpt->tsx_layer().count(), 0u);

    peer.sendTo(invite, engineAddr());
    pump();
    auto again = peer.receiveNow();
    ASSERT_TRUE(again);
    EXPECT_EQ(asText(*again), asText(*first));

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
    peer.sendTo(peerRequest(peer, "SUBSCRIBE", "z9hG4bKmod2"), engineAddr());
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
