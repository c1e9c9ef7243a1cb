// The test registrar tells a refreshed binding from a new one by comparing
// Contact URIs as RFC 3261 19.1.4 does, not as text. A phone on a plain UDP
// socket registers one Contact, then another, then removes the second.
#include <gtest/gtest.h>

#include <string>

#include "UdpPeer.h"
#include "engine/sip/sip_auth.h"
#include "localservice/sip/SipTestService.h"
#include "localservice/sip/SipText.h"

namespace {

const char* kPassword = "pa55word";

class RegistrarPhone {
public:
    RegistrarPhone(sipservice::SipTestService& service, std::string user) : service_(service), user_(std::move(user)) {}

    // Sends a REGISTER with this Contact value and its Expires header, with
    // credentials once a challenge gave a nonce; returns the final answer.
    std::optional<sipservice::SipText> send(const std::string& contact, int expires) {
        const int cseq = ++cseq_;
        const std::string uri = "sip:127.0.0.1:" + std::to_string(service_.port());
        std::string text = "REGISTER " + uri +
                           " SIP/2.0\r\nVia: SIP/2.0/UDP 127.0.0.1:" + std::to_string(socket_.port()) +
                           ";rport;branch=z9hG4bKmatch" + std::to_string(cseq) + user_ +
                           "\r\nMax-Forwards: 70\r\nFrom: <sip:" + user_ + "@127.0.0.1>;tag=m1\r\nTo: <sip:" + user_ +
                           "@127.0.0.1>\r\nCall-ID: match-" + user_ + "\r\nCSeq: " + std::to_string(cseq) +
                           " REGISTER\r\nContact: " + contact + "\r\nExpires: " + std::to_string(expires) + "\r\n";
        if (!nonce_.empty()) {
            const std::string nc = "00000001";
            const std::string cnonce = "c0ffee";
            text += "Authorization: Digest username=\"" + user_ + "\", realm=\"127.0.0.1\", nonce=\"" + nonce_ +
                    "\", uri=\"" + uri + "\", response=\"" +
                    sip_digest_response(user_, "127.0.0.1", kPassword, "REGISTER", uri, nonce_, "auth", nc, cnonce) +
                    "\", qop=auth, nc=" + nc + ", cnonce=\"" + cnonce + "\", algorithm=MD5\r\n";
        }
        text += "Content-Length: 0\r\n\r\n";
        socket_.sendTo(text, loopback(service_.port()));
        const std::string key = std::to_string(cseq) + " REGISTER";
        for (int i = 0; i < 20; ++i) {
            const auto bytes = socket_.receive(1000);
            if (!bytes) continue;
            auto answer = sipservice::parseSipText(asText(*bytes));
            if (answer && answer->header("CSeq").value_or("") == key) return answer;
        }
        return std::nullopt;
    }

    // Takes the registrar's nonce from a first, unauthorised REGISTER.
    bool challenge() {
        const auto answer = send("<sip:" + user_ + "@127.0.0.1:5070>", 0);
        if (!answer || answer->statusCode() != 401) return false;
        nonce_ = sipservice::paramOf(answer->header("WWW-Authenticate").value_or(""), "nonce");
        return !nonce_.empty();
    }

private:
    sipservice::SipTestService& service_;
    std::string user_;
    UdpPeer socket_;
    int cseq_ = 0;
    std::string nonce_;
};

int contactLines(const sipservice::SipText& answer) {
    return static_cast<int>(answer.all("Contact").size());
}

TEST(RegistrarContactMatch, ContactsAreComparedAsSipUris) {
    struct Case {
        const char* first;
        const char* second;
        bool same;
    };
    const Case cases[] = {
        {"<sip:a@Host:5070>", "<sip:a@host:5070>", true},
        {"<SIP:a@host:5070>", "<sip:a@HOST:5070>", true},
        {"<sip:a@host:5070>", "<sip:A@host:5070>", false},  // the user is case-sensitive
        {"<sip:a:pw@host:5070>", "<sip:a:PW@host:5070>", false},
        {"<sip:a@host:5070>", "<sips:a@host:5070>", false},
        {"<sip:a@host>", "<sip:a@host:5060>", false},  // a default port is still a port
        {"<sip:a@host:5070>", "<sip:host:5070>", false},
        {"<sip:%61@host:5070>", "<sip:a@host:5070>", true},
        {"<sip:a@host:5070;transport=udp>", "<sip:a@HOST:5070;Transport=UDP>", true},
        {"<sip:a@Host:5070>", "<sip:a@host:5070;transport=udp>", false},  // either one names a transport
        {"<sip:a@host:5070;transport=tcp>", "<sip:a@host:5070;transport=udp>", false},
        {"<sip:a@host:5070;user=phone>", "<sip:a@host:5070>", false},
        {"<sip:a@host:5070>", "<sip:a@host:5070;ttl=1>", false},
        {"<sip:a@host:5070;method=INVITE>", "<sip:a@host:5070>", false},
        {"<sip:a@host:5070>", "<sip:a@host:5070;maddr=192.0.2.1>", false},
        {"<sip:a@host:5070;maddr=192.0.2.1>", "<sip:a@host:5070;MADDR=192.0.2.1>", true},
        {"<sip:a@host:5070;ob>", "<sip:a@host:5070>", true},  // others count only where both have them
        {"<sip:a@host:5070;x=1;y=2>", "<sip:a@host:5070;Y=2;X=1>", true},
        {"<sip:a@host:5070;x=1>", "<sip:a@host:5070;x=2>", false},
        {"<sip:a@host:5070;lr>", "<sip:a@host:5070;lr=on>", false},
        {"<sip:a@host:5070?subject=hi>", "<sip:a@host:5070>", false},
        {"<sip:a@host:5070>;q=0.5", "sip:a@host:5070;q=0.7", true},
        {"\"A\" <sip:a@host:5070;transport=udp>", "<sip:a@HOST:5070;transport=udp>", true},
        // Without angle brackets the parameters are the Contact's, not the URI's.
        {"<sip:a@host:5070;transport=udp>", "sip:a@host:5070;transport=udp", false},
    };
    sipservice::SipTestService service;
    const auto userOf = [&](const Case& c) { return "1380013" + std::to_string(8000 + (&c - cases)); };
    for (const Case& c : cases) service.addAccount(userOf(c), kPassword);
    ASSERT_TRUE(service.start());
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.first) + " / " + c.second);
        const std::string user = userOf(c);
        RegistrarPhone phone(service, user);
        ASSERT_TRUE(phone.challenge());
        const auto first = phone.send(c.first, 300);
        ASSERT_TRUE(first);
        ASSERT_EQ(first->statusCode(), 200);
        EXPECT_EQ(contactLines(*first), 1);
        const auto second = phone.send(c.second, 300);
        ASSERT_TRUE(second);
        ASSERT_EQ(second->statusCode(), 200);
        EXPECT_EQ(contactLines(*second), c.same ? 1 : 2);
        EXPECT_EQ(service.bindings(user).size(), c.same ? 1u : 2u);
        // Removing the second takes the first along when they are the same.
        const auto removed = phone.send(c.second, 0);
        ASSERT_TRUE(removed);
        ASSERT_EQ(removed->statusCode(), 200);
        EXPECT_EQ(contactLines(*removed), c.same ? 0 : 1);
        EXPECT_EQ(service.bindings(user).size(), c.same ? 0u : 1u);
    }
}

}  // namespace
