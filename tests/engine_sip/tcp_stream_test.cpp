// Messages on a TCP stream are cut apart by their Content-Length, lines
// ending at CRLF or LF; one with a bare CR line end is refused with 400 as
// soon as it arrives, since where its body starts cannot be told.
#include <gtest/gtest.h>

#include "EndpointFixture.h"
#include "TcpPeer.h"
#include "engine/sip/sip_stream_framer.h"
#include "engine/sip/sip_transport_tcp.h"

namespace {

using Cut = SipStreamFramer::Cut;

// Every message the framer cuts from `data` fed in pieces of `piece` bytes,
// and how it stopped.
struct Framed {
    std::vector<std::string> messages;
    Cut last = Cut::More;
};

Framed frame(const std::string& data, size_t piece, size_t max_message = SIP_MAX_MSG_LEN) {
    SipStreamFramer framer(max_message);
    Framed out;
    for (size_t at = 0; at < data.size(); at += piece) {
        framer.append(data.data() + at, std::min(piece, data.size() - at));
        std::string message;
        while ((out.last = framer.next(&message)) == Cut::Message) out.messages.push_back(message);
        if (out.last != Cut::More) break;
    }
    return out;
}

TEST(TcpStream, MessagesAreCutByContentLength) {
    const std::string head = "MESSAGE sip:a@b SIP/2.0\r\nVia: SIP/2.0/TCP h;branch=z9hG4bK1\r\n";
    struct Case {
        const char* name;
        std::string data;
        std::vector<std::string> messages;
        Cut last;
    } cases[] = {
        {"no body", head + "Content-Length: 0\r\n\r\n", {head + "Content-Length: 0\r\n\r\n"}, Cut::More},
        {"body present", head + "Content-Length: 5\r\n\r\nhello", {head + "Content-Length: 5\r\n\r\nhello"}, Cut::More},
        {"compact form", head + "l: 5\r\n\r\nhelloEXTRA", {head + "l: 5\r\n\r\nhello"}, Cut::More},
        {"keep-alive before", "\r\n\r\n" + head + "l: 0\r\n\r\n", {head + "l: 0\r\n\r\n"}, Cut::More},
        {"two in a row",
         head + "l: 1\r\n\r\nA" + head + "l: 1\r\n\r\nB",
         {head + "l: 1\r\n\r\nA", head + "l: 1\r\n\r\nB"},
         Cut::More},
        {"body still coming", head + "Content-Length: 10\r\n\r\nhel", {}, Cut::More},
        {"headers still coming", head, {}, Cut::More},
        {"no Content-Length counts as empty", head + "\r\n", {head + "\r\n"}, Cut::More},
        {"length not a number", head + "Content-Length: abc\r\n\r\n", {}, Cut::Unusable},
        {"negative length", head + "Content-Length: -5\r\n\r\nhello", {}, Cut::Unusable},
        {"two lengths that differ", head + "Content-Length: 5\r\nl: 6\r\n\r\nhello!", {}, Cut::Unusable},
        {"length beyond any message", head + "Content-Length: 99999999999999999999999\r\n\r\n", {}, Cut::TooLarge},
        {"length beyond the bound", head + "Content-Length: 65536\r\n\r\n", {}, Cut::TooLarge},
        {"endless headers", head + std::string(70000, 'x'), {}, Cut::TooLarge},
        // Lines end and headers fold as the endpoint reads them.
        {"LF line ends",
         "MESSAGE sip:a@b SIP/2.0\nl: 5\n\nhelloEXTRA",
         {"MESSAGE sip:a@b SIP/2.0\nl: 5\n\nhello"},
         Cut::More},
        // A bare CR leaves the end of the headers in doubt: refused, and at
        // once, whether or not a byte follows.
        {"a bare CR inside the headers", head + "X-A: b\rContent-Length: 5\r\n\r\nhelloEXTRA", {}, Cut::BareCr},
        {"bare CRs end the headers", head + "l: 2\r\rhiEXTRA", {}, Cut::BareCr},
        {"bare CRs end what has arrived", head + "l: 0\r\r", {}, Cut::BareCr},
        {"a bare CR as the empty line", head + "l: 0\r\n\rX", {}, Cut::BareCr},
        {"after a message that ends well",
         head + "l: 0\r\n\r\n" + head + "l: 0\r\r",
         {head + "l: 0\r\n\r\n"},
         Cut::BareCr},
        {"folded length",
         head + "Content-Length:\r\n 5\r\n\r\nhelloEXTRA",
         {head + "Content-Length:\r\n 5\r\n\r\nhello"},
         Cut::More},
        {"CR of the empty line may still get its LF", head + "Content-Length: 0\r\n\r", {}, Cut::More},
    };
    for (const auto& c : cases) {
        // Whole, and a byte at a time: a scan that resumes must agree with
        // one over everything.
        for (const size_t piece : {c.data.size(), size_t{1}, size_t{7}}) {
            SCOPED_TRACE(std::string(c.name) + ", pieces of " + std::to_string(piece));
            const Framed f = frame(c.data, piece);
            EXPECT_EQ(f.messages, c.messages);
            EXPECT_EQ(f.last, c.last);
        }
    }
}

TEST(TcpStream, MessagesUpToTheBoundAreTaken) {
    const std::string head = "MESSAGE sip:a@b SIP/2.0\r\nVia: SIP/2.0/TCP h;branch=z9hG4bK1\r\nContent-Length: ";
    const size_t bound = SIP_MAX_MSG_LEN;
    // A message of exactly the bound, then one a byte longer.
    auto message_of = [&](size_t total) {
        size_t body = total - head.size() - 4;
        std::string m = head + std::to_string(body) + "\r\n\r\n";
        body = total - m.size();
        m = head + std::to_string(body) + "\r\n\r\n";
        return m + std::string(total - m.size(), 'b');
    };
    const std::string fits = message_of(bound);
    ASSERT_EQ(fits.size(), bound);
    const Framed taken = frame(fits, 4096);
    ASSERT_EQ(taken.messages.size(), 1u);
    EXPECT_EQ(taken.messages[0], fits);
    EXPECT_EQ(frame(message_of(bound + 1), 4096).last, Cut::TooLarge);
}

TEST(TcpStream, HeadOfATooLargeMessageAddressesItsAnswer) {
    const std::string head = "MESSAGE sip:a@b SIP/2.0\r\nCall-ID: big\r\nContent-Length: 100000\r\n\r\n";
    SipStreamFramer framer;
    const std::string data = head + std::string(5000, 'b');
    framer.append(data.data(), data.size());
    std::string message;
    EXPECT_EQ(framer.next(&message), Cut::TooLarge);
    EXPECT_EQ(framer.head(), head);
    // Nothing after it can be framed.
    EXPECT_EQ(framer.next(&message), Cut::Unusable);
}

class TcpStreamOverSockets : public EndpointFixture {
protected:
    void SetUp() override {
        EndpointFixture::SetUp();
        ASSERT_EQ(SipTcpListener::create(endpt.get(), "127.0.0.1", 0, &listener), PJ_SUCCESS);
    }
    void TearDown() override {
        listener.reset();
        EndpointFixture::TearDown();
    }
    // An OPTIONS from `from` whose lines end with `eol`, except the lines
    // `odd` names (0 the start line) which end with `oddEol`; the empty line
    // is line 9.
    static std::string options(const TcpPeer& from, const std::string& callId, const std::string& eol,
                               const std::vector<int>& odd = {}, const std::string& oddEol = "") {
        const std::vector<std::string> lines = {
            "OPTIONS sip:engine@127.0.0.1 SIP/2.0",
            "Via: SIP/2.0/TCP 127.0.0.1:" + std::to_string(from.port()) + ";branch=z9hG4bK" + callId,
            "Max-Forwards: 70",
            "From: <sip:peer@127.0.0.1>;tag=p1",
            "To: <sip:engine@127.0.0.1>",
            "Call-ID: " + callId,
            "CSeq: 1 OPTIONS",
            "X-Note: lines",
            "Content-Length: 0",
            ""};
        std::string text;
        for (size_t i = 0; i < lines.size(); ++i)
            text += lines[i] + (std::find(odd.begin(), odd.end(), static_cast<int>(i)) != odd.end() ? oddEol : eol);
        return text;
    }

    std::shared_ptr<SipTcpListener> listener;
};

// A message with bare-CR line ends is answered 400 at once, with nothing more
// to come and no clock moved; the same message with CRLF or LF line ends is
// answered as usual and its connection kept.
TEST_F(TcpStreamOverSockets, BareCrLineEndsAreRefusedAtOnce) {
    struct Case {
        const char* name;
        std::string eol;
        std::vector<int> odd;
        std::string oddEol;
        bool refused;
    } cases[] = {
        {"CRLF throughout", "\r\n", {}, "", false},
        {"LF throughout", "\n", {}, "", false},
        {"bare CR throughout", "\r", {}, "", true},
        {"bare CRs end the last header and the head", "\r\n", {8, 9}, "\r", true},
        {"a bare CR inside the headers", "\r\n", {7}, "\r", true},
        {"a bare CR ends the start line", "\r\n", {0}, "\r", true},
    };
    std::vector<std::unique_ptr<TcpPeer>> peers;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        peers.push_back(std::make_unique<TcpPeer>(loopback(listener->local_port())));
        TcpPeer& peer = *peers.back();
        ASSERT_TRUE(peer.connected());
        pump();
        const std::string callId = "eol-" + std::to_string(peers.size());
        peer.send(options(peer, callId, c.eol, c.odd, c.oddEol));
        pump();
        const std::string& got = peer.received();
        ASSERT_NE(got.find("SIP/2.0 "), std::string::npos) << "no answer yet: the message waits for another byte";
        EXPECT_NE(got.find("Call-ID: " + callId), std::string::npos) << got;
        if (c.refused) {
            EXPECT_EQ(got.rfind("SIP/2.0 400 Bare CR Line End\r\n", 0), 0u) << got;
            EXPECT_TRUE(peer.closedByEngine()) << "the stream went on past a message it could not frame";
        } else {
            EXPECT_EQ(got.find("SIP/2.0 400"), std::string::npos) << got;
            EXPECT_FALSE(peer.closedByEngine());
        }
    }
    // What is left of a refused stream is read away until the message
    // time-out ends it.
    advance(SipTcpConnectionTable::kMessageTimeoutMsec + 1000);
    EXPECT_EQ(listener->connections().size(), 2u);
}

}  // namespace
