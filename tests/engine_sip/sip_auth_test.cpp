#include <gtest/gtest.h>

#include "engine/sip/sip_auth.h"

namespace {

TEST(DigestAuth, MatchesTheRfc2617Example) {
    EXPECT_EQ(sip_digest_response("Mufasa", "testrealm@host.com", "Circle Of Life", "GET", "/dir/index.html",
                                  "dcd98b7102dd2f0e8b11d0f600bfb0c093", "auth", "00000001", "0a4f113b"),
              "6629fae49393a05397450978507c4ef1");
}

SipRequest registerRequest() {
    SipRequest req("REGISTER", "sip:sip.example.com");
    req.add("Via", "SIP/2.0/UDP 127.0.0.1:6070;rport;branch=z9hG4bKfirst");
    req.add("From", "<sip:1001@sip.example.com>;tag=a");
    req.add("To", "<sip:1001@sip.example.com>");
    req.add("Call-ID", "c1");
    req.add("CSeq", "1 REGISTER");
    return req;
}

std::string challenge(int code, const std::string& realm, const std::string& extra = "") {
    const std::string header = code == 401 ? "WWW-Authenticate" : "Proxy-Authenticate";
    return "SIP/2.0 " + std::to_string(code) +
           " Unauthorized\r\n"
           "Via: SIP/2.0/UDP 127.0.0.1:6070;rport;branch=z9hG4bKfirst\r\n"
           "From: <sip:1001@sip.example.com>;tag=a\r\n"
           "To: <sip:1001@sip.example.com>;tag=b\r\n"
           "Call-ID: c1\r\n"
           "CSeq: 1 REGISTER\r\n" +
           header + ": Digest realm=\"" + realm + "\", nonce=\"n0nce\", qop=\"auth\"" + extra +
           "\r\n"
           "Content-Length: 0\r\n\r\n";
}

// Only the configured realm is answered, without regard to case.
TEST(DigestAuth, AnswersOnlyTheConfiguredRealm) {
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
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string chalText = challenge(c.code, c.challengeRealm, c.extra);
        SipMsgPtr chal = sip_msg_parse(chalText.data(), chalText.size());
        ASSERT_TRUE(chal);
        SipRequest retry = registerRequest();
        const bool answered = sip_auth_answer_challenge(retry, chal.get(), {{c.credRealm, "1001", "secret"}});
        EXPECT_EQ(answered, c.answered);
        if (!answered) {
            EXPECT_EQ(retry.print(), registerRequest().print());
            continue;
        }
        const std::string text = retry.print();
        const std::string header = c.code == 401 ? "Authorization: Digest" : "Proxy-Authorization: Digest";
        EXPECT_NE(text.find(header), std::string::npos) << text;
        EXPECT_NE(text.find("CSeq: 2 REGISTER"), std::string::npos);
        EXPECT_NE(retry.branch(), "z9hG4bKfirst");
        EXPECT_NE(text.find("qop=auth"), std::string::npos);
    }
}

// The Authorization header of a printed request, parsed as a server would.
osip_authorization_t* authorizationOf(const SipRequest& req, SipMsgPtr& holder) {
    const std::string text = req.print();
    holder = sip_msg_parse(text.data(), text.size());
    osip_authorization_t* auth = nullptr;
    if (!holder || osip_message_get_authorization(holder.get(), 0, &auth) < 0) return nullptr;
    return auth;
}

TEST(DigestAuth, ResponseValueVerifiesOnTheServerSide) {
    const std::string chalText = challenge(401, "sip.example.com");
    SipMsgPtr chal = sip_msg_parse(chalText.data(), chalText.size());
    SipRequest retry = registerRequest();
    ASSERT_TRUE(sip_auth_answer_challenge(retry, chal.get(), {{"sip.example.com", "1001", "secret"}}));
    SipMsgPtr parsed;
    osip_authorization_t* auth = authorizationOf(retry, parsed);
    ASSERT_NE(auth, nullptr);
    const std::string expected =
        sip_digest_response("1001", "sip.example.com", "secret", "REGISTER", "sip:sip.example.com", "n0nce", "auth",
                            auth->nonce_count, sip_unquote(auth->cnonce));
    EXPECT_EQ(sip_unquote(auth->response), expected);
}

// Later requests carry the last challenge's credentials, the nonce count
// advancing, each verifiable on its own.
TEST(DigestAuth, LaterRequestsReuseTheChallengeWithTheNextNonceCount) {
    const std::string chalText = challenge(401, "sip.example.com");
    SipMsgPtr chal = sip_msg_parse(chalText.data(), chalText.size());
    SipAuthSession session({{"sip.example.com", "1001", "secret"}});
    SipRequest fresh = registerRequest();
    session.authorize(fresh);
    EXPECT_EQ(fresh.get("Authorization"), nullptr);  // nothing before a challenge
    SipRequest first = registerRequest();
    ASSERT_TRUE(session.answer(first, chal.get()));
    for (const char* nc : {"00000002", "00000003"}) {
        SipRequest refresh = registerRequest();
        session.authorize(refresh);
        SipMsgPtr parsed;
        osip_authorization_t* auth = authorizationOf(refresh, parsed);
        ASSERT_NE(auth, nullptr);
        EXPECT_STREQ(auth->nonce_count, nc);
        EXPECT_EQ(sip_unquote(auth->response),
                  sip_digest_response("1001", "sip.example.com", "secret", "REGISTER", "sip:sip.example.com", "n0nce",
                                      "auth", nc, sip_unquote(auth->cnonce)));
        EXPECT_EQ(refresh.all("Authorization").size(), 1u);
    }
    const std::string staleText = challenge(401, "sip.example.com", ", stale=true");
    SipMsgPtr stale = sip_msg_parse(staleText.data(), staleText.size());
    EXPECT_TRUE(SipAuthSession::is_stale(stale.get()));
    EXPECT_FALSE(SipAuthSession::is_stale(chal.get()));
}

}  // namespace
