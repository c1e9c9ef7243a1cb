#include <gtest/gtest.h>

#include "engine/sip/sip_auth.h"

namespace {

TEST(DigestAuth, MatchesTheRfc2617Example)
{
    EXPECT_EQ(sip_digest_response("Mufasa", "testrealm@host.com", "Circle Of Life", "GET", "/dir/index.html",
                                  "dcd98b7102dd2f0e8b11d0f600bfb0c093", "auth", "00000001", "0a4f113b"),
              "6629fae49393a05397450978507c4ef1");
}

std::string registerRequest()
{
    return "REGISTER sip:sip.example.com SIP/2.0\r\n"
           "Via: SIP/2.0/UDP 127.0.0.1:6070;rport;branch=z9hG4bKfirst\r\n"
           "From: <sip:1001@sip.example.com>;tag=a\r\n"
           "To: <sip:1001@sip.example.com>\r\n"
           "Call-ID: c1\r\n"
           "CSeq: 1 REGISTER\r\n"
           "Content-Length: 0\r\n\r\n";
}

std::string challenge(int code, const std::string& realm, const std::string& extra = "")
{
    const std::string header = code == 401 ? "WWW-Authenticate" : "Proxy-Authenticate";
    return "SIP/2.0 " + std::to_string(code) + " Unauthorized\r\n"
           "Via: SIP/2.0/UDP 127.0.0.1:6070;rport;branch=z9hG4bKfirst\r\n"
           "From: <sip:1001@sip.example.com>;tag=a\r\n"
           "To: <sip:1001@sip.example.com>;tag=b\r\n"
           "Call-ID: c1\r\n"
           "CSeq: 1 REGISTER\r\n"
        + header + ": Digest realm=\"" + realm + "\", nonce=\"n0nce\", qop=\"auth\"" + extra + "\r\n"
           "Content-Length: 0\r\n\r\n";
}

// Only the configured realm is answered, without regard to case.
TEST(DigestAuth, AnswersOnlyTheConfiguredRealm)
{
    struct Case {
        const char* name;
        int code;
        std::string challengeRealm;
        std::string credRealm;
        std::string extra;
        bool answered;
    } cases[] = {
        {"same realm", 401, "sip.example.com", "sip.example.com", "", true},
        {"realm differs in case", 401, "SIP.Example.COM", "sip.example.com", "", true},
        {"proxy challenge", 407, "sip.example.com", "sip.example.com", "", true},
        {"other realm", 401, "elsewhere.invalid", "sip.example.com", "", false},
        {"wildcard credential", 401, "anything", "*", "", true},
        {"unsupported algorithm", 401, "sip.example.com", "sip.example.com", ", algorithm=SHA-256", false},
    };
    const std::string reqText = registerRequest();
    SipMsgPtr req = sip_msg_parse(reqText.data(), reqText.size());
    ASSERT_TRUE(req);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string chalText = challenge(c.code, c.challengeRealm, c.extra);
        SipMsgPtr chal = sip_msg_parse(chalText.data(), chalText.size());
        ASSERT_TRUE(chal);
        SipMsgPtr retry = sip_auth_answer_challenge(req.get(), chal.get(), {{c.credRealm, "1001", "secret"}});
        EXPECT_EQ(static_cast<bool>(retry), c.answered);
        if (!retry)
            continue;
        const std::string text = sip_msg_print(retry.get());
        const std::string header = c.code == 401 ? "Authorization: Digest" : "Proxy-Authorization: Digest";
        EXPECT_NE(text.find(header), std::string::npos) << text;
        EXPECT_NE(text.find("CSeq: 2 REGISTER"), std::string::npos);
        EXPECT_NE(sip_msg_top_branch(retry.get()), "z9hG4bKfirst");
        EXPECT_NE(text.find("qop=auth"), std::string::npos);
    }
}

TEST(DigestAuth, ResponseValueVerifiesOnTheServerSide)
{
    const std::string reqText = registerRequest();
    const std::string chalText = challenge(401, "sip.example.com");
    SipMsgPtr req = sip_msg_parse(reqText.data(), reqText.size());
    SipMsgPtr chal = sip_msg_parse(chalText.data(), chalText.size());
    SipMsgPtr retry = sip_auth_answer_challenge(req.get(), chal.get(), {{"sip.example.com", "1001", "secret"}});
    ASSERT_TRUE(retry);
    osip_authorization_t* auth = nullptr;
    ASSERT_GE(osip_message_get_authorization(retry.get(), 0, &auth), 0);
    const std::string expected =
        sip_digest_response("1001", "sip.example.com", "secret", "REGISTER", "sip:sip.example.com", "n0nce", "auth",
                            auth->nonce_count, sip_unquote(auth->cnonce));
    EXPECT_EQ(sip_unquote(auth->response), expected);
}

} // namespace
