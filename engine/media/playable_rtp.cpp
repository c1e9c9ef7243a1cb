#include "engine/media/playable_rtp.h"

#include "engine/media/rtp_packet.h"
#include "engine/scramble/rtp_scramble.h"

namespace media {

namespace {

// The scrambled form (0x00, length n, then packet bytes 1..n-1 XORed with
// the key): the packet's first byte is rebuilt as version 2 with no padding,
// extension or CSRC, so its header is the 12 bytes after the length byte.
bool read_scrambled(const std::uint8_t* d, std::size_t len, std::uint8_t key, RtpPacketView* out) {
    if (len < 2 || d[0] != 0x00) return false;
    const std::size_t n = d[1];
    if (n < kRtpHeaderSize || n + 1 > len) return false;
    std::uint8_t header[kRtpHeaderSize];
    header[0] = RTP_SCRAMBLE_FIRST_BYTE;
    for (std::size_t i = 1; i < kRtpHeaderSize; ++i) header[i] = d[i + 1] ^ key;
    if (!rtp_parse_packet(header, kRtpHeaderSize, out)) return false;
    out->payload = nullptr;  // still scrambled, and not needed here
    out->payload_len = n - kRtpHeaderSize;
    return true;
}

}  // namespace

bool PlayableRtp::read(const std::uint8_t* data, std::size_t len, RtpIdentity* out) const {
    if (!plays_ || !data) return false;
    RtpPacketView v;
    const bool parsed = scrambled_ ? read_scrambled(data, len, key_, &v) : rtp_parse_packet(data, len, &v);
    // An empty payload plays nothing.
    if (!parsed || v.header.payload_type != payload_type_ || v.payload_len == 0) return false;
    out->ssrc = v.header.ssrc;
    out->seq = v.header.seq;
    out->payload_type = v.header.payload_type;
    return true;
}

}  // namespace media
