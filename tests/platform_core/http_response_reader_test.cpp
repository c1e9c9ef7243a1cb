/*
 * Feeds HttpResponseReader raw response bytes and checks where it decides the body ends and when
 * it gives up. Bytes go in through feed() in slices of any size, and closed() marks the end of the
 * connection. complete(), failed(), status() and body() are then checked. kMaxHeadBytes and
 * kMaxBodyBytes cap how much the reader will hold.
 */
#include "platform/core/HttpResponseReader.h"

#include <gtest/gtest.h>

using platform::HttpResponseReader;

namespace {

// closeAfter tells whether the connection closes after the bytes; status and body are checked only
// when complete is expected.
struct Case {
    const char* what;
    QByteArray wire;
    bool closeAfter;
    bool complete;
    int status;
    QByteArray body;
};

// With Content-Length 9 and only 4 bytes, the body stays incomplete, even after a close. Chunk
// sizes are hex, the ";x=y" extension is ignored, and 3 bytes plus 1 byte give "1|ok". With no
// length, the HTTP/1.0 body runs until close. A 100 interim answer is skipped so the 204 is
// reported. Empty or non-HTTP input never completes.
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
        // closed() is the only way the reader learns that a body framed by close has ended.
        if (c.closeAfter) reader.closed();
        EXPECT_EQ(reader.complete(), c.complete) << c.what;
        if (c.complete) {
            EXPECT_EQ(reader.status(), c.status) << c.what;
            EXPECT_EQ(reader.body(), c.body) << c.what;
        }
    }
}

// A server that never ends its head or body cannot grow the reader without
// bound: past the bound the answer fails, however the bytes are cut.
TEST(HttpResponseReader, HeadAndBodyHaveBounds) {
    const qsizetype head = HttpResponseReader::kMaxHeadBytes;
    const qint64 body = HttpResponseReader::kMaxBodyBytes;
    const QByteArray ok = "HTTP/1.1 200 OK\r\n";
    struct Bound {
        const char* what;
        QByteArray start;  // sent once
        QByteArray more;   // then sent again and again
        bool fails;
    };
    const Bound bounds[] = {
        {"endless header field", ok + "X-Pad: ", QByteArray(4096, 'a'), true},
        {"endless interim answers", {}, "HTTP/1.1 100 Continue\r\n\r\n", true},
        {"endless chunk size", ok + "Transfer-Encoding: chunked\r\n\r\n", QByteArray(4096, '0'), true},
        {"endless trailer", ok + "Transfer-Encoding: chunked\r\n\r\n0\r\n", "X-Pad: aaaaaaaaaaaaaaaa\r\n", true},
        {"endless body until close", ok + "\r\n", QByteArray(1 << 20, 'b'), true},
        {"endless chunks", ok + "Transfer-Encoding: chunked\r\n\r\n",
         QByteArray("100000\r\n") + QByteArray(1 << 20, 'c') + "\r\n", true},
        {"long but bounded header fields", ok, "X-Pad: " + QByteArray(1000, 'a') + "\r\n", false},
    };
    for (const Bound& b : bounds) {
        HttpResponseReader reader;
        reader.feed(b.start);
        // Each source is fed until the reader fails or twice the body bound has been sent.
        for (qint64 sent = 0; sent < 2 * body && !reader.failed(); sent += b.more.size()) {
            // For the case that must not fail, each slice is 1009 bytes (7 + 1000 + 2). The head
            // never ends, but it stops before passing half the head bound, so many long fields are
            // allowed while they stay under the bound.
            if (!b.fails && sent + b.more.size() > head / 2) break;
            reader.feed(b.more);
        }
        EXPECT_EQ(reader.failed(), b.fails) << b.what;
        // Even when the reader fails, the body it has kept never exceeds the bound.
        EXPECT_LE(reader.body().size(), body) << b.what;
    }

    struct Length {
        const char* what;
        QByteArray wire;
        bool fails;
    };
    // Declared sizes are checked on sight. A Content-Length or hex chunk size one past the bound
    // fails as soon as it is read, before any body bytes arrive, while exactly the bound is
    // accepted.
    const Length lengths[] = {
        {"length past the bound", ok + "Content-Length: " + QByteArray::number(body + 1) + "\r\n\r\n", true},
        {"chunk past the bound", ok + "Transfer-Encoding: chunked\r\n\r\n" + QByteArray::number(body + 1, 16) + "\r\n",
         true},
        {"length at the bound", ok + "Content-Length: " + QByteArray::number(body) + "\r\n\r\n", false},
    };
    for (const Length& l : lengths) {
        HttpResponseReader reader;
        reader.feed(l.wire);
        EXPECT_EQ(reader.failed(), l.fails) << l.what;
    }

    // A body of the full bound still arrives whole.
    HttpResponseReader full;
    full.feed(ok + "Content-Length: " + QByteArray::number(body) + "\r\n\r\n");
    // The body is fed in 1 MiB slices until at least the bound has been sent; the reader must then
    // be complete and hold exactly kMaxBodyBytes.
    for (qint64 sent = 0; sent < body; sent += 1 << 20) full.feed(QByteArray(1 << 20, 'd'));
    EXPECT_TRUE(full.complete());
    EXPECT_EQ(full.body().size(), body);
}

}  // namespace
