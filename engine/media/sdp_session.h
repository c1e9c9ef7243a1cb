#pragma once
// Session descriptions as the engine sees them: one record per SDP body,
// printed by us and parsed with libosip2's SDP parser.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/base/pj_types.h"

namespace media {

enum class SdpDirection { SendRecv, SendOnly, RecvOnly, Inactive };

struct SdpFormat {
    int pt = -1;
    std::string name;  // encoding name as written
    unsigned clock_rate = 0;
    unsigned channels = 1;
    std::string fmtp;  // "annexb=no" and the like
};

struct SdpMedia {
    std::string media = "audio";
    std::uint16_t port = 0;  // 0: stream rejected
    std::string proto = "RTP/AVP";
    std::string conn_addr;        // the media's own "c=", else the session's
    std::uint16_t rtcp_port = 0;  // from "a=rtcp:", 0 when absent
    SdpDirection direction = SdpDirection::SendRecv;
    unsigned ptime = 0;
    std::vector<SdpFormat> formats;
};

struct SdpSession {
    std::string origin_user = "-";
    std::uint64_t sess_id = 0;
    std::uint64_t sess_version = 0;
    std::string origin_addr;
    std::string name = "pjmedia";
    std::string conn_addr;
    std::vector<SdpMedia> media;
};

std::string sdp_print(const SdpSession& sdp);

// Parses len bytes of SDP. Refuses NUL bytes, bad ports and payload types,
// formats without a name, and an active stream without any "c=" address.
pj_status_t sdp_parse(const char* text, std::size_t len, SdpSession* out);

const char* sdp_direction_name(SdpDirection d);

}  // namespace media
