/*
 * An RTP audio stream that is also a MediaPort for the conference bridge. pjmedia_stream_create
 * sets up the codec, an encoding and a decoding channel, the RTP sender and the jitter buffer. It
 * then attaches to a UDP transport whose callbacks feed on_rtp and on_rtcp. Nothing is sent or
 * played until pjmedia_stream_start unpauses the channels the direction allows. put_frame encodes,
 * optionally scrambles and sends one port frame; on_rtp checks packets and buffers each codec
 * frame; get_frame decodes or conceals them. The mutex lock guards buffer, stats and RTCP timing
 * between receive and play sides.
 */
#include "engine/media/pjmedia_stream.h"

#include <algorithm>
#include <cstring>

#include "engine/base/pj_clock.h"
#include "engine/base/pj_errno.h"
#include "engine/base/pj_log.h"
#include "engine/base/pj_pool.h"
#include "engine/base/pj_rand.h"
#include "engine/media/rtcp_packet.h"
#include "engine/scramble/rtp_scramble.h"

namespace {

constexpr const char* kSender = "stream";
constexpr unsigned kMaxPacketSize = 1480;
// Each channel's buffer is sized for this much audio at the codec's maximum bit rate.
constexpr unsigned kPacketTimeMs = 200;  // the packet buffer holds this much audio
constexpr unsigned kRtcpIntervalMs = 5000;
constexpr unsigned kMaxFramesPerPacket = 16;
constexpr std::uint32_t kNtpEpochOffset = 2208988800u;  // 1900 to 1970

}  // namespace

// The stream is its own port: pjmedia_stream_get_port returns this same pointer.
struct pjmedia_stream : media::MediaPort {
    std::string name_;
    pjmedia_endpt* endpt = nullptr;
    pj_pool_t* pool = nullptr;
    pjmedia_stream_info info{};
    std::string call_id;
    std::uint8_t key = 0;
    // Nonzero turns scrambling on for RTP in both directions.
    int scramble = 0;
    void* user_data = nullptr;
    media::UdpMediaTransport* tp = nullptr;
    pjmedia_codec* codec = nullptr;
    pjmedia_codec_param param{};
    pjmedia_channel enc{};
    pjmedia_channel dec{};
    unsigned clock_rate_ = 8000;
    unsigned samples_per_frame_ = 160;  // one packet of PCM (the port's frame)
    // One codec frame in samples; a port frame holds frames_per_packet of them.
    unsigned codec_frame_samples = 160;
    unsigned frames_per_packet = 1;
    media::RtpSender rtp{0, 0, 0};
    std::unique_ptr<media::JitterBuffer> jb;
    std::vector<std::uint8_t> jb_frame;  // one encoded frame out of the jitter buffer
    std::vector<std::int16_t> silence;
    std::mutex lock;  // receive side vs. play side
    media::RtpReceiveStats rx_stats;
    bool have_peer_ssrc = false;
    std::uint32_t peer_ssrc = 0;
    pjmedia_stream_stat stat{};
    // Negative until the first report_when_due, which only schedules the first report.
    long next_rtcp_ms = -1;  // tick count at which the next report is due
    bool started = false;
    bool rtp_started = false;  // first packet sent (marker bit)
    // Reused for every report; send_rtcp fills and sends it outside lock.
    std::uint8_t rtcp_buf[media::kRtcpMaxPacket];

    const std::string& name() const override { return name_; }
    unsigned clock_rate() const override { return clock_rate_; }
    unsigned samples_per_frame() const override { return samples_per_frame_; }
    media::FrameType get_frame(std::int16_t* samples) override;
    void put_frame(const std::int16_t* samples) override;

    void on_rtp(const std::uint8_t* data, std::size_t len);
    void on_rtcp(const std::uint8_t* data, std::size_t len);
    void send_rtcp(bool bye);
    void report_when_due();
};

void pjmedia_stream_info_default(pjmedia_stream_info* info) {
    std::memset(info, 0, sizeof *info);
    info->type = PJMEDIA_TYPE_AUDIO;
    info->dir = PJMEDIA_DIR_ENCODING_DECODING;
    // -1 leaves the value unset; create uses 500 ms for any non-positive jb_max.
    info->jb_init = -1;
    info->jb_max = -1;
}

static pj_status_t create_channel(pj_pool_t* pool, pjmedia_stream* stream, pjmedia_dir dir, unsigned pt,
                                  const pjmedia_codec_param* param, pjmedia_channel* channel) {
    (void)pool;
    (void)stream;
    channel->dir = dir;
    channel->pt = pt;
    // Channels start paused; pjmedia_stream_start unpauses them.
    channel->paused = PJ_TRUE;
    // E.g. 64000 bps over 200 ms is 1600 bytes plus the header, which is over 1480 and so capped
    // at 1480.
    pj_size_t size = media::kRtpHeaderSize + std::size_t(param->info.max_bps) * kPacketTimeMs / 1000 / 8;
    if (size > kMaxPacketSize) size = kMaxPacketSize;
    channel->buf_size = size;
    channel->buf.assign(size, 0);
    // The scrambled form: one byte longer than the packet it carries.
    channel->buf2.assign(size + 1, 0);
    return PJ_SUCCESS;
}

pj_status_t pjmedia_stream_create(pjmedia_endpt* endpt, pj_pool_t* pool, const pjmedia_stream_info* info,
                                  media::UdpMediaTransport* tp, void* user_data, int scramble,
                                  pjmedia_stream** p_stream) {
    PJ_ASSERT_RETURN(endpt && info && tp && p_stream, PJ_EINVAL);
    PJ_ASSERT_RETURN(info->type == PJMEDIA_TYPE_AUDIO, PJ_ENOTSUP);
    pjmedia_codec_mgr* mgr = pjmedia_endpt_get_codec_mgr(endpt);
    if (!mgr) return PJ_EINVALIDOP;

    // Held in a unique_ptr so each early return frees the half-built stream.
    auto s = std::make_unique<pjmedia_stream>();
    s->endpt = endpt;
    s->info = *info;
    if (info->call_id.ptr && info->call_id.slen > 0)
        s->call_id.assign(info->call_id.ptr, static_cast<std::size_t>(info->call_id.slen));
    // Repointed at the stream's own copy, so it does not depend on the caller's string.
    s->info.call_id = pj_str_t{s->call_id.data(), static_cast<pj_ssize_t>(s->call_id.size())};
    s->key = rf4_key_from_call_id(&s->info.call_id);
    s->scramble = scramble;
    s->user_data = user_data;
    s->tp = tp;
    s->name_ = "strm" + std::to_string(reinterpret_cast<std::uintptr_t>(s.get()) & 0xffff);

    if (info->param) {
        s->param = *info->param;
    } else {
        pj_status_t st = pjmedia_codec_mgr_get_default_param(mgr, &info->fmt, &s->param);
        if (st != PJ_SUCCESS) return st;
    }
    pj_status_t st = pjmedia_codec_mgr_alloc_codec(mgr, &info->fmt, &s->codec);
    if (st != PJ_SUCCESS) return st;
    // A pool is made only when the caller gave none; only that pool is released, on failure or in
    // destroy.
    s->pool = pool ? nullptr : pjmedia_endpt_create_pool(endpt, "stream", 1000, 1000);
    st = pjmedia_codec_init(s->codec, pool ? pool : s->pool);
    if (st == PJ_SUCCESS) st = pjmedia_codec_open(s->codec, &s->param);
    if (st != PJ_SUCCESS) {
        pjmedia_codec_mgr_dealloc_codec(mgr, s->codec);
        if (s->pool) pj_pool_release(s->pool);
        return st;
    }
    // E.g. clock 8000, frm_ptime 20, frm_per_pkt 2 gives 160-sample codec frames and a 320-sample
    // port frame; frm_per_pkt 0 clamps to 1.
    s->clock_rate_ = s->param.info.clock_rate ? s->param.info.clock_rate : info->fmt.clock_rate;
    const unsigned frm_ptime = s->param.info.frm_ptime ? s->param.info.frm_ptime : 20;
    s->frames_per_packet = std::clamp<unsigned>(s->param.setting.frm_per_pkt, 1, kMaxFramesPerPacket);
    s->codec_frame_samples = s->clock_rate_ * frm_ptime / 1000;
    s->samples_per_frame_ = s->codec_frame_samples * s->frames_per_packet;

    create_channel(pool, s.get(), PJMEDIA_DIR_ENCODING, info->tx_pt, &s->param, &s->enc);
    create_channel(pool, s.get(), PJMEDIA_DIR_DECODING, info->fmt.pt, &s->param, &s->dec);

    // When the info gives no SSRC, a random one is used.
    const std::uint32_t ssrc = info->ssrc ? info->ssrc : static_cast<std::uint32_t>(pj_rand()) ^ 0x5a5a0000u;
    s->rtp = media::RtpSender(ssrc, info->rtp_seq, info->rtp_ts);
    std::size_t frame_bytes = s->param.info.max_rx_frame_size;
    // A codec frame is never allowed to exceed the decoding buffer.
    if (frame_bytes == 0 || frame_bytes > s->dec.buf_size) frame_bytes = s->dec.buf_size;
    const unsigned jb_max_ms = info->jb_max > 0 ? static_cast<unsigned>(info->jb_max) : 500;
    // Enough slots for jb_max_ms of frames, at least 8; e.g. 500 ms at 20 ms is 25.
    const std::size_t slots = std::max<std::size_t>(8, jb_max_ms / frm_ptime);
    s->jb = std::make_unique<media::JitterBuffer>(s->codec_frame_samples, frame_bytes, slots);
    s->jb_frame.assign(frame_bytes, 0);
    s->silence.assign(s->samples_per_frame_, 0);

    // The callbacks capture the raw pointer; destroy detaches the transport before deleting the
    // stream.
    pjmedia_stream* raw = s.get();
    st = tp->attach(
        info->rem_addr, info->rem_port, info->rem_rtcp_port,
        [raw](const std::uint8_t* d, std::size_t n) { raw->on_rtp(d, n); },
        [raw](const std::uint8_t* d, std::size_t n) { raw->on_rtcp(d, n); },
        media::PlayableRtp(s->scramble != 0, s->key, s->dec.pt));
    if (st != PJ_SUCCESS) {
        pjmedia_codec_close(s->codec);
        pjmedia_codec_mgr_dealloc_codec(mgr, s->codec);
        if (s->pool) pj_pool_release(s->pool);
        return st;
    }
    PJ_LOG(2, (kSender, "stream encrypt:%02x isencrypt: %d", s->key, s->scramble));
    *p_stream = s.release();
    return PJ_SUCCESS;
}

pj_status_t pjmedia_stream_start(pjmedia_stream* s) {
    PJ_ASSERT_RETURN(s, PJ_EINVAL);
    std::lock_guard<std::mutex> g(s->lock);
    s->started = true;
    // The direction decides which channels unpause; the other stays paused.
    s->enc.paused = (s->info.dir & PJMEDIA_DIR_ENCODING) ? PJ_FALSE : PJ_TRUE;
    s->dec.paused = (s->info.dir & PJMEDIA_DIR_DECODING) ? PJ_FALSE : PJ_TRUE;
    return PJ_SUCCESS;
}

pj_status_t pjmedia_stream_destroy(pjmedia_stream* s) {
    PJ_ASSERT_RETURN(s, PJ_EINVAL);
    // The BYE goes out before detach, while the transport is still attached.
    if (!s->info.rtcp_sdes_bye_disabled) s->send_rtcp(true);
    s->tp->detach();  // waits out a receive in progress
    pjmedia_codec_close(s->codec);
    if (pjmedia_codec_mgr* mgr = pjmedia_endpt_get_codec_mgr(s->endpt)) pjmedia_codec_mgr_dealloc_codec(mgr, s->codec);
    if (s->pool) pj_pool_release(s->pool);
    delete s;
    return PJ_SUCCESS;
}

media::MediaPort* pjmedia_stream_get_port(pjmedia_stream* s) {
    return s;
}
void* pjmedia_stream_get_user_data(const pjmedia_stream* s) {
    return s->user_data;
}
std::uint8_t pjmedia_stream_get_key(const pjmedia_stream* s) {
    return s->key;
}
int pjmedia_stream_is_scrambled(const pjmedia_stream* s) {
    return s->scramble;
}

pj_status_t pjmedia_stream_get_stat(const pjmedia_stream* s, pjmedia_stream_stat* stat) {
    PJ_ASSERT_RETURN(s && stat, PJ_EINVAL);
    // const_cast only so the mutex can be taken.
    auto* ms = const_cast<pjmedia_stream*>(s);
    std::lock_guard<std::mutex> g(ms->lock);
    *stat = s->stat;
    stat->jitter = s->rx_stats.jitter();
    stat->rx_not_from_peer = s->tp->rtp_dropped();
    stat->rtcp_not_from_peer = s->tp->rtcp_dropped();
    return PJ_SUCCESS;
}

pj_status_t pjmedia_stream_send_rtcp_sdes(pjmedia_stream* s) {
    PJ_ASSERT_RETURN(s, PJ_EINVAL);
    s->send_rtcp(false);
    return PJ_SUCCESS;
}

void pjmedia_stream::put_frame(const std::int16_t* samples) {
    if (!started || enc.paused) return;
    pjmedia_frame in{};
    in.type = PJMEDIA_FRAME_TYPE_AUDIO;
    in.buf = const_cast<std::int16_t*>(samples);
    in.size = samples_per_frame_ * sizeof(std::int16_t);
    in.timestamp.u64 = 0;
    pjmedia_frame out{};
    // The encoder writes past the header space, so the header is then written in front in place.
    out.buf = enc.buf.data() + media::kRtpHeaderSize;
    const unsigned room = static_cast<unsigned>(enc.buf_size - media::kRtpHeaderSize);
    // Output larger than room is treated as an encode failure.
    if (pjmedia_codec_encode(codec, &in, room, &out) != PJ_SUCCESS || out.size > room) {
        PJ_LOG(4, (kSender, "Codec encode() error"));
        return;
    }
    // RTCP timing is checked on every encoded frame, silent or not.
    report_when_due();
    if (out.type != PJMEDIA_FRAME_TYPE_AUDIO || out.size == 0) {
        rtp.next(static_cast<std::uint8_t>(enc.pt), false, samples_per_frame_);  // silence: time moves on
        return;
    }
    // The marker bit is set only on the first packet actually sent.
    const media::RtpHeader h = rtp.next(static_cast<std::uint8_t>(enc.pt), !rtp_started, samples_per_frame_);
    rtp_started = true;
    media::rtp_write_header(h, enc.buf.data());
    const std::size_t n = media::kRtpHeaderSize + out.size;
    pj_status_t st;
    if (scramble) {
        std::size_t wire = 0;
        // Scrambled into buf2, which is one byte longer than buf.
        st = rtp_scramble(key, enc.buf.data(), n, enc.buf2.data(), enc.buf2.size(), &wire);
        if (st == PJ_SUCCESS) st = tp->send_rtp(enc.buf2.data(), wire);
    } else {
        st = tp->send_rtp(enc.buf.data(), n);
    }
    if (st != PJ_SUCCESS) {
        PJ_LOG(4, (kSender, "Error sending RTP"));
        return;
    }
    // Counted only after a successful send; the lock guards stat against the receive side and
    // get_stat.
    rtp.count_sent(out.size);
    std::lock_guard<std::mutex> g(lock);
    ++stat.tx_packets;
    stat.tx_bytes += static_cast<std::uint32_t>(out.size);
}

media::FrameType pjmedia_stream::get_frame(std::int16_t* samples) {
    // While not started or paused, the port gives silence and reports None.
    if (!started || dec.paused) {
        std::memset(samples, 0, samples_per_frame_ * sizeof(std::int16_t));
        return media::FrameType::None;
    }
    report_when_due();
    std::lock_guard<std::mutex> g(lock);
    // Each codec frame in the packet is decoded into its own slice of samples.
    for (unsigned f = 0; f < frames_per_packet; ++f) {
        std::int16_t* pcm = samples + f * codec_frame_samples;
        const unsigned room = codec_frame_samples * sizeof(std::int16_t);
        std::size_t len = 0;
        bool decoded = false;
        if (jb->get(jb_frame.data(), jb_frame.size(), &len) == media::JitterBuffer::FrameKind::Normal) {
            pjmedia_frame in{};
            in.type = PJMEDIA_FRAME_TYPE_AUDIO;
            in.buf = jb_frame.data();
            in.size = len;
            pjmedia_frame out{};
            out.buf = pcm;
            // A decode counts only when it fills exactly one codec frame.
            decoded = pjmedia_codec_decode(codec, &in, room, &out) == PJ_SUCCESS && out.size == room;
            if (decoded) ++stat.rx_frames_played;
        }
        if (decoded) continue;
        ++stat.rx_frames_lost;
        // Concealment only when the codec's PLC setting asks for it.
        if (param.setting.plc && codec->op->recover) {
            pjmedia_frame out{};
            out.buf = pcm;
            if (pjmedia_codec_recover(codec, room, &out) == PJ_SUCCESS && out.size == room) {
                ++stat.rx_frames_recovered;
                continue;
            }
        }
        // With nothing decoded or recovered, the slice is silence.
        std::memset(pcm, 0, room);
    }
    // Audio is returned even when every frame in the packet was lost.
    return media::FrameType::Audio;
}

void pjmedia_stream::on_rtp(const std::uint8_t* data, std::size_t len) {
    const std::uint8_t* pkt = data;
    std::size_t pkt_len = len;
    if (scramble) {
        // Only the scrambled form is accepted; a plain packet (0x80 first) is dropped.
        std::size_t rebuilt = 0;
        // A packet that fails to unscramble is counted as dropped.
        if (rtp_unscramble(key, data, len, dec.buf2.data(), dec.buf2.size(), &rebuilt) != PJ_SUCCESS) {
            std::lock_guard<std::mutex> g(lock);
            ++stat.rx_dropped;
            return;
        }
        pkt = dec.buf2.data();
        pkt_len = rebuilt;
    }
    media::RtpPacketView v;
    if (pkt_len < media::kRtpHeaderSize || !media::rtp_parse_packet(pkt, pkt_len, &v)) {
        std::lock_guard<std::mutex> g(lock);
        ++stat.rx_dropped;
        return;
    }
    std::lock_guard<std::mutex> g(lock);
    // Only the decoding channel's payload type is accepted.
    if (v.header.payload_type != dec.pt) {
        PJ_LOG(5, (kSender, "Invalid RTP payload type %d", v.header.payload_type));
        ++stat.rx_dropped;
        return;
    }
    pj_time_val now;
    pj_gettickcount(&now);
    // Arrival time in clock-rate units from the millisecond tick count; e.g. 1500 ms at 8000 Hz is
    // 12000. It wraps at 32 bits.
    const std::uint32_t arrival =
        static_cast<std::uint32_t>(static_cast<std::uint64_t>(PJ_TIME_VAL_MSEC(now)) * clock_rate_ / 1000);
    if (have_peer_ssrc && v.header.ssrc != peer_ssrc) {
        // A new source starts its own sequence and clock: start the buffer afresh.
        PJ_LOG(4, (kSender, "RTP source changed to %08x", v.header.ssrc));
        jb->reset();
    }
    have_peer_ssrc = true;
    peer_ssrc = v.header.ssrc;
    // A packet rx_stats rejects counts as dropped and is never buffered.
    if (!rx_stats.update(v.header.seq, v.header.timestamp, arrival, v.header.ssrc)) {
        ++stat.rx_dropped;
        return;
    }
    ++stat.rx_packets;
    // A paused decoder still keeps receive stats current.
    if (dec.paused || v.payload_len == 0) return;
    pjmedia_frame frames[kMaxFramesPerPacket];
    // The codec splits the payload into up to kMaxFramesPerPacket frames, each with its own time
    // stamp, which the jitter buffer uses to tell them apart.
    unsigned count = kMaxFramesPerPacket;
    pj_timestamp ts{v.header.timestamp};
    if (pjmedia_codec_parse(codec, const_cast<std::uint8_t*>(v.payload), v.payload_len, &ts, &count, frames) !=
        PJ_SUCCESS) {
        ++stat.rx_dropped;
        return;
    }
    // put's result is not checked; duplicate, late or oversized frames are simply not played.
    for (unsigned i = 0; i < count && i < kMaxFramesPerPacket; ++i)
        jb->put(v.header.seq, static_cast<std::uint32_t>(frames[i].timestamp.u64),
                static_cast<const std::uint8_t*>(frames[i].buf), frames[i].size);
}

void pjmedia_stream::on_rtcp(const std::uint8_t* data, std::size_t len) {
    media::RtcpParsed p;
    // A compound packet that fails to parse is ignored and not counted.
    if (!media::rtcp_parse_compound(data, len, &p)) return;
    std::lock_guard<std::mutex> g(lock);
    ++stat.rtcp_rx;
    if (p.has_sr) {
        pj_time_val now;
        pj_gettickcount(&now);
        // The middle 32 bits of the NTP time stamp, the compact form, paired with the local
        // arrival time in ms.
        rx_stats.note_sender_report((p.sender.ntp_sec << 16) | (p.sender.ntp_frac >> 16),
                                    static_cast<std::uint32_t>(PJ_TIME_VAL_MSEC(now)));
    }
    if (p.has_block) stat.peer_cumulative_lost = p.block.cumulative_lost;
    if (p.has_bye) {
        ++stat.rtcp_rx_bye;
        PJ_LOG(5, (kSender, "Received RTCP BYE"));
    }
}

// The first call only schedules; after that, at most one report goes out per kRtcpIntervalMs.
void pjmedia_stream::report_when_due() {
    pj_time_val now;
    pj_gettickcount(&now);
    const long now_ms = PJ_TIME_VAL_MSEC(now);
    {
        std::lock_guard<std::mutex> g(lock);
        if (next_rtcp_ms < 0) {
            next_rtcp_ms = now_ms + kRtcpIntervalMs;
            return;
        }
        if (now_ms < next_rtcp_ms) return;
        // Rescheduled under the lock before sending, so a concurrent caller sees the new time and
        // does not send too.
        next_rtcp_ms = now_ms + kRtcpIntervalMs;
    }
    // Sent after the lock is released, since send_rtcp takes the same non-recursive mutex.
    send_rtcp(false);
}

void pjmedia_stream::send_rtcp(bool bye) {
    media::SenderInfo si;
    media::ReportBlock block;
    bool have_block;
    bool sender;
    {
        // Receive stats and the send count are snapshotted under the lock.
        std::lock_guard<std::mutex> g(lock);
        pj_time_val now;
        pj_gettickcount(&now);
        rx_stats.set_now_ms(static_cast<std::uint32_t>(PJ_TIME_VAL_MSEC(now)));
        have_block = rx_stats.has_source();
        if (have_block) block = rx_stats.make_report_block();
        // A sender report is included only once at least one RTP packet has gone out.
        sender = stat.tx_packets > 0;
    }
    if (sender) {
        pj_time_val wall;
        pj_gettimeofday(&wall);
        si.ntp_sec = static_cast<std::uint32_t>(wall.sec) + kNtpEpochOffset;
        // Milliseconds to a 32-bit binary fraction of a second; e.g. 500 ms gives 0x80000000.
        si.ntp_frac = static_cast<std::uint32_t>((static_cast<std::uint64_t>(wall.msec) << 32) / 1000);
        si.rtp_ts = rtp.last_timestamp();
        si.packet_count = rtp.packets();
        si.octet_count = rtp.octets();
    }
    // RTCP is never scrambled.
    const std::size_t n = media::rtcp_build_compound(rtcp_buf, sizeof rtcp_buf, rtp.ssrc(), sender ? &si : nullptr,
                                                     have_block ? &block : nullptr, name_, bye);
    // Counted only when a packet was built and sent.
    if (n && tp->send_rtcp(rtcp_buf, n) == PJ_SUCCESS) {
        std::lock_guard<std::mutex> g(lock);
        ++stat.rtcp_tx;
    }
}
