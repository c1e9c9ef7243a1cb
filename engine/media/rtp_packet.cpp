#include "engine/media/rtp_packet.h"

namespace media {

void rtp_write_header(const RtpHeader& h, std::uint8_t* out) {
    out[0] = kRtpVersionByte;
    out[1] = static_cast<std::uint8_t>((h.marker ? 0x80 : 0) | (h.payload_type & 0x7f));
    out[2] = static_cast<std::uint8_t>(h.seq >> 8);
    out[3] = static_cast<std::uint8_t>(h.seq);
    for (int i = 0; i < 4; ++i) {
        out[4 + i] = static_cast<std::uint8_t>(h.timestamp >> (24 - 8 * i));
        out[8 + i] = static_cast<std::uint8_t>(h.ssrc >> (24 - 8 * i));
    }
}

static std::uint32_t read32(const std::uint8_t* p) {
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}

bool rtp_parse_packet(const std::uint8_t* pkt, std::size_t len, RtpPacketView* out) {
    if (!pkt || len < kRtpHeaderSize) return false;
    if ((pkt[0] >> 6) != 2) return false;
    const bool padding = pkt[0] & 0x20;
    const bool extension = pkt[0] & 0x10;
    const std::size_t csrc = pkt[0] & 0x0f;
    std::size_t offset = kRtpHeaderSize + 4 * csrc;
    if (offset > len) return false;
    if (extension) {
        if (offset + 4 > len) return false;
        const std::size_t words = (std::size_t(pkt[offset + 2]) << 8) | pkt[offset + 3];
        offset += 4 + 4 * words;
        if (offset > len) return false;
    }
    std::size_t end = len;
    if (padding) {
        const std::size_t pad = pkt[len - 1];
        if (pad == 0 || pad > end - offset) return false;
        end -= pad;
    }
    out->header.marker = pkt[1] & 0x80;
    out->header.payload_type = pkt[1] & 0x7f;
    out->header.seq = static_cast<std::uint16_t>((pkt[2] << 8) | pkt[3]);
    out->header.timestamp = read32(pkt + 4);
    out->header.ssrc = read32(pkt + 8);
    out->payload = pkt + offset;
    out->payload_len = end - offset;
    return true;
}

RtpHeader RtpSender::next(std::uint8_t pt, bool marker, std::uint32_t ts_step) {
    RtpHeader h;
    h.marker = marker;
    h.payload_type = pt;
    h.seq = seq_++;
    h.timestamp = ts_;
    h.ssrc = ssrc_;
    last_ts_ = ts_;
    ts_ += ts_step;
    return h;
}

}  // namespace media
