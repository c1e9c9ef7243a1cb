#include <gtest/gtest.h>

#include "EndpointFixture.h"
#include "engine/sip/sip_msg.h"

namespace {

class RequestCheckTest : public EndpointFixture {
protected:
    // The request line, then the usual headers from the peer, then `headers`,
    // then the body (with its Content-Length unless `headers` has one).
    std::string request(const std::string& requestLine, const std::string& method, const std::string& headers,
                        const std::string& body = "", const std::string& cseq = "1") {
        const std::string host = "127.0.0.1:" + std::to_string(peer.port());
        const std::string id = std::to_string(++n_);
        std::string t = requestLine +
                        "\r\n"
                        "Via: SIP/2.0/UDP " +
                        host + ";rport;branch=z9hG4bKcheck" + id +
                        "\r\n"
                        "Max-Forwards: 70\r\n"
                        "From: <sip:peer@127.0.0.1>;tag=p1\r\n"
                        "To: <sip:engine@127.0.0.1>\r\n"
                        "Call-ID: check-" +
                        id +
                        "\r\n"
                        "CSeq: " +
                        cseq + " " + method + "\r\n" + headers;
        if (headers.find("Content-Length") == std::string::npos)
            t += "Content-Length: " + std::to_string(body.size()) + "\r\n";
        return t + "\r\n" + body;
    }

private:
    int n_ = 0;
};

const std::string kSdp =
    "v=0\r\no=- 1 1 IN IP4 127.0.0.1\r\ns=-\r\nc=IN IP4 127.0.0.1\r\nt=0 0\r\n"
    "m=audio 4000 RTP/AVP 0\r\n";

TEST_F(RequestCheckTest, MalformedOrUnservableRequestsGetTheirRfcAnswer) {
    const std::string multipart =
        "--b1\r\nContent-Type: application/sdp\r\nContent-Type: text/plain\r\n\r\n" + kSdp + "\r\n--b1--\r\n";
    struct Case {
        const char* what;
        std::string text;
        int code;
        const char* unsupported;
    } cases[] = {
        {"SIP version 7.0", request("OPTIONS sip:engine@127.0.0.1 SIP/7.0", "OPTIONS", ""), 505, nullptr},
        {"unknown URI scheme", request("OPTIONS unknownscheme:engine@127.0.0.1 SIP/2.0", "OPTIONS", ""), 416, nullptr},
        {"tel URI", request("OPTIONS tel:+8610555 SIP/2.0", "OPTIONS", ""), 416, nullptr},
        {"unknown scheme whose URI libosip2 cannot read (RFC 4475 novelsc)",
         request("OPTIONS soap.beep://192.0.2.103:3002 SIP/2.0", "OPTIONS", ""), 416, nullptr},
        {"unknown extension required",
         request("OPTIONS sip:engine@127.0.0.1 SIP/2.0", "OPTIONS", "Require: nothingSupported\r\n"), 420,
         "nothingSupported"},
        {"one of two required extensions unknown",
         request("OPTIONS sip:engine@127.0.0.1 SIP/2.0", "OPTIONS", "Require: replaces, foo\r\nRequire: bar\r\n"), 420,
         "foo, bar"},
        // The method comes first (RFC 3261 8.2.1): one the engine does not
        // take is refused for that, whatever its URI, Require or body.
        {"unknown method with an unknown scheme and an unknown extension",
         request("FOOBAR unknownscheme:engine@127.0.0.1 SIP/2.0", "FOOBAR", "Require: foo\r\n"), 501, nullptr},
        {"MESSAGE with a multipart body (RFC 4475 mpart01)",
         request("MESSAGE sip:engine@127.0.0.1 SIP/2.0", "MESSAGE", "Content-Type: multipart/mixed;boundary=b1\r\n",
                 multipart),
         405, nullptr},
        {"INVITE without Contact (RFC 4475 inv2543) goes on to the handlers",
         request("INVITE sip:engine@127.0.0.1 SIP/2.0", "INVITE", "Content-Type: application/sdp\r\n", kSdp), 405,
         nullptr},
        {"CSeq beyond 2^31-1", request("OPTIONS sip:engine@127.0.0.1 SIP/2.0", "OPTIONS", "", "", "2147483648"), 400,
         nullptr},
        {"CSeq not a number", request("OPTIONS sip:engine@127.0.0.1 SIP/2.0", "OPTIONS", "", "", "1x"), 400, nullptr},
        {"negative Content-Length",
         request("OPTIONS sip:engine@127.0.0.1 SIP/2.0", "OPTIONS", "Content-Length: -5\r\n"), 400, nullptr},
        {"Content-Length not a number",
         request("OPTIONS sip:engine@127.0.0.1 SIP/2.0", "OPTIONS", "Content-Length: five\r\n"), 400, nullptr},
        {"Content-Length beyond the datagram",
         request("MESSAGE sip:engine@127.0.0.1 SIP/2.0", "MESSAGE",
                 "Content-Type: text/plain\r\nContent-Length: 9999\r\n", "hello"),
         400, nullptr},
        {"REGISTER with a Contact that cannot be read",
         request("REGISTER sip:127.0.0.1 SIP/2.0", "REGISTER", "Contact: <sip:a@127.0.0.1\r\n"), 400, nullptr},
        {"multipart body",
         request("INVITE sip:engine@127.0.0.1 SIP/2.0", "INVITE",
                 "Contact: <sip:peer@127.0.0.1>\r\nContent-Type: multipart/mixed;boundary=b1\r\n", multipart),
         415, nullptr},
        // A body the engine would read as a session description but cannot:
        // refused before anything reads it.
        {"INVITE with a body of another type (RFC 4475 invut)",
         request("INVITE sip:engine@127.0.0.1 SIP/2.0", "INVITE",
                 "Contact: <sip:peer@127.0.0.1>\r\nContent-Type: application/unknownformat\r\n",
                 "<audio>\r\n <pcmu port=\"443\"/>\r\n</audio>\r\n"),
         415, nullptr},
        {"INVITE with a compressed SDP",
         request("INVITE sip:engine@127.0.0.1 SIP/2.0", "INVITE",
                 "Contact: <sip:peer@127.0.0.1>\r\nContent-Type: application/sdp\r\ne: gzip\r\n", kSdp),
         415, nullptr},
        {"UPDATE with a text body",
         request("UPDATE sip:engine@127.0.0.1 SIP/2.0", "UPDATE", "Contact: <sip:peer@127.0.0.1>\r\nc: text/plain\r\n",
                 "hello"),
         415, nullptr},
        {"MESSAGE with a text body is not the engine's to read",
         request("MESSAGE sip:engine@127.0.0.1 SIP/2.0", "MESSAGE", "Content-Type: text/plain\r\n", "hello"), 405,
         nullptr},
        {"INVITE with SDP in identity coding",
         request("INVITE sip:engine@127.0.0.1 SIP/2.0", "INVITE",
                 "Contact: <sip:peer@127.0.0.1>\r\nContent-Type: Application/SDP\r\nContent-Encoding: identity\r\n",
                 kSdp),
         405, nullptr},
        // RFC 4475 regbadct: a URI with headers must be in angle brackets.
        {"REGISTER with a Contact URI outside brackets that carries headers",
         request("REGISTER sip:127.0.0.1 SIP/2.0", "REGISTER",
                 "Contact: sip:user@example.com?Route=%3Csip:sip.example.com%3E\r\n"),
         400, nullptr},
        // RFC 4475 cparam01, cparam02, regescrt: all valid.
        {"REGISTER with a Contact parameter outside brackets",
         request("REGISTER sip:127.0.0.1 SIP/2.0", "REGISTER",
                 "Contact: sip:+19725552222@gw1.example.net;unknownparam\r\n"),
         200, nullptr},
        {"REGISTER with a URI parameter inside brackets",
         request("REGISTER sip:127.0.0.1 SIP/2.0", "REGISTER",
                 "Contact: <sip:+19725552222@gw1.example.net;unknownparam>\r\n"),
         200, nullptr},
        {"REGISTER with URI headers inside brackets",
         request("REGISTER sip:127.0.0.1 SIP/2.0", "REGISTER",
                 "Contact: <sip:user@example.com?Route=%3Csip:sip.example.com%3E>\r\n"),
         200, nullptr},
        // What passes every check goes on to the handlers as before.
        {"unknown method", request("FOOBAR sip:engine@127.0.0.1 SIP/2.0", "FOOBAR", ""), 501, nullptr},
        {"known method the engine does not take", request("SUBSCRIBE sip:engine@127.0.0.1 SIP/2.0", "SUBSCRIBE", ""),
         405, nullptr},
        {"CSeq at 2^31-1, sips URI, known extension",
         request("REGISTER sips:127.0.0.1 SIP/2.0", "REGISTER", "Require: replaces\r\n", "", "2147483647"), 200,
         nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SipMsgPtr resp = exchange(c.text);
        ASSERT_TRUE(resp);
        EXPECT_EQ(resp->status_code, c.code);
        std::string unsupported;
        osip_header_t* h = nullptr;
        for (int pos = 0; (pos = osip_message_header_get_byname(resp.get(), "Unsupported", pos, &h)) >= 0; ++pos)
            unsupported += (unsupported.empty() ? "" : ", ") + std::string(h->hvalue ? h->hvalue : "");
        EXPECT_EQ(unsupported, c.unsupported ? c.unsupported : "");
        osip_accept_t* accept = nullptr;
        const bool hasAccept = osip_message_get_accept(resp.get(), 0, &accept) >= 0 && accept;
        EXPECT_EQ(hasAccept, c.code == 415);
        if (hasAccept) {
            EXPECT_STREQ(accept->type, "application");
            EXPECT_STREQ(accept->subtype, "sdp");
            osip_accept_encoding_t* coding = nullptr;
            ASSERT_GE(osip_message_get_accept_encoding(resp.get(), 0, &coding), 0);
            EXPECT_STREQ(coding->element, "identity");
        }
        EXPECT_FALSE(peer.receiveNow()) << "one answer only";
    }
}

// However its lines end, a multipart request of a method the engine takes
// is refused 415 with its body unread; one whose request line is split by a
// blank line gets nothing.
TEST_F(RequestCheckTest, MultipartInAnyLineLayoutIsRefusedUnread) {
    const std::string body = "--b1\r\nContent-Type: text/plain\r\nContent-Type: text/html\r\n\r\nhi\r\n--b1--\r\n";
    auto withEnds = [](std::string text, const std::string& end) {
        const size_t head = text.find("\r\n\r\n") + 4;
        std::string out;
        for (size_t at = 0; at < head;) {
            const size_t eol = text.find("\r\n", at);
            out += text.substr(at, eol - at) + end;
            at = eol + 2;
        }
        return out + text.substr(head);
    };
    const std::string line = "INFO sip:engine@127.0.0.1 SIP/2.0";
    const std::string type = "Content-Type: multipart/mixed;boundary=b1\r\n";
    struct Case {
        const char* what;
        std::string text;
        int code;  // 0: no answer
    } cases[] = {
        {"bare CR before the type", request(line, "INFO", "X-A: b\r" + type, body), 415},
        {"LF only", withEnds(request(line, "INFO", type, body), "\n"), 415},
        {"CR only", withEnds(request(line, "INFO", type, body), "\r"), 415},
        {"folded type", request(line, "INFO", "Content-Type:\r\n multipart/mixed;\r\n boundary=b1\r\n", body), 415},
        {"blank line inside the request line", request("INFO sip:engine@127.0.0.1\n\n SIP/2.0", "INFO", type, body), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SipMsgPtr resp = exchange(c.text);
        if (c.code == 0) {
            EXPECT_FALSE(resp);
            continue;
        }
        ASSERT_TRUE(resp);
        EXPECT_EQ(resp->status_code, c.code);
    }
}

TEST_F(RequestCheckTest, RefusedAckGetsNoAnswer) {
    peer.sendTo(request("ACK sip:engine@127.0.0.1 SIP/7.0", "ACK", ""), engineAddr());
    peer.sendTo(request("ACK unknownscheme:x SIP/2.0", "ACK", "Require: foo\r\n"), engineAddr());
    pump();
    EXPECT_FALSE(peer.receiveNow());
}

}  // namespace
