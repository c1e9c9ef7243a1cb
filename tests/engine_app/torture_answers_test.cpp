// RFC 4475 torture messages sent to the running engine over KS-UDP, plain
// UDP and TCP, and the answers that came back on the wire. Each message's
// top Via names the test's socket and its Call-ID the transport, so answers
// can be told apart; otherwise the messages are the RFC's (the binary part
// of mpart01 is shortened and made up here, the SDP of inv2543 kept).
#include <algorithm>
#include <string>

#include "EngineFixture.h"
#include "RawSipPeer.h"
#include "engine/app/pjsua_app_callback.h"
#include "engine/pjsua/pjsua_call.h"

using namespace std::chrono_literals;

namespace engine_test {
namespace {

// $VIA: the peer's sent-by; $PROTO: its Via transport; $ID: a Call-ID suffix.
std::string fill(std::string text, const RawSipPeer& peer, const std::string& id) {
    const std::pair<std::string, std::string> subs[] = {
        {"$VIA", peer.sentBy()}, {"$PROTO", peer.viaTransport()}, {"$ID", id}};
    for (const auto& [from, to] : subs)
        for (size_t at; (at = text.find(from)) != std::string::npos;) text.replace(at, from.size(), to);
    return text;
}

const std::string kNovelsc =
    "OPTIONS soap.beep://192.0.2.103:3002 SIP/2.0\r\nTo: sip:user@example.com\r\n"
    "From: sip:caller@example.net;tag=384\r\nMax-Forwards: 3\r\nCall-ID: novelsc.asdfasser0q239nwsdfasdkl34$ID\r\n"
    "CSeq: 3923423 OPTIONS\r\nVia: SIP/2.0/$PROTO $VIA;branch=z9hG4bKkdjuw39234\r\nContent-Length: 0\r\n\r\n";

const std::string kIntmeth = std::string(
                                 "!interesting-Method0123456789_*+`.%indeed'~ "
                                 "sip:1_unusual.URI~(to-be!sure)&isn't+it$/crazy?,/;;*:&it+has=1,weird!*pas$wo~d_too."
                                 "(doesn't-it)@example.com SIP/2.0\r\n"
                                 "Via: SIP/2.0/$PROTO $VIA;branch=z9hG4bK-.!%66*_+`'~\r\n"
                                 "To: \"BEL:\\\x07 NUL:\\") +
                             std::string(1, '\0') +
                             " DEL:\\\x7f\" <sip:1_unusual.URI~(to-be!sure)&isn't+it$/crazy?,/;;*@example.com>\r\n"
                             "From: token1~` token2'+_ token3*%!.- <sip:mundane@example.com>;fromParam''~+*_!.-%="
                             "\"\xd1\x80\xd0\xb0\xd0\xb1\xd0\xbe\xd1\x82\xd0\xb0\xd1\x8e\xd1\x89\xd0\xb8\xd0\xb9\";"
                             "tag=_token~1'+`*%!-.\r\n"
                             "Call-ID: intmeth.word%ZK-!.*_+'@word`~)(><:\\/\"][?}{$ID\r\n"
                             "CSeq: 139122385 !interesting-Method0123456789_*+`.%indeed'~\r\n"
                             "Max-Forwards: 255\r\n"
                             "extensionHeader-!.%*+_`'~: \xef\xbb\xbf\xe5\xa4\xa7\xe5\x81\x9c\xe9\x9b\xbb\r\n"
                             "Content-Length: 0\r\n\r\n";

const std::string kEsc02 =
    "RE%47IST%45R sip:registrar.example.com SIP/2.0\r\nTo: \"%Z%45\" <sip:resource@example.com>\r\n"
    "From: \"%Z%45\" <sip:resource@example.com>;tag=f232jadfj23\r\n"
    "Call-ID: esc02.asdfnqwo34rq23i34jrjasdcnl23nrlknsdf$ID\r\n"
    "Via: SIP/2.0/$PROTO $VIA;branch=z9hG4bK209%fzsnel234\r\nCSeq: 29344 RE%47IST%45R\r\nMax-Forwards: 70\r\n"
    "Contact: <sip:alias1@host1.example.com>\r\nC%6Fntact: <sip:alias2@host2.example.com>\r\n"
    "Contact: <sip:alias3@host3.example.com>\r\nl: 0\r\n\r\n";

std::string mpart01() {
    std::string binary = "0\x82\x03R\x06\t*\x86H\x86\xf7\r\x01\x07\x02";
    binary += std::string(3, '\0') + "\xa0\x82\x03" + std::string(2, '\0') + "1\x0b0\t\x06\x05+\x0e\x03\x02\x1a";
    const std::string body =
        "--7a9cbec02ceef655\r\nContent-Type: text/plain\r\nContent-Transfer-Encoding: binary\r\n"
        "\r\nHello\r\n--7a9cbec02ceef655\r\nContent-Type: application/octet-stream\r\n"
        "Content-Transfer-Encoding: binary\r\n\r\n" +
        binary + "\r\n--7a9cbec02ceef655--\r\n";
    return "MESSAGE sip:kumiko@example.org SIP/2.0\r\n"
           "Via: SIP/2.0/$PROTO $VIA;branch=z9hG4bK-d87543-4dade06d0bdb11ee-1--d87543-;rport\r\n"
           "Max-Forwards: 70\r\nRoute: <sip:127.0.0.1:5080>\r\n"
           "Identity: r5mwreLuyDRYBi/0TiPwEsY3rEVsk/G2WxhgTV1PF7hHuLIK0YWVKZhKv9Mj8UeXqkMVbnVq37CD+813gvYjcBUaZngQmXc9"
           "WNZSDNGCzA+fWl9MEUHWIZo1CeJebdY/XlgKeTa0Olvq0rt70Q5jiSfbqMJmQFteeivUhkMWYUA=\r\n"
           "Contact: <sip:fluffy@127.0.0.1:5070>\r\nTo: <sip:kumiko@example.org>\r\n"
           "From: <sip:fluffy@example.com>;tag=2fb0dcc9\r\nCall-ID: 3d9485ad0c49859b@Zmx1ZmZ5LW1hYy0xNi5sb2NhbA..$ID\r\n"
           "CSeq: 1 MESSAGE\r\nContent-Transfer-Encoding: binary\r\n"
           "Content-Type: multipart/mixed;boundary=7a9cbec02ceef655\r\nDate: Sat, 15 Oct 2005 04:44:56 GMT\r\n"
           "User-Agent: SIPimp.org/0.2.5 (curses)\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\n\r\n" + body;
}

// RFC 2543 form: no branch, no From tag, no Max-Forwards, no Contact, and no
// Content-Length (over TCP, where RFC 3261 18.3 requires one, it is added).
std::string inv2543(RawTransport transport) {
    const std::string sdp =
        "v=0\r\no=mhandley 29739 7272939 IN IP4 192.0.2.5\r\ns=-\r\nc=IN IP4 192.0.2.5\r\nt=0 0\r\n"
        "m=audio 49217 RTP/AVP 0\r\n";
    return "INVITE sip:UserB@example.com SIP/2.0\r\nVia: SIP/2.0/$PROTO $VIA\r\n"
           "From: <sip:+13035551111@ift.client.example.net;user=phone>\r\n"
           "Record-Route: <sip:UserB@example.com;maddr=ss1.example.com>\r\n"
           "To: sip:+16505552222@ss1.example.net;user=phone\r\nCall-ID: inv2543.1717@ift.client.example.com$ID\r\n"
           "CSeq: 56 INVITE\r\nContent-Type: application/sdp\r\n" +
           std::string(transport == RawTransport::Tcp ? "Content-Length: " + std::to_string(sdp.size()) + "\r\n" : "") +
           "\r\n" + sdp;
}

// The CANCEL (and ACK) an RFC 2543 caller sends: the INVITE's Via, From, To
// (with the answer's tag for the ACK), Call-ID and CSeq number.
std::string inv2543Follow(const std::string& method, const std::string& toTag) {
    return method + " sip:UserB@example.com SIP/2.0\r\nVia: SIP/2.0/$PROTO $VIA\r\n" +
           "From: <sip:+13035551111@ift.client.example.net;user=phone>\r\n" +
           "To: sip:+16505552222@ss1.example.net;user=phone" + (toTag.empty() ? "" : ";tag=" + toTag) +
           "\r\nCall-ID: inv2543.1717@ift.client.example.com$ID\r\nCSeq: 56 " + method +
           "\r\nContent-Length: 0\r\n\r\n";
}

std::string statusLine(const std::string& answer) {
    return answer.substr(0, answer.find("\r\n"));
}

std::string toTagOf(const std::string& answer) {
    const size_t to = answer.find("\r\nTo: ");
    const size_t tag = answer.find(";tag=", to);
    if (to == std::string::npos || tag == std::string::npos) return {};
    return answer.substr(tag + 5, answer.find_first_of(";\r", tag + 5) - tag - 5);
}

TEST_F(EngineFixture, TortureMessagesGetTheirAnswersOverEveryTransport) {
    startRegistered();
    const sockaddr_in engine = engineAddress();
    struct Case {
        const char* name;
        std::string text;
        const char* status;  // start of the status line
        const char* line;    // a header line the answer must carry, or null
    } cases[] = {
        {"novelsc: a scheme libosip2 cannot read is still an unknown scheme", kNovelsc, "SIP/2.0 416 ", nullptr},
        {"intmeth: a method nobody knows", kIntmeth, "SIP/2.0 501 ", nullptr},
        {"esc02: RE%47IST%45R is not REGISTER", kEsc02, "SIP/2.0 501 ", nullptr},
        {"mpart01: MESSAGE is refused for its method, whatever its body", mpart01(), "SIP/2.0 405 ",
         "Allow: INVITE, ACK, BYE, CANCEL, UPDATE, INFO, OPTIONS"},
    };
    long calls = 0;
    for (RawTransport transport : {RawTransport::KsUdp, RawTransport::Udp, RawTransport::Tcp}) {
        SCOPED_TRACE(rawTransportName(transport));
        const std::string id = std::string("-") + rawTransportName(transport);
        RawSipPeer peer(transport, engine);
        ASSERT_TRUE(peer.ok());
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            peer.send(fill(c.text, peer, id));
            const auto answer = peer.next("SIP/2.0 ", id + "\r\n");
            ASSERT_TRUE(answer) << "an answer";
            EXPECT_EQ(statusLine(*answer).rfind(c.status, 0), 0u) << statusLine(*answer);
            if (c.line) {
                EXPECT_NE(answer->find(std::string("\r\n") + c.line + "\r\n"), std::string::npos) << *answer;
            }
        }

        // inv2543 is taken as a call: it rings, and its RFC 2543 CANCEL ends it.
        SCOPED_TRACE("inv2543");
        peer.send(fill(inv2543(transport), peer, id));
        const auto ringing = peer.next("SIP/2.0 ", id + "\r\n");
        ASSERT_TRUE(ringing) << "an answer to inv2543";
        EXPECT_EQ(statusLine(*ringing).rfind("SIP/2.0 100", 0), 0u) << statusLine(*ringing);
        const auto rung = peer.next("SIP/2.0 180", id + "\r\n");
        ASSERT_TRUE(rung) << "180 for inv2543";
        ASSERT_TRUE(
            observer_.waitFor([&] { return observer_.incoming().size() == static_cast<size_t>(calls + 1); }, 10s))
            << "the call reached the observer";
        peer.send(fill(inv2543Follow("CANCEL", ""), peer, id));
        EXPECT_TRUE(peer.next("SIP/2.0 200", "CSeq: 56 CANCEL")) << "200 for the CANCEL";
        const auto terminated = peer.next("SIP/2.0 487", "CSeq: 56 INVITE");
        ASSERT_TRUE(terminated) << "487 for inv2543";
        peer.send(fill(inv2543Follow("ACK", toTagOf(*terminated)), peer, id));
        ++calls;
        ASSERT_TRUE(observer_.waitFor(
            [&] {
                const auto s = observer_.states();
                return std::count(s.begin(), s.end(), 6) == calls;
            },
            10s))
            << "the call ended";
    }
}

// Answered, an INVITE without Contact has no target inside its dialog: the
// hang-up ends the call without a BYE (here the From URI names the caller's
// socket, where a BYE sent to it would land).
TEST_F(EngineFixture, CallWithoutContactEndsWithoutBye) {
    startRegistered();
    RawSipPeer peer(RawTransport::Udp, engineAddress());
    ASSERT_TRUE(peer.ok());
    // The call's RTP comes to the peer's own port, not to one another test may hold.
    const std::string rtpPort = peer.sentBy().substr(peer.sentBy().find(':') + 1);
    const std::string sdp = "v=0\r\no=- 1 1 IN IP4 127.0.0.1\r\ns=-\r\nc=IN IP4 127.0.0.1\r\nt=0 0\r\nm=audio " +
                            rtpPort + " RTP/AVP 0\r\n";
    const std::string head = "sip:" + std::string(kUser) + "@127.0.0.1 SIP/2.0\r\nVia: SIP/2.0/UDP " + peer.sentBy() +
                             ";branch=z9hG4bKnocontact\r\nFrom: <sip:caller@" + peer.sentBy() +
                             ">;tag=nc1\r\nTo: <sip:" + kUser + "@127.0.0.1>";
    peer.send("INVITE " + head + "\r\nCall-ID: no-contact\r\nCSeq: 1 INVITE\r\n" +
              "Content-Type: application/sdp\r\nContent-Length: " + std::to_string(sdp.size()) + "\r\n\r\n" + sdp);
    ASSERT_TRUE(peer.next("SIP/2.0 180", "no-contact")) << "the call rings";
    ASSERT_EQ(pjsua_call_answer2(0, nullptr, 200, nullptr, nullptr), PJ_SUCCESS);
    const auto ok = peer.next("SIP/2.0 200", "no-contact");
    ASSERT_TRUE(ok) << "the 200";
    peer.send("ACK " + head + ";tag=" + toTagOf(*ok) + "\r\nCall-ID: no-contact\r\nCSeq: 1 ACK\r\n" +
              "Content-Length: 0\r\n\r\n");
    ASSERT_TRUE(observer_.waitForState(5)) << "the call is confirmed";
    app_hangup_call(1);
    ASSERT_TRUE(observer_.waitForState(6)) << "the call ended";
    EXPECT_FALSE(peer.next("BYE ", "no-contact", 1000ms)) << "a BYE went to the From URI";
}

}  // namespace
}  // namespace engine_test
