#pragma once
// Offer/answer for the one audio stream of a call. Static payload types are
// matched by number, dynamic ones by name and clock rate.
#include <string>
#include <vector>

#include "engine/media/sdp_session.h"

namespace media {

// One codec we can run, in the order we prefer (highest priority first).
struct LocalCodec {
    int pt = -1;
    std::string name;
    unsigned clock_rate = 8000;
    unsigned channels = 1;
    std::string fmtp;
};

struct SdpLocalConfig {
    std::string addr;
    std::uint16_t rtp_port = 0;
    std::vector<LocalCodec> codecs;
    SdpDirection direction = SdpDirection::SendRecv;  // SendOnly/Inactive to hold
    std::uint64_t sess_id = 0;
    std::uint64_t sess_version = 0;
};

enum class MediaStatus { None, Active, LocalHold, RemoteHold, Error };
const char* media_status_name(MediaStatus s);

// What the stream of a call is to run after offer and answer.
struct SdpStreamChoice {
    MediaStatus status = MediaStatus::None;
    SdpDirection direction = SdpDirection::Inactive;  // ours: Send = we send
    LocalCodec codec;                                 // our codec as we run it
    int tx_pt = -1;                                   // payload type we send (the peer's number)
    int rx_pt = -1;                                   // payload type we accept (the number in our SDP)
    std::string remote_addr;
    std::uint16_t remote_port = 0;
    std::uint16_t remote_rtcp_port = 0;
    unsigned ptime = 0;
};

bool codec_matches(const LocalCodec& local, const SdpFormat& remote);

pj_status_t sdp_create_offer(const SdpLocalConfig& local, SdpSession* offer);
// Builds the answer to a remote offer. A stream without a codec in common is
// rejected (port 0) and gives PJMEDIA_SDPNEG_NOANSCODEC.
pj_status_t sdp_create_answer(const SdpLocalConfig& local, const SdpSession& offer, SdpSession* answer,
                              SdpStreamChoice* choice);
// Takes the peer's answer to our offer.
pj_status_t sdp_apply_answer(const SdpLocalConfig& local, const SdpSession& answer, SdpStreamChoice* choice);

}  // namespace media
