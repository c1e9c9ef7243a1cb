// An HTTP answer as the client reads it off a connection: the input arrives
// in reads whose sizes it names itself (one byte, 1..256 or, with the top
// bit set, that many KiB of the byte after it repeated), then the server may
// close. Whatever arrives, the reader keeps within its bounds.
#include <QByteArray>

#include "fuzz/FuzzTarget.h"
#include "platform/core/HttpResponseReader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    platform::HttpResponseReader reader;
    std::size_t pos = 0;
    bool closeAtEnd = size > 0 && (data[0] & 1);
    if (size > 0) ++pos;
    while (pos < size && !reader.failed() && !reader.complete()) {
        const std::uint8_t head = data[pos++];
        if ((head & 0x80) && pos < size) {
            // A long run of one byte: long heads, lines and bodies cheaply.
            reader.feed(QByteArray(static_cast<qsizetype>(head & 0x7f) * 1024 + 1024, static_cast<char>(data[pos++])));
            continue;
        }
        const std::size_t chunk = std::min<std::size_t>(size - pos, (head & 0x7f) + 1u);
        reader.feed(QByteArray(reinterpret_cast<const char*>(data + pos), static_cast<qsizetype>(chunk)));
        pos += chunk;
    }
    if (closeAtEnd) reader.closed();
    if (reader.body().size() > platform::HttpResponseReader::kMaxBodyBytes) fuzz_fail("body beyond its bound");
    if (reader.complete() && (reader.status() < 200 || reader.status() > 999))
        fuzz_fail("complete without a final status");
    if (reader.complete() && reader.failed()) fuzz_fail("complete and failed at once");
    reader.header("Content-Type");
    return 0;
}
