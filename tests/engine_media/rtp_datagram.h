#pragma once
// One RTP datagram as a peer puts it on the wire: G.729A-sized payload,
// scrambled under a key byte, or plain.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/scramble/rtp_scramble.h"

struct RtpDatagram {
    std::uint32_t ssrc = 0x5eed0001;
    std::uint16_t seq = 0;
    std::uint8_t key = 'a';
    std::uint8_t payload_type = 18;
    std::size_t payload = 20;
    bool scrambled = true;

    std::vector<std::uint8_t> bytes() const {
        std::vector<std::uint8_t> p(12 + payload, 0x55);
        p[0] = 0x80;
        p[1] = payload_type;
        p[2] = static_cast<std::uint8_t>(seq >> 8);
        p[3] = static_cast<std::uint8_t>(seq);
        const std::uint32_t ts = 160u * seq;
        for (int i = 0; i < 4; ++i) {
            p[4 + i] = static_cast<std::uint8_t>(ts >> (24 - 8 * i));
            p[8 + i] = static_cast<std::uint8_t>(ssrc >> (24 - 8 * i));
        }
        if (!scrambled) return p;
        std::vector<std::uint8_t> wire(p.size() + 1);
        std::size_t n = 0;
        rtp_scramble(key, p.data(), p.size(), wire.data(), wire.size(), &n);
        wire.resize(n);
        return wire;
    }
};
