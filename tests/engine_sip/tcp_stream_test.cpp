#include <gtest/gtest.h>

#include "engine/sip/sip_transport_tcp.h"

namespace {

TEST(TcpStream, MessagesAreCutByContentLength) {
    const std::string head = "MESSAGE sip:a@b SIP/2.0\r\nVia: SIP/2.0/TCP h;branch=z9hG4bK1\r\n";
    struct Case {
        const char* name;
        std::string data;
        long length;
        size_t skip;
    } cases[] = {
        {"no body", head + "Content-Length: 0\r\n\r\n", static_cast<long>(head.size() + 21), 0},
        {"body present", head + "Content-Length: 5\r\n\r\nhello", static_cast<long>(head.size() + 26), 0},
        {"compact form", head + "l: 5\r\n\r\nhelloEXTRA", static_cast<long>(head.size() + 13), 0},
        {"keep-alive before", "\r\n\r\n" + head + "Content-Length: 0\r\n\r\n", static_cast<long>(head.size() + 21), 4},
        {"body still coming", head + "Content-Length: 10\r\n\r\nhel", 0, 0},
        {"headers still coming", head, 0, 0},
        {"no Content-Length counts as empty", head + "\r\n", static_cast<long>(head.size() + 2), 0},
        {"length not a number", head + "Content-Length: abc\r\n\r\n", -1, 0},
        {"negative length", head + "Content-Length: -5\r\n\r\nhello", -1, 0},
        {"length beyond any message", head + "Content-Length: 99999999999\r\n\r\n", -1, 0},
        {"endless headers", head + std::string(5000, 'x'), -1, 0},
        // Lines end and headers fold as the endpoint reads them.
        {"LF line ends", "MESSAGE sip:a@b SIP/2.0\nl: 5\n\nhelloEXTRA", 35, 0},
        {"a bare CR hides no length", head + "X-A: b\rContent-Length: 5\r\n\r\nhelloEXTRA",
         static_cast<long>(head.size() + 33), 0},
        {"folded length", head + "Content-Length:\r\n 5\r\n\r\nhelloEXTRA", static_cast<long>(head.size() + 28), 0},
        {"CR of the empty line may still get its LF", head + "Content-Length: 0\r\n\r", 0, 0},
        {"two lengths that differ", head + "Content-Length: 5\r\nl: 6\r\n\r\nhello!", -1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        size_t skip = 99;
        EXPECT_EQ(sip_stream_message_length(c.data.data(), c.data.size(), &skip), c.length);
        EXPECT_EQ(skip, c.skip);
    }
}

}  // namespace
