// Anyone can send the engine requests it refuses, at any rate: they must
// cost the calls nothing. A ringing call can still be cancelled and a new
// one still rings after a flood larger than the transaction table.
#include <string>

#include "EngineFixture.h"
#include "RawSipPeer.h"
#include "engine/pjsua/pjsua.h"
#include "engine/sip/sip_endpoint.h"

using namespace std::chrono_literals;

namespace engine_test {
namespace {

std::string request(const std::string& method, const RawSipPeer& from, const std::string& callId,
                    const std::string& branch, const std::string& toTag = "", const std::string& extra = "") {
    return method + " sip:" + kUser + "@127.0.0.1 SIP/2.0\r\nVia: SIP/2.0/UDP " + from.sentBy() +
           ";rport;branch=z9hG4bK" + branch + "\r\nMax-Forwards: 70\r\nFrom: <sip:peer@127.0.0.1>;tag=flood-peer\r\n" +
           "To: <sip:" + kUser + "@127.0.0.1>" + (toTag.empty() ? "" : ";tag=" + toTag) + "\r\nCall-ID: " + callId +
           "\r\nCSeq: 1 " + method + "\r\nContact: <sip:peer@" + from.sentBy() + ">\r\n" + extra +
           "Content-Length: 0\r\n\r\n";
}

std::string toTagOf(const std::string& answer) {
    const size_t to = answer.find("\r\nTo: ");
    const size_t tag = answer.find(";tag=", to);
    return answer.substr(tag + 5, answer.find("\r\n", tag) - tag - 5);
}

size_t serverTransactions() {
    SipEndpoint* endpt = pjsua_get_pjsip_endpt();
    endpt->lock();
    const size_t n = endpt->tsx_layer().server_count();
    endpt->unlock();
    return n;
}

TEST_F(EngineFixture, FloodOfRefusedRequestsLeavesRoomForTheCall) {
    startRegistered();
    const sockaddr_in engine = engineAddress();
    RawSipPeer caller(RawTransport::Udp, engine);
    RawSipPeer flooder(RawTransport::Udp, engine);
    ASSERT_TRUE(caller.ok() && flooder.ok());

    caller.send(request("INVITE", caller, "flood-call", "flood-call"));
    ASSERT_TRUE(caller.next("SIP/2.0 180", "flood-call")) << "the call rings";

    // More out-of-dialog MESSAGEs than the table has room for, in batches the
    // engine's socket holds; each is refused 405 at once.
    const int flood = static_cast<int>(SipTransactionLayer::kMaxServerTransactions) + 100;
    const int batch = 100;
    std::string firstAnswer;
    for (int at = 0; at < flood; at += batch) {
        for (int i = at; i < at + batch; ++i)
            flooder.send(request("MESSAGE", flooder, "flood-" + std::to_string(i), "flood" + std::to_string(i)));
        for (int i = at; i < at + batch; ++i) {
            const auto answer = flooder.next("SIP/2.0 ", "Call-ID: flood-" + std::to_string(i) + "\r\n");
            ASSERT_TRUE(answer) << "an answer to MESSAGE " << i;
            ASSERT_EQ(answer->rfind("SIP/2.0 405 ", 0), 0u) << *answer;
            if (i == 7) firstAnswer = *answer;
        }
    }
    EXPECT_LE(serverTransactions(), 2u) << "the refusals kept nothing";

    // A retransmitted refusal is answered again, regenerated to the byte.
    flooder.send(request("MESSAGE", flooder, "flood-7", "flood7"));
    const auto again = flooder.next("SIP/2.0 ", "Call-ID: flood-7\r\n");
    ASSERT_TRUE(again) << "an answer to the repeated MESSAGE";
    EXPECT_EQ(*again, firstAnswer);

    // The ringing call is cancelled: 200 for the CANCEL, 487 for the INVITE.
    caller.send(request("CANCEL", caller, "flood-call", "flood-call"));
    EXPECT_TRUE(caller.next("SIP/2.0 200", "CSeq: 1 CANCEL")) << "200 for the CANCEL";
    const auto terminated = caller.next("SIP/2.0 487", "CSeq: 1 INVITE");
    ASSERT_TRUE(terminated) << "487 for the INVITE";
    caller.send(request("ACK", caller, "flood-call", "flood-call", toTagOf(*terminated)));
    ASSERT_TRUE(observer_.waitForState(6)) << "the call ended";

    // A new call rings.
    caller.send(request("INVITE", caller, "flood-call-2", "flood-call-2"));
    const auto ringing = caller.next("SIP/2.0 180", "flood-call-2");
    EXPECT_TRUE(ringing) << "the new call rings";
    EXPECT_FALSE(caller.next("SIP/2.0 503", "flood-call", 0ms));
}

}  // namespace
}  // namespace engine_test
