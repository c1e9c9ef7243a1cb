#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "EndpointFixture.h"
#include "engine/pjsua/account_registration.h"
#include "localservice/sip/SipTestService.h"
#include "localservice/sip/SipText.h"

using sipservice::ReceivedDatagram;
using sipservice::RegistrarBehaviour;

namespace {

const char* kUser = "13800138000";
const char* kPassword = "pa55word";

class RegistrationTest : public EndpointFixture {
protected:
    void SetUp() override {
        EndpointFixture::SetUp();
        service.addAccount(kUser, kPassword);
        ASSERT_TRUE(service.start());
    }
    void TearDown() override {
        account.reset();
        EndpointFixture::TearDown();
        service.stop();
    }
    void makeAccount(const std::string& realm = "127.0.0.1", int regTimeout = 300) {
        PjsuaAccountSettings s;
        s.reg_timeout = regTimeout;
        s.id = std::string("sip:") + kUser + "@127.0.0.1";
        s.reg_uri = "sip:127.0.0.1:" + std::to_string(service.port());
        s.creds = {{realm, kUser, kPassword}};
        s.reg_first_retry_interval = 60;
        s.user_agent = "PJSUA v2.4 test";
        account = std::make_unique<PjsuaAccount>(endpt.get(), 0, s,
                                                 [this](int) { reports.push_back(account->state().status); });
        account->set_transport(udp);
    }
    // Handles events until pred holds; the far end answers on its own thread,
    // so this waits for its datagrams (bounded), never for a timer.
    template <typename Pred>
    bool pumpUntil(Pred pred) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!pred()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            endpt->handle_events(2);
        }
        return true;
    }
    int registers() { return service.countRequests("REGISTER"); }
    // Moves the driven clock and lets due timers run.
    void advanceSeconds(double s) { advance(static_cast<long>(s * 1000)); }

    sipservice::SipTestService service;
    std::unique_ptr<PjsuaAccount> account;
    std::vector<int> reports;
};

TEST_F(RegistrationTest, ChallengeThenSuccessIsReportedOnceWith200) {
    makeAccount("127.0.0.1");
    ASSERT_EQ(account->set_registration(true), PJ_SUCCESS);
    ASSERT_TRUE(pumpUntil([&] { return !reports.empty(); }));
    EXPECT_EQ(reports, std::vector<int>{200});
    EXPECT_TRUE(service.isRegistered(kUser));
    EXPECT_EQ(account->state().expires, 300);

    const auto all = service.datagrams();
    ASSERT_EQ(all.size(), 2u);
    const auto first = sipservice::parseSipText(all[0].text);
    const auto second = sipservice::parseSipText(all[1].text);
    ASSERT_TRUE(first && second);
    EXPECT_FALSE(first->header("Authorization"));
    EXPECT_TRUE(second->header("Authorization"));
    const std::string via = first->header("Via").value_or("");
    EXPECT_NE(via.find(";rport"), std::string::npos) << via;
    EXPECT_NE(via.find("branch=z9hG4bK"), std::string::npos) << via;
    EXPECT_EQ(first->header("Expires").value_or(""), "300");
    EXPECT_EQ(first->header("Max-Forwards").value_or(""), "70");
    EXPECT_EQ(first->header("User-Agent").value_or(""), "PJSUA v2.4 test");
    EXPECT_NE(first->header("Contact").value_or("").find(std::string("sip:") + kUser + "@127.0.0.1:"),
              std::string::npos);
}

// Every failure is retried: 60 s after the first, 300 s after each next. A
// server that is still provisioning the account answers 403 or 404 for a
// while; a challenge the credentials cannot answer is a failure too.
TEST_F(RegistrationTest, EveryFailureIsRetriedAfter60ThenEvery300Seconds) {
    struct Case {
        int scripted;  // answer of every REGISTER, 0: the behaviour's
        RegistrarBehaviour behaviour;
        int reported;
    };
    const Case cases[] = {
        {403, RegistrarBehaviour::Normal, 403},   {404, RegistrarBehaviour::Normal, 404},
        {408, RegistrarBehaviour::Normal, 408},   {500, RegistrarBehaviour::Normal, 500},
        {503, RegistrarBehaviour::Normal, 503},   {603, RegistrarBehaviour::Normal, 603},
        {0, RegistrarBehaviour::WrongRealm, 401},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reported);
        account.reset();
        reports.clear();
        service.clearDatagrams();
        service.setRegisterAnswer(c.scripted);
        service.setBehaviour(c.behaviour);
        makeAccount();
        account->set_registration(true);
        ASSERT_TRUE(pumpUntil([&] { return reports.size() == 1; }));
        EXPECT_EQ(reports[0], c.reported);
        EXPECT_EQ(registers(), 1);
        advanceSeconds(59.9);
        EXPECT_EQ(registers(), 1);
        advanceSeconds(0.1);
        ASSERT_TRUE(pumpUntil([&] { return reports.size() == 2; }));
        EXPECT_EQ(registers(), 2);
        advanceSeconds(299.9);
        EXPECT_EQ(registers(), 2);
        advanceSeconds(0.1);
        ASSERT_TRUE(pumpUntil([&] { return reports.size() == 3; }));
        EXPECT_EQ(reports, (std::vector<int>(3, c.reported)));

        // Once the server takes the account the next retry succeeds.
        service.setRegisterAnswer(0);
        service.setBehaviour(RegistrarBehaviour::Normal);
        advanceSeconds(300);
        ASSERT_TRUE(pumpUntil([&] { return reports.size() == 4; }));
        EXPECT_EQ(reports.back(), 200);
    }
}

// 423: the registrar's Min-Expires is asked for at once.
TEST_F(RegistrationTest, IntervalTooBriefTakesMinExpiresAtOnce) {
    service.setRegisterAnswer(423, "Min-Expires: 600\r\n", 1);
    makeAccount();
    account->set_registration(true);
    ASSERT_TRUE(pumpUntil([&] { return !reports.empty(); }));
    EXPECT_EQ(reports, std::vector<int>{200});
    const auto all = service.datagrams();
    ASSERT_GE(all.size(), 2u);
    EXPECT_NE(all[0].text.find("\r\nExpires: 300\r\n"), std::string::npos);
    EXPECT_NE(all[1].text.find("\r\nExpires: 600\r\n"), std::string::npos);
}

// A refresh carries the last challenge's credentials, the nonce count
// advanced: the registrar takes it without a new 401.
TEST_F(RegistrationTest, RefreshCarriesCredentialsAndNeedsNoNewChallenge) {
    makeAccount();
    account->set_registration(true);
    ASSERT_TRUE(pumpUntil([&] { return !reports.empty(); }));
    EXPECT_EQ(registers(), 2);  // the 401 round trip, once
    service.clearDatagrams();
    advanceSeconds(295);
    ASSERT_TRUE(pumpUntil([&] { return reports.size() == 2; }));
    EXPECT_EQ(reports, (std::vector<int>{200, 200}));
    ASSERT_EQ(registers(), 1);
    std::string refresh;
    for (const auto& d : service.datagrams())
        if (d.text.rfind("REGISTER ", 0) == 0) refresh = d.text;
    EXPECT_NE(refresh.find("nc=00000002"), std::string::npos) << refresh;

    // The unregistration too.
    service.clearDatagrams();
    account->set_registration(false);
    ASSERT_TRUE(pumpUntil([&] { return reports.size() == 3; }));
    EXPECT_EQ(reports.back(), 200);
    EXPECT_EQ(registers(), 1);
    EXPECT_FALSE(service.isRegistered(kUser));
}

// The registrar sees us elsewhere (a NAT): we register that address and
// remove the binding of the one we named first, so the registrar holds only
// the address it can reach us at.
TEST_F(RegistrationTest, ReceivedAndRportRewriteTheContactAndRemoveTheOldBinding) {
    const std::string local = std::string("sip:") + kUser + "@127.0.0.1:" + std::to_string(udp->local_port());
    const std::string seen = std::string("sip:") + kUser + "@192.0.2.7:40000";
    service.setSeenAddress("192.0.2.7", 40000);
    makeAccount();
    account->set_registration(true);
    ASSERT_TRUE(pumpUntil([&] { return !reports.empty() && registers() == 4; }));
    // Both sides done with the removal before the clock moves: the
    // registrar holds one binding and the engine has taken its answer.
    ASSERT_TRUE(pumpUntil([&] { return service.bindings(kUser).size() == 1; }))
        << "the registrar still holds " << service.bindings(kUser).size() << " bindings";
    ASSERT_TRUE(pumpUntil([&] { return account->stale_contacts().empty(); }))
        << "the engine still waits for the removal of the first binding";
    EXPECT_EQ(reports, std::vector<int>{200});
    EXPECT_EQ(service.bindings(kUser), std::vector<std::string>{seen});
    const auto all = service.datagrams();
    ASSERT_EQ(all.size(), 4u);  // challenged, registered, registered with the address seen, old one removed
    EXPECT_NE(all[1].text.find("\r\nContact: <" + local + ">\r\n"), std::string::npos);
    EXPECT_NE(all[2].text.find("\r\nContact: <" + seen + ">\r\n"), std::string::npos);
    EXPECT_NE(all[3].text.find("\r\nContact: <" + local + ">\r\nExpires: 0\r\n"), std::string::npos) << all[3].text;
    EXPECT_EQ(account->contact_hostport(), "192.0.2.7:40000");
    EXPECT_EQ(account->state().expires, 300);

    // A registrar that sees us where our Contact says changes nothing more.
    service.clearDatagrams();
    advanceSeconds(295);
    ASSERT_TRUE(pumpUntil([&] { return reports.size() == 2; }));
    EXPECT_EQ(registers(), 1);
    EXPECT_EQ(service.bindings(kUser), std::vector<std::string>{seen});

    // The NAT maps us anew: the next refresh moves the binding along.
    const std::string moved = std::string("sip:") + kUser + "@192.0.2.8:40002";
    service.setSeenAddress("192.0.2.8", 40002);
    service.clearDatagrams();
    advanceSeconds(295);
    ASSERT_TRUE(pumpUntil([&] { return reports.size() == 3 && registers() == 3; }));
    ASSERT_TRUE(pumpUntil([&] { return service.bindings(kUser).size() == 1; }));
    EXPECT_EQ(service.bindings(kUser), std::vector<std::string>{moved});

    // Unregistering leaves nothing behind.
    account->set_registration(false);
    ASSERT_TRUE(pumpUntil([&] { return reports.size() == 4; }));
    EXPECT_EQ(reports.back(), 200);
    EXPECT_TRUE(service.bindings(kUser).empty());
}

// The REGISTER as peers expect it, line by line.
TEST_F(RegistrationTest, RegisterHeaderLinesAreCanonical) {
    makeAccount();
    account->set_registration(true);
    ASSERT_TRUE(pumpUntil([&] { return !reports.empty(); }));
    const std::string text = service.datagrams()[0].text;
    const auto parsed = sipservice::parseSipText(text);
    ASSERT_TRUE(parsed);
    std::vector<std::string> names;
    for (const auto& h : parsed->headers) names.push_back(h.first);
    EXPECT_EQ(names, (std::vector<std::string>{"Via", "Max-Forwards", "From", "To", "Call-ID", "CSeq", "User-Agent",
                                               "Contact", "Expires", "Content-Length"}));
    const std::string port = std::to_string(udp->local_port());
    EXPECT_EQ(text.rfind("REGISTER sip:127.0.0.1:" + std::to_string(service.port()) + " SIP/2.0\r\n", 0), 0u);
    for (const std::string line : {"\r\nMax-Forwards: 70\r\n", "\r\nUser-Agent: PJSUA v2.4 test\r\n",
                                   "\r\nCSeq: 1 REGISTER\r\n", "\r\nExpires: 300\r\n", "\r\nContent-Length: 0\r\n\r\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line;
    EXPECT_NE(text.find("\r\nContact: <sip:" + std::string(kUser) + "@127.0.0.1:" + port + ">\r\n"), std::string::npos);
}

TEST_F(RegistrationTest, SilenceTimesOutWith408AndIsRetried) {
    service.setBehaviour(RegistrarBehaviour::NoAnswer);
    makeAccount();
    account->set_registration(true);
    ASSERT_TRUE(pumpUntil([&] { return registers() == 1; }));
    for (int step = 0; step < 319; ++step) advanceSeconds(0.1);
    EXPECT_TRUE(reports.empty());
    advanceSeconds(0.1);
    EXPECT_EQ(reports, std::vector<int>{408});
    // Sent at 0, then again at 0.5, 1.5, 3.5, 7.5, 11.5 ... 31.5 s.
    ASSERT_TRUE(pumpUntil([&] { return registers() == 11; }));
    advanceSeconds(60);
    ASSERT_TRUE(pumpUntil([&] { return registers() == 12; }));
}

// Scrambled from the first REGISTER on; keep-alives every 15 s are the two
// bytes CR LF framed: L + 12 bytes on the wire.
TEST_F(RegistrationTest, ScrambledRegistrationSendsFramedKeepAlives) {
    udp_set_scramble(udp.get(), 1, kUser, kPassword);
    makeAccount();
    account->set_registration(true);
    ASSERT_TRUE(pumpUntil([&] { return !reports.empty(); }));
    EXPECT_EQ(reports, std::vector<int>{200});
    auto all = service.datagrams();
    ASSERT_FALSE(all.empty());
    EXPECT_TRUE(all[0].framed);
    EXPECT_EQ(all[0].phone, kUser);
    service.clearDatagrams();

    advanceSeconds(14.9);
    EXPECT_TRUE(service.datagrams().empty());
    advanceSeconds(0.1);
    ASSERT_TRUE(service.waitFor([](const auto& d) { return d.size() == 1; }, std::chrono::seconds(30)));
    advanceSeconds(15);
    ASSERT_TRUE(service.waitFor([](const auto& d) { return d.size() == 2; }, std::chrono::seconds(30)));
    for (const auto& d : service.datagrams()) {
        EXPECT_EQ(d.bytes.size(), std::strlen(kUser) + 12);
        EXPECT_TRUE(d.framed);
        EXPECT_EQ(d.text, "\r\n");
    }
}

TEST_F(RegistrationTest, PlainAnswersAreAcceptedWhileScrambling) {
    udp_set_scramble(udp.get(), 1, kUser, kPassword);
    service.setAnswerPlain(true);
    makeAccount();
    account->set_registration(true);
    ASSERT_TRUE(pumpUntil([&] { return !reports.empty(); }));
    EXPECT_EQ(reports, std::vector<int>{200});
}

TEST_F(RegistrationTest, RegistrationIsRefreshedBeforeItExpires) {
    makeAccount();
    account->set_registration(true);
    ASSERT_TRUE(pumpUntil([&] { return !reports.empty(); }));
    const int before = registers();
    advanceSeconds(294.9);
    EXPECT_EQ(registers(), before);
    advanceSeconds(0.1);
    ASSERT_TRUE(pumpUntil([&] { return reports.size() == 2; }));
    EXPECT_EQ(reports.back(), 200);
}

// Whatever the registrar grants, the refresh goes out before the binding
// lapses: halfway through a short grant, 5 s ahead of a long one.
TEST_F(RegistrationTest, RefreshGoesOutAheadOfEveryGrant) {
    struct Case {
        int granted;
        long refreshAtMs;  // after the 200
    };
    const Case cases[] = {{1, 500}, {4, 2000}, {5, 2500}, {10, 5000}, {11, 6000}, {3600, 3595000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.granted);
        account.reset();
        reports.clear();
        service.clearDatagrams();
        service.setRegisterAnswer(200, "Expires: " + std::to_string(c.granted) + "\r\n");
        makeAccount("127.0.0.1", 3600);
        account->set_registration(true);
        ASSERT_TRUE(pumpUntil([&] { return reports.size() == 1; }));
        EXPECT_EQ(account->state().expires, c.granted);
        advance(c.refreshAtMs - 100);
        EXPECT_EQ(registers(), 1);
        advance(100);
        ASSERT_TRUE(pumpUntil([&] { return reports.size() == 2; }));
        EXPECT_EQ(registers(), 2);
        EXPECT_EQ(reports.back(), 200);
        // The refresh asks for the whole interval again.
        const auto last = sipservice::parseSipText(service.datagrams().back().text);
        ASSERT_TRUE(last);
        EXPECT_EQ(last->header("Expires").value_or(""), "3600");
    }
}

// Nothing can be sent: the attempt fails at once, on the calling thread,
// and is retried like a time-out.
TEST_F(RegistrationTest, UnsendableRegisterIsReportedAndRetried) {
    makeAccount();
    udp->set_closing();
    EXPECT_EQ(account->set_registration(true), PJ_SUCCESS);
    EXPECT_EQ(reports, std::vector<int>{503});
    EXPECT_NE(account->state().reg_last_err, PJ_SUCCESS);
    advanceSeconds(60);
    EXPECT_EQ(reports, (std::vector<int>{503, 503}));
    EXPECT_EQ(registers(), 0);
}

}  // namespace
