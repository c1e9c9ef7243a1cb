#include "platform/core/HttpResponseReader.h"

#include <gtest/gtest.h>

using platform::HttpResponseReader;

namespace {

struct Case {
    const char* what;
    QByteArray wire;
    bool closeAfter;
    bool complete;
    int status;
    QByteArray body;
};

TEST(HttpResponseReader, FramesTheBodyByLengthChunksOrClose) {
    const Case cases[] = {
        {"length", "HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\n1|ok", false, true, 200, "1|ok"},
        {"length, more to come", "HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\n1|ok", false, false, 200, ""},
        {"length, cut by close", "HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\n1|ok", true, false, 200, ""},
        {"chunks", "HTTP/1.1 200 OK\r\ntransfer-encoding: chunked\r\n\r\n3\r\n1|o\r\n1;x=y\r\nk\r\n0\r\n\r\n", false,
         true, 200, "1|ok"},
        {"until close", "HTTP/1.0 500 Oops\r\n\r\nerror page", true, true, 500, "error page"},
        {"interim first", "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 204 No Content\r\n\r\n", false, true, 204, ""},
        {"no answer", "", true, false, 0, ""},
        {"not HTTP", "SIP/2.0 200 OK\r\n\r\n", true, false, 0, ""},
    };
    for (const Case& c : cases) {
        HttpResponseReader reader;
        // Byte by byte: the framing must not depend on how the bytes arrive.
        for (char b : c.wire) reader.feed(QByteArray(1, b));
        if (c.closeAfter) reader.closed();
        EXPECT_EQ(reader.complete(), c.complete) << c.what;
        if (c.complete) {
            EXPECT_EQ(reader.status(), c.status) << c.what;
            EXPECT_EQ(reader.body(), c.body) << c.what;
        }
    }
}

}  // namespace
