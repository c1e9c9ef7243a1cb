// The dialog as the INVITE and its answer make it: which requests it takes
// and what the requests it makes look like on the wire (RFC 3261 12).
#include "EndpointFixture.h"
#include "engine/sip/sip_dialog.h"
#include "localservice/sip/SipText.h"

namespace {

// From the caller's side: a strict proxy first, a loose one behind it.
const std::string kInvite =
    "INVITE sip:8613800138000@127.0.0.1 SIP/2.0\r\n"
    "Via: SIP/2.0/UDP 10.0.0.1:5060;branch=z9hG4bKinv\r\n"
    "Record-Route: <sip:p1@10.0.0.1>\r\n"
    "Record-Route: <sip:p2@10.0.0.2;lr>\r\n"
    "Max-Forwards: 70\r\n"
    "From: \"Caller\" <sip:caller@example.org>;tag=caller-tag\r\n"
    "To: <sip:8613800138000@127.0.0.1>\r\n"
    "Call-ID: dialog-1\r\n"
    "CSeq: 7 INVITE\r\n"
    "Contact: <sip:caller@10.0.0.9:5070>\r\n"
    "Content-Length: 0\r\n\r\n";

SipMsgPtr parse(const std::string& text) {
    return sip_msg_parse(text.data(), text.size());
}

// A request of the caller inside the dialog.
std::string callerRequest(const std::string& method, int cseq, const std::string& toTag,
                          const std::string& fromTag = "caller-tag", const std::string& callId = "dialog-1") {
    return method +
           " sip:8613800138000@127.0.0.1 SIP/2.0\r\n"
           "Via: SIP/2.0/UDP 10.0.0.1:5060;branch=z9hG4bK" +
           method + std::to_string(cseq) +
           "\r\n"
           "Max-Forwards: 70\r\nFrom: <sip:caller@example.org>;tag=" +
           fromTag +
           "\r\n"
           "To: <sip:8613800138000@127.0.0.1>;tag=" +
           toTag +
           "\r\n"
           "Call-ID: " +
           callId + "\r\nCSeq: " + std::to_string(cseq) + " " + method + "\r\nContent-Length: 0\r\n\r\n";
}

class Dialog : public EndpointFixture {};

TEST_F(Dialog, TakesOnlyItsOwnRequestsInOrder) {
    SipMsgPtr invite = parse(kInvite);
    ASSERT_TRUE(invite);
    SipDialog dialog = SipDialog::incoming(invite.get(), "mine", udp, peer.address());
    struct Case {
        std::string request;
        bool matches;
        int refusal;  // when it matches
    };
    const Case cases[] = {
        {callerRequest("BYE", 7, "mine", "other"), false, 0},
        {callerRequest("BYE", 7, "mine", "caller-tag", "dialog-2"), false, 0},
        {callerRequest("BYE", 7, "theirs"), false, 0},
        {callerRequest("INFO", 6, "mine"), true, 500},  // below the INVITE's
        {callerRequest("INFO", 7, "mine"), true, 0},    // equal is not out of order
        {callerRequest("INFO", 9, "mine"), true, 0},
        {callerRequest("OPTIONS", 8, "mine"), true, 500},
        {callerRequest("BYE", 10, "mine"), true, 0},
    };
    for (const Case& c : cases) {
        SipMsgPtr req = parse(c.request);
        ASSERT_TRUE(req) << c.request;
        EXPECT_EQ(dialog.matches(req.get()), c.matches) << c.request;
        if (c.matches) {
            EXPECT_EQ(dialog.take_remote_cseq(req.get()), c.refusal) << c.request;
        }
    }
}

TEST_F(Dialog, RequestsFollowAStrictFirstRoute) {
    SipMsgPtr invite = parse(kInvite);
    ASSERT_TRUE(invite);
    SipDialog dialog = SipDialog::incoming(invite.get(), "mine", udp, peer.address());
    const auto bye = sipservice::parseSipText(dialog.make_request("BYE", dialog.next_local_cseq()).print());
    ASSERT_TRUE(bye);
    // The strict proxy takes the Request-URI's place; the target goes last.
    EXPECT_EQ(bye->startLine, "BYE sip:p1@10.0.0.1 SIP/2.0");
    EXPECT_EQ(bye->all("Route"), (std::vector<std::string>{"<sip:p2@10.0.0.2;lr>", "<sip:caller@10.0.0.9:5070>"}));
    EXPECT_EQ(bye->header("From"), "<sip:8613800138000@127.0.0.1>;tag=mine");
    EXPECT_EQ(bye->header("To"), "<sip:caller@example.org>;tag=caller-tag");
    EXPECT_EQ(bye->header("CSeq"), "1 BYE");
    const sockaddr_in hop = dialog.request_hop();
    EXPECT_EQ(sip_addr_host(hop) + ":" + std::to_string(sip_addr_port(hop)), "10.0.0.1:5060");
}

// The caller's view: the answer's Record-Route, reversed, with a loose first
// route; the Request-URI stays the answer's Contact.
TEST_F(Dialog, AnswerGivesTheCallerItsRouteAndTarget) {
    SipDialog dialog = SipDialog::outgoing("dialog-3", "sip:8613800138000@127.0.0.1", "mine",
                                           "sip:13800000000@10.0.0.5", udp, peer.address());
    const auto invite = sipservice::parseSipText(dialog.make_request("INVITE", dialog.local_cseq()).print());
    ASSERT_TRUE(invite);
    EXPECT_EQ(invite->startLine, "INVITE sip:13800000000@10.0.0.5 SIP/2.0");
    EXPECT_EQ(invite->header("To"), "<sip:13800000000@10.0.0.5>");
    SipMsgPtr ok = parse(
        "SIP/2.0 200 OK\r\n"
        "Via: SIP/2.0/UDP 127.0.0.1:6060;branch=z9hG4bKx\r\n"
        "Record-Route: <sip:p2@10.0.0.2;lr>\r\n"
        "Record-Route: <sip:p1@10.0.0.1;lr>\r\n"
        "From: <sip:8613800138000@127.0.0.1>;tag=mine\r\n"
        "To: <sip:13800000000@10.0.0.5>;tag=callee\r\n"
        "Call-ID: dialog-3\r\nCSeq: 1 INVITE\r\n"
        "Contact: <sip:callee@10.0.0.7:5080>\r\nContent-Length: 0\r\n\r\n");
    ASSERT_TRUE(ok);
    dialog.take_answer(ok.get());
    const auto bye = sipservice::parseSipText(dialog.make_request("BYE", dialog.next_local_cseq()).print());
    ASSERT_TRUE(bye);
    EXPECT_EQ(bye->startLine, "BYE sip:callee@10.0.0.7:5080 SIP/2.0");
    EXPECT_EQ(bye->all("Route"), (std::vector<std::string>{"<sip:p1@10.0.0.1;lr>", "<sip:p2@10.0.0.2;lr>"}));
    EXPECT_EQ(bye->header("To"), "<sip:13800000000@10.0.0.5>;tag=callee");
    EXPECT_EQ(bye->header("CSeq"), "2 BYE");
    const sockaddr_in hop = dialog.request_hop();
    EXPECT_EQ(sip_addr_host(hop) + ":" + std::to_string(sip_addr_port(hop)), "10.0.0.1:5060");
}

}  // namespace
