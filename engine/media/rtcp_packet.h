#pragma once
// RTCP compound packets: sender/receiver report with SDES CNAME, and BYE.
// RTCP always travels plain, whatever the RTP scrambling.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/media/rtp_receive_stats.h"

namespace media {

constexpr std::uint8_t kRtcpSR = 200;
constexpr std::uint8_t kRtcpRR = 201;
constexpr std::uint8_t kRtcpSDES = 202;
constexpr std::uint8_t kRtcpBYE = 203;
constexpr std::size_t kRtcpMaxPacket = 256;

struct SenderInfo {
    std::uint32_t ntp_sec = 0;
    std::uint32_t ntp_frac = 0;
    std::uint32_t rtp_ts = 0;
    std::uint32_t packet_count = 0;
    std::uint32_t octet_count = 0;
};

// Builds SR (when sender != nullptr) or RR, followed by SDES CNAME, and BYE
// when bye is set. Returns the length written or 0 when out is too small.
std::size_t rtcp_build_compound(std::uint8_t* out, std::size_t room, std::uint32_t ssrc, const SenderInfo* sender,
                                const ReportBlock* block, std::string_view cname, bool bye);

struct RtcpParsed {
    bool has_sr = false;
    bool has_rr = false;
    bool has_bye = false;
    std::uint32_t ssrc = 0;
    SenderInfo sender;
    bool has_block = false;
    ReportBlock block;
};

// Walks every packet of a compound datagram with bounds checks. Returns
// false when the first packet is not a report or any length is wrong.
bool rtcp_parse_compound(const std::uint8_t* pkt, std::size_t len, RtcpParsed* out);

}  // namespace media
