// Requests the running engine cannot take, as its peer sees the answers: a
// body it cannot read is refused 415 before any call rings, a malformed
// request gets a 400 that names the fault.
#include "EngineFixture.h"

using namespace std::chrono_literals;

namespace engine_test {
namespace {

TEST_F(EngineFixture, UnreadableOrMalformedRequestsAreRefusedBeforeAnyCallRings) {
    startRegistered();
    const sockaddr_in engine = engineAddress();
    const std::string host = "127.0.0.1:" + std::to_string(service_.port());
    const std::string sdp =
        "v=0\r\no=- 1 1 IN IP4 127.0.0.1\r\ns=-\r\nc=IN IP4 127.0.0.1\r\nt=0 0\r\n"
        "m=audio 40000 RTP/AVP 18\r\na=rtpmap:18 G729/8000\r\n";
    struct Case {
        const char* id;
        const char* method;
        std::string to;
        std::string contact;
        std::string headers;
        std::string body;
        const char* status;     // the status line the peer must get
        const char* mustCarry;  // a header line the answer must carry, or null
    } cases[] = {
        {"text-body", "INVITE", "<sip:u@127.0.0.1>", "<sip:peer@" + host + ">", "Content-Type: text/plain\r\n", "hello",
         "SIP/2.0 415 Unsupported Media Type", "Accept: application/sdp"},
        {"gzip-sdp", "INVITE", "<sip:u@127.0.0.1>", "<sip:peer@" + host + ">",
         "Content-Type: application/sdp\r\nContent-Encoding: gzip\r\n", sdp, "SIP/2.0 415 Unsupported Media Type",
         "Accept-Encoding: identity"},
        {"open-quote", "INVITE", "\"Mr. J. User <sip:u@127.0.0.1>", "<sip:peer@" + host + ">",
         "Content-Type: application/sdp\r\n", sdp, "SIP/2.0 400 Unbalanced Quotes in To", nullptr},
        {"contact-headers", "REGISTER", "<sip:u@127.0.0.1>", "sip:peer@" + host + "?Route=%3Csip:x%3E", "", "",
         "SIP/2.0 400 Bad Contact Header", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        const std::string callId = std::string("refusal-") + c.id;
        std::string t = std::string(c.method) + " sip:" + kUser + "@127.0.0.1 SIP/2.0\r\n";
        t += "Via: SIP/2.0/UDP " + host + ";branch=z9hG4bK" + callId + "\r\n";
        t += "Max-Forwards: 70\r\nFrom: <sip:peer@" + host + ">;tag=1\r\nTo: " + c.to + "\r\n";
        t += "Call-ID: " + callId + "\r\nCSeq: 1 " + c.method + "\r\nContact: " + c.contact + "\r\n" + c.headers;
        t += "Content-Length: " + std::to_string(c.body.size()) + "\r\n\r\n" + c.body;
        peer_->sendRequest(t, engine, kUser, true);
        std::string answer;
        const bool answered = service_.waitFor(
            [&](const auto& ds) {
                for (const auto& d : ds)
                    if (d.text.rfind("SIP/2.0", 0) == 0 && d.text.find(callId) != std::string::npos) {
                        answer = d.text;
                        return true;
                    }
                return false;
            },
            5s);
        ASSERT_TRUE(answered) << "an answer to " << callId;
        EXPECT_EQ(answer.substr(0, answer.find("\r\n")), c.status);
        if (c.mustCarry) {
            EXPECT_NE(answer.find(std::string("\r\n") + c.mustCarry + "\r\n"), std::string::npos) << answer;
        }
    }
    EXPECT_TRUE(observer_.incoming().empty());
    EXPECT_TRUE(observer_.states().empty());
    for (const auto& d : service_.datagrams()) {
        EXPECT_NE(d.text.rfind("SIP/2.0 100", 0), 0u) << "nothing was tried";
        EXPECT_NE(d.text.rfind("SIP/2.0 180", 0), 0u) << "nothing rang";
    }
}

}  // namespace
}  // namespace engine_test
