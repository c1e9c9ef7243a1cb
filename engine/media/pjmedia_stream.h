#pragma once
// Audio stream of one call: encodes what the bridge gives it into RTP and
// decodes received RTP through a jitter buffer. With the scramble flag on,
// every RTP packet travels in the scrambled form keyed by the first byte of
// the call's Call-ID; RTCP always travels plain.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/base/pj_types.h"
#include "engine/codec/pjmedia_codec.h"
#include "engine/codec/pjmedia_endpt.h"
#include "engine/media/jitter_buffer.h"
#include "engine/media/media_port.h"
#include "engine/media/rtp_packet.h"
#include "engine/media/rtp_receive_stats.h"
#include "engine/media/udp_media_transport.h"

enum pjmedia_dir {
    PJMEDIA_DIR_NONE = 0,
    PJMEDIA_DIR_ENCODING = 1,
    PJMEDIA_DIR_DECODING = 2,
    PJMEDIA_DIR_ENCODING_DECODING = 3,
};

struct pjmedia_stream_info {
    pjmedia_type type;
    pjmedia_dir dir;
    char rem_addr[46];  // dotted IPv4
    std::uint16_t rem_port;
    std::uint16_t rem_rtcp_port;  // 0: RTP port + 1
    pjmedia_codec_info fmt;       // the codec; fmt.pt is the payload type we accept
    pjmedia_codec_param* param;   // null: the codec's defaults
    unsigned tx_pt;               // payload type we send
    std::uint32_t ssrc;
    std::uint32_t rtp_ts;
    std::uint16_t rtp_seq;
    int jb_init;  // ms; -1 for the default
    int jb_max;   // ms; -1 for the default
    pj_bool_t rtcp_sdes_bye_disabled;
    pj_str_t call_id;  // the call's Call-ID text, not owned
};

void pjmedia_stream_info_default(pjmedia_stream_info* info);

// One direction's packet buffers. The second buffer holds the scrambled form.
struct pjmedia_channel {
    pjmedia_dir dir;
    unsigned pt;
    std::vector<std::uint8_t> buf;
    std::vector<std::uint8_t> buf2;
    pj_size_t buf_size;
    pj_bool_t paused;
};

struct pjmedia_stream_stat {
    std::uint32_t tx_packets;
    std::uint32_t tx_bytes;
    std::uint32_t rx_packets;          // RTP accepted
    std::uint32_t rx_dropped;          // malformed, unscrambled wrongly, wrong payload type
    std::uint32_t rx_not_from_peer;    // RTP datagrams from another source than the peer, dropped unread
    std::uint32_t rtcp_not_from_peer;  // the same for RTCP
    std::uint32_t rx_frames_played;
    std::uint32_t rx_frames_lost;  // missing at play time
    std::uint32_t rx_frames_recovered;
    std::uint32_t rtcp_tx;
    std::uint32_t rtcp_rx;
    std::uint32_t rtcp_rx_bye;
    std::int32_t peer_cumulative_lost;  // from the peer's last report
    std::uint32_t jitter;               // ours, time stamp units
};

struct pjmedia_stream;

// Creates the stream on the transport (which it attaches to) and allocates
// everything it needs; nothing is allocated per packet afterwards.
pj_status_t pjmedia_stream_create(pjmedia_endpt* endpt, pj_pool_t* pool, const pjmedia_stream_info* info,
                                  media::UdpMediaTransport* tp, void* user_data, int scramble,
                                  pjmedia_stream** p_stream);
pj_status_t pjmedia_stream_start(pjmedia_stream* stream);
// Sends the closing RTCP report with BYE, detaches and frees.
pj_status_t pjmedia_stream_destroy(pjmedia_stream* stream);
// The stream's bridge port (PCM at the codec's clock rate).
media::MediaPort* pjmedia_stream_get_port(pjmedia_stream* stream);
pj_status_t pjmedia_stream_get_stat(const pjmedia_stream* stream, pjmedia_stream_stat* stat);
// Sends a report now (the stream also sends one every 5 s while it runs).
pj_status_t pjmedia_stream_send_rtcp_sdes(pjmedia_stream* stream);
void* pjmedia_stream_get_user_data(const pjmedia_stream* stream);
std::uint8_t pjmedia_stream_get_key(const pjmedia_stream* stream);
int pjmedia_stream_is_scrambled(const pjmedia_stream* stream);
