// A SIP TCP byte stream: the input arrives in reads whose sizes it names
// itself, is cut into messages by Content-Length as the connection does, and
// each message goes to the stack the application runs; a length that cannot
// be met ends it. The messages of one input meet the same calls and
// transactions (an INVITE, then its CANCEL); the timers run out after it.
#include <string>

#include "engine/sip/sip_stream_framer.h"
#include "fuzz/FuzzTarget.h"
#include "fuzz/sip/ApplicationEndpoint.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static ApplicationEndpoint app(SipTransportType::TCP);
    SipStreamFramer framer;
    std::size_t pos = 0;
    bool usable = true;
    while (pos < size && usable) {
        // One byte of read size (1..256), then that many bytes of stream.
        const std::size_t chunk = std::min<std::size_t>(size - pos - 1, data[pos] + 1u);
        framer.append(reinterpret_cast<const char*>(data + pos + 1), chunk);
        pos += 1 + chunk;
        std::string message;
        SipStreamFramer::Cut cut;
        while ((cut = framer.next(&message)) == SipStreamFramer::Cut::Message)
            app.receive(message.data(), message.size());
        // Past a message too large, a bare CR line end or a bad length the
        // connection is done.
        usable = cut == SipStreamFramer::Cut::More;
    }
    app.settle();
    return 0;
}
