// A SIP datagram as the UDP transport receives it, with the KS frame in front,
// handed to the stack the application runs (calls, SDP, OPTIONS, the default
// handler), whose timers then run out. The first byte picks how the rest
// arrives: as a raw datagram on a scrambling transport (the frame checks see
// it as sent), as SIP text that the harness frames and enciphers first (so
// the parser sees mutated SIP), or as a raw datagram on a plain transport.
#include <cstring>
#include <vector>

#include "engine/scramble/ks_frame.h"
#include "engine/sip/sip_transport_udp.h"
#include "fuzz/FuzzTarget.h"
#include "fuzz/sip/ApplicationEndpoint.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static ApplicationEndpoint app(SipTransportType::UDP);
    static ks_scramble_config scrambling;
    static ks_scramble_config plain;
    static const bool keyed = ks_scramble_set(&scrambling, 1, "13800138000", "secret");
    (void)keyed;
    if (size < 1 || size > KS_MAX_DATAGRAM) return 0;
    const unsigned mode = data[0] % 3;
    std::vector<std::uint8_t> datagram;
    if (mode == 1) {
        datagram.resize(KS_MAX_DATAGRAM);
        std::size_t framed = 0;
        if (ks_frame_wrap(&scrambling, data + 1, size - 1, datagram.data(), datagram.size(), &framed) != PJ_SUCCESS)
            return 0;
        datagram.resize(framed);
    } else {
        datagram.assign(data + 1, data + size);
    }
    // The receive path as the UDP transport runs it.
    std::size_t pkt_len = 0;
    const ks_scramble_config* cfg = mode == 2 ? &plain : &scrambling;
    if (!udp_datagram_message(cfg, datagram.data(), datagram.size(), &pkt_len)) return 0;
    app.receive(reinterpret_cast<const char*>(datagram.data()), pkt_len);
    app.settle();
    return 0;
}
