// A forking proxy on the way: two 200s with different To tags answer the
// one INVITE. The test plays both branches on the service's socket.
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>

#include "EngineFixture.h"
#include "localservice/sip/SipText.h"

using namespace std::chrono_literals;

namespace engine_test {
namespace {

// Answers the engine's INVITE only when told to, with the To tag, Contact
// and Record-Route given; takes every BYE with 200 and records what came.
class ForkingAnswerer {
public:
    explicit ForkingAnswerer(sipservice::SipTestService& service) : service_(service) {
        service_.setMessageHook([this](const std::string& text, bool framed, const std::string& phone,
                                       const sockaddr_in& from) { return onMessage(text, framed, phone, from); });
    }
    ~ForkingAnswerer() { service_.setMessageHook(nullptr); }

    // Sends (or sends again, byte for byte) the 200 of one branch.
    void answer(const std::string& tag, const std::string& contact, const std::string& recordRoute,
                const std::string& sdp) {
        std::unique_lock<std::mutex> lock(mutex_);
        std::string& text = answers_[tag];
        if (text.empty()) {
            const auto req = sipservice::parseSipText(invite_);
            text = "SIP/2.0 200 OK\r\n";
            for (const auto& via : req->all("Via")) text += "Via: " + via + "\r\n";
            text += "From: " + req->header("From").value_or("") + "\r\nTo: " + req->header("To").value_or("") +
                    ";tag=" + tag + "\r\nCall-ID: " + req->header("Call-ID").value_or("") +
                    "\r\nCSeq: " + req->header("CSeq").value_or("") + "\r\nContact: <" + contact + ">\r\n";
            if (!recordRoute.empty()) text += "Record-Route: " + recordRoute + "\r\n";
            text += "Content-Type: application/sdp\r\nContent-Length: " + std::to_string(sdp.size()) + "\r\n\r\n" + sdp;
        }
        const std::string out = text;
        lock.unlock();
        service_.sendAs(out, framed_, phone_, engine_);
    }

    bool waitFor(const std::function<bool(const std::vector<sipservice::SipText>&)>& pred) {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, 10s, [&] { return pred(requests_); });
    }
    std::vector<sipservice::SipText> requests() const {
        std::lock_guard<std::mutex> g(mutex_);
        return requests_;
    }
    std::string invite() const {
        std::lock_guard<std::mutex> g(mutex_);
        return invite_;
    }

private:
    bool onMessage(const std::string& text, bool framed, const std::string& phone, const sockaddr_in& from) {
        auto msg = sipservice::parseSipText(text);
        if (!msg || !msg->isRequest()) return true;
        const std::string method = msg->method();
        if (method == "INVITE") {
            {
                std::lock_guard<std::mutex> g(mutex_);
                if (!invite_.empty()) return true;  // a retransmission
                invite_ = text;
                framed_ = framed;
                phone_ = phone;
                engine_ = from;
            }
            service_.sendAs(sipservice::buildResponse(text, 100, "Trying"), framed, phone, from);
        } else if (method == "BYE") {
            service_.sendAs(sipservice::buildResponse(text, 200, "OK"), framed, phone, from);
        }
        {
            std::lock_guard<std::mutex> g(mutex_);
            requests_.push_back(*msg);
        }
        changed_.notify_all();
        return true;
    }

    sipservice::SipTestService& service_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::string invite_;
    bool framed_ = false;
    std::string phone_;
    sockaddr_in engine_{};
    std::map<std::string, std::string> answers_;  // the 200 of each branch, by To tag
    std::vector<sipservice::SipText> requests_;
};

std::string toTag(const sipservice::SipText& msg) {
    return sipservice::paramOf(msg.header("To").value_or(""), "tag");
}

// Requests of one method on the dialog whose remote tag is `tag`.
std::vector<sipservice::SipText> onDialog(const std::vector<sipservice::SipText>& requests, const std::string& method,
                                          const std::string& tag) {
    std::vector<sipservice::SipText> out;
    for (const auto& r : requests)
        if (r.method() == method && toTag(r) == tag) out.push_back(r);
    return out;
}

// BYEs on that dialog, a retransmission counted once.
size_t byes(const std::vector<sipservice::SipText>& requests, const std::string& tag) {
    std::set<std::string> branches;
    for (const auto& bye : onDialog(requests, "BYE", tag))
        branches.insert(sipservice::paramOf(bye.header("Via").value_or(""), "branch"));
    return branches.size();
}

int cseqNumber(const sipservice::SipText& msg) {
    return std::atoi(msg.header("CSeq").value_or("0").c_str());
}

std::string printed(const sipservice::SipText& msg) {
    std::string out = msg.startLine + "\r\n";
    for (const auto& [name, value] : msg.headers) out += name + ": " + value + "\r\n";
    return out;
}

// RFC 3261 13.2.2.4: each 2xx is acknowledged on its own dialog (its tag,
// its Contact as target, its route set); the call keeps the first and ends
// the other with a BYE. A 2xx sent again gets the ACK of its own dialog.
TEST_F(EngineFixture, ForkedAnswerIsAcknowledgedOnItsOwnDialogAndEnded) {
    startRegistered();
    ForkingAnswerer uas(service_);
    const std::string at = "@127.0.0.1:" + std::to_string(service_.port());
    const std::string contactA = "sip:branch-a" + at;
    const std::string contactB = "sip:branch-b" + at;
    const std::string routeB = "<sip:proxy-b" + at + ";lr>";
    app_make_call("13800000031");
    ASSERT_TRUE(uas.waitFor([](const auto& r) { return !r.empty(); })) << "no INVITE came";
    const auto invite = sipservice::parseSipText(uas.invite());
    ASSERT_TRUE(invite);
    const int inviteCSeq = cseqNumber(*invite);

    uas.answer("branch-a", contactA, "", peer_->sdp());
    ASSERT_TRUE(observer_.waitForState(5));
    ASSERT_TRUE(uas.waitFor([](const auto& r) { return !onDialog(r, "ACK", "branch-a").empty(); }))
        << "the first 200 was not acknowledged";

    uas.answer("branch-b", contactB, routeB, peer_->sdp());
    ASSERT_TRUE(uas.waitFor([](const auto& r) {
        return !onDialog(r, "ACK", "branch-b").empty() && byes(r, "branch-b") == 1;
    })) << "the second 200 was not acknowledged and ended on its own dialog";
    auto requests = uas.requests();
    const auto ackA = onDialog(requests, "ACK", "branch-a").at(0);
    const auto ackB = onDialog(requests, "ACK", "branch-b").at(0);
    const auto byeB = onDialog(requests, "BYE", "branch-b").at(0);
    EXPECT_EQ(ackA.startLine, "ACK " + contactA + " SIP/2.0");
    EXPECT_TRUE(ackA.all("Route").empty());
    for (const auto* req : {&ackB, &byeB}) {
        SCOPED_TRACE(req->startLine);
        EXPECT_EQ(req->startLine, req->method() + " " + contactB + " SIP/2.0");
        EXPECT_EQ(req->all("Route"), std::vector<std::string>{routeB});
        EXPECT_EQ(req->header("Call-ID"), invite->header("Call-ID"));
        EXPECT_EQ(req->header("From"), invite->header("From"));
    }
    EXPECT_EQ(ackB.header("CSeq").value_or(""), std::to_string(inviteCSeq) + " ACK");
    EXPECT_GT(cseqNumber(byeB), inviteCSeq);

    // Each branch sends its 200 again, as if the ACK had been lost: the same
    // ACK as before goes back on each dialog, and no second BYE.
    uas.answer("branch-a", contactA, "", peer_->sdp());
    uas.answer("branch-b", contactB, routeB, peer_->sdp());
    ASSERT_TRUE(uas.waitFor([](const auto& r) {
        return onDialog(r, "ACK", "branch-a").size() >= 2 && onDialog(r, "ACK", "branch-b").size() >= 2;
    })) << "a 200 sent again was not acknowledged on its own dialog";
    requests = uas.requests();
    EXPECT_EQ(printed(onDialog(requests, "ACK", "branch-a").at(1)), printed(ackA));
    EXPECT_EQ(printed(onDialog(requests, "ACK", "branch-b").at(1)), printed(ackB));
    EXPECT_EQ(byes(requests, "branch-b"), 1u);

    // The call went on with the first branch all along.
    EXPECT_EQ(observer_.states(), (std::vector<int>{1, 4, 5}));
    app_hangup_call(1);
    ASSERT_TRUE(observer_.waitForState(6));
    ASSERT_TRUE(uas.waitFor([](const auto& r) { return byes(r, "branch-a") == 1; }));
    EXPECT_EQ(onDialog(uas.requests(), "BYE", "branch-a").at(0).startLine, "BYE " + contactA + " SIP/2.0");
}

}  // namespace
}  // namespace engine_test
