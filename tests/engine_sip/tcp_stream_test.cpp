#include <gtest/gtest.h>

#include "engine/sip/sip_stream_framer.h"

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
        {"a bare CR hides no length",
         head + "X-A: b\rContent-Length: 5\r\n\r\nhelloEXTRA",
         {head + "X-A: b\rContent-Length: 5\r\n\r\nhello"},
         Cut::More},
        {"bare CRs end the headers", head + "l: 2\r\rhiEXTRA", {head + "l: 2\r\rhi"}, Cut::More},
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

}  // namespace
