#include "engine/media/rtcp_packet.h"

#include <cstring>

namespace media {

namespace {

void put32(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v >> 24);
    p[1] = static_cast<std::uint8_t>(v >> 16);
    p[2] = static_cast<std::uint8_t>(v >> 8);
    p[3] = static_cast<std::uint8_t>(v);
}

std::uint32_t get32(const std::uint8_t* p) {
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}

void put_common(std::uint8_t* p, std::uint8_t count, std::uint8_t pt, std::size_t bytes) {
    p[0] = static_cast<std::uint8_t>(0x80 | (count & 0x1f));
    p[1] = pt;
    const std::size_t words = bytes / 4 - 1;
    p[2] = static_cast<std::uint8_t>(words >> 8);
    p[3] = static_cast<std::uint8_t>(words);
}

void put_block(std::uint8_t* p, const ReportBlock& b) {
    put32(p, b.ssrc);
    p[4] = b.fraction_lost;
    const std::uint32_t cl = static_cast<std::uint32_t>(b.cumulative_lost) & 0xffffff;
    p[5] = static_cast<std::uint8_t>(cl >> 16);
    p[6] = static_cast<std::uint8_t>(cl >> 8);
    p[7] = static_cast<std::uint8_t>(cl);
    put32(p + 8, b.highest_seq);
    put32(p + 12, b.jitter);
    put32(p + 16, b.last_sr);
    put32(p + 20, b.delay_since_last_sr);
}

ReportBlock get_block(const std::uint8_t* p) {
    ReportBlock b;
    b.ssrc = get32(p);
    b.fraction_lost = p[4];
    std::int32_t cl = (std::int32_t(p[5]) << 16) | (std::int32_t(p[6]) << 8) | p[7];
    if (cl & 0x800000) cl -= 0x1000000;
    b.cumulative_lost = cl;
    b.highest_seq = get32(p + 8);
    b.jitter = get32(p + 12);
    b.last_sr = get32(p + 16);
    b.delay_since_last_sr = get32(p + 20);
    return b;
}

}  // namespace

std::size_t rtcp_build_compound(std::uint8_t* out, std::size_t room, std::uint32_t ssrc, const SenderInfo* sender,
                                const ReportBlock* block, std::string_view cname, bool bye) {
    if (cname.size() > 255) cname = cname.substr(0, 255);
    const std::size_t report = 8 + (sender ? 20 : 0) + (block ? 24 : 0);
    // SDES: header 4, SSRC 4, item 2 + text, end 1, padded to 4.
    const std::size_t sdes = (4 + 4 + 2 + cname.size() + 1 + 3) & ~std::size_t(3);
    const std::size_t byelen = bye ? 8 : 0;
    const std::size_t total = report + sdes + byelen;
    if (!out || total > room) return 0;
    std::memset(out, 0, total);
    std::uint8_t* p = out;
    put_common(p, block ? 1 : 0, sender ? kRtcpSR : kRtcpRR, report);
    put32(p + 4, ssrc);
    std::size_t off = 8;
    if (sender) {
        put32(p + off, sender->ntp_sec);
        put32(p + off + 4, sender->ntp_frac);
        put32(p + off + 8, sender->rtp_ts);
        put32(p + off + 12, sender->packet_count);
        put32(p + off + 16, sender->octet_count);
        off += 20;
    }
    if (block) put_block(p + off, *block);
    p += report;
    put_common(p, 1, kRtcpSDES, sdes);
    put32(p + 4, ssrc);
    p[8] = 1;  // CNAME
    p[9] = static_cast<std::uint8_t>(cname.size());
    if (!cname.empty()) std::memcpy(p + 10, cname.data(), cname.size());
    p += sdes;
    if (bye) {
        put_common(p, 1, kRtcpBYE, 8);
        put32(p + 4, ssrc);
    }
    return total;
}

bool rtcp_parse_compound(const std::uint8_t* pkt, std::size_t len, RtcpParsed* out) {
    *out = RtcpParsed{};
    if (!pkt || len < 8) return false;
    std::size_t off = 0;
    bool first = true;
    while (off + 4 <= len) {
        const std::uint8_t* p = pkt + off;
        if ((p[0] >> 6) != 2) return false;
        const std::size_t bytes = ((std::size_t(p[2]) << 8 | p[3]) + 1) * 4;
        if (bytes > len - off) return false;
        const std::uint8_t pt = p[1];
        const std::size_t count = p[0] & 0x1f;
        if (first && pt != kRtcpSR && pt != kRtcpRR) return false;
        first = false;
        if (pt == kRtcpSR || pt == kRtcpRR) {
            std::size_t need = 8 + (pt == kRtcpSR ? 20 : 0) + 24 * count;
            if (bytes < need) return false;
            out->ssrc = get32(p + 4);
            std::size_t boff = 8;
            if (pt == kRtcpSR) {
                out->has_sr = true;
                out->sender.ntp_sec = get32(p + 8);
                out->sender.ntp_frac = get32(p + 12);
                out->sender.rtp_ts = get32(p + 16);
                out->sender.packet_count = get32(p + 20);
                out->sender.octet_count = get32(p + 24);
                boff = 28;
            } else {
                out->has_rr = true;
            }
            if (count > 0) {
                out->has_block = true;
                out->block = get_block(p + boff);
            }
        } else if (pt == kRtcpBYE) {
            out->has_bye = true;
        }
        off += bytes;
    }
    return off == len;
}

}  // namespace media
