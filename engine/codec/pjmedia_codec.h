// Codec records and operation tables of the media layer. A codec factory
// describes the codecs it offers and creates instances; an instance turns
// 16-bit PCM frames into payload frames and back.
#pragma once

#include "engine/base/pj_errno.h"
#include "engine/base/pj_pool.h"
#include "engine/base/pj_types.h"

#include <cstdint>

enum pjmedia_type {
    PJMEDIA_TYPE_NONE = 0,
    PJMEDIA_TYPE_AUDIO = 1,
    PJMEDIA_TYPE_VIDEO = 2,
};

// Static RTP payload types, and the dynamic ones this engine uses.
enum pjmedia_rtp_pt {
    PJMEDIA_RTP_PT_PCMU = 0,
    PJMEDIA_RTP_PT_GSM = 3,
    PJMEDIA_RTP_PT_PCMA = 8,
    PJMEDIA_RTP_PT_G722 = 9,
    PJMEDIA_RTP_PT_G729 = 18,
    PJMEDIA_RTP_PT_DYNAMIC = 96,
    PJMEDIA_RTP_PT_SPEEX_NB = 97,
    PJMEDIA_RTP_PT_SPEEX_WB = 98,
    PJMEDIA_RTP_PT_SPEEX_UWB = 99,
};

// Priorities: higher is offered first; 0 disables the codec.
enum pjmedia_codec_priority {
    PJMEDIA_CODEC_PRIO_HIGHEST = 255,
    PJMEDIA_CODEC_PRIO_NEXT_HIGHER = 254,
    PJMEDIA_CODEC_PRIO_NORMAL = 128,
    PJMEDIA_CODEC_PRIO_LOWEST = 1,
    PJMEDIA_CODEC_PRIO_DISABLED = 0,
};

#define PJMEDIA_CODEC_MAX_FMTP_CNT 8
#define PJMEDIA_CODEC_MGR_MAX_CODECS 32

// Describes one codec. For G.722 the clock rate is the 16 kHz sampling rate;
// its RTP time stamps and SDP clock run at 8000 (a quirk of the format).
struct pjmedia_codec_info {
    pjmedia_type type;
    unsigned pt;
    pj_str_t encoding_name;
    unsigned clock_rate;
    unsigned channel_cnt;
};

struct pjmedia_codec_fmtp {
    std::uint8_t cnt;
    struct {
        pj_str_t name;
        pj_str_t val;
    } param[PJMEDIA_CODEC_MAX_FMTP_CNT];
};

struct pjmedia_codec_param {
    struct {
        unsigned clock_rate;
        unsigned channel_cnt;
        std::uint32_t avg_bps;
        std::uint32_t max_bps;
        unsigned max_rx_frame_size;  // largest encoded frame, bytes
        std::uint16_t frm_ptime;     // one codec frame, ms
        std::uint16_t enc_ptime;     // encoder's ptime when it differs; 0 = frm_ptime
        std::uint8_t pcm_bits_per_sample;
        std::uint8_t pt;
    } info;
    struct {
        std::uint8_t frm_per_pkt;
        unsigned vad : 1;
        unsigned cng : 1;
        unsigned penh : 1;
        unsigned plc : 1;
        unsigned reserved : 1;
        pjmedia_codec_fmtp enc_fmtp;
        pjmedia_codec_fmtp dec_fmtp;
    } setting;
};

struct pj_timestamp {
    std::uint64_t u64;
};

enum pjmedia_frame_type {
    PJMEDIA_FRAME_TYPE_NONE = 0,
    PJMEDIA_FRAME_TYPE_AUDIO = 1,
};

struct pjmedia_frame {
    pjmedia_frame_type type;
    void* buf;
    pj_size_t size;  // bytes
    pj_timestamp timestamp;
    std::uint32_t bit_info;
};

struct pjmedia_codec;
struct pjmedia_codec_factory;

struct pjmedia_codec_op {
    pj_status_t (*init)(pjmedia_codec* codec, pj_pool_t* pool);
    pj_status_t (*open)(pjmedia_codec* codec, pjmedia_codec_param* param);
    pj_status_t (*close)(pjmedia_codec* codec);
    pj_status_t (*modify)(pjmedia_codec* codec, const pjmedia_codec_param* param);
    // Splits one RTP payload into codec frames; *frame_cnt is room in, count out.
    pj_status_t (*parse)(pjmedia_codec* codec, void* pkt, pj_size_t pkt_size, const pj_timestamp* timestamp,
                         unsigned* frame_cnt, pjmedia_frame frames[]);
    pj_status_t (*encode)(pjmedia_codec* codec, const pjmedia_frame* input, unsigned output_buf_len,
                          pjmedia_frame* output);
    pj_status_t (*decode)(pjmedia_codec* codec, const pjmedia_frame* input, unsigned output_buf_len,
                          pjmedia_frame* output);
    // Conceals one lost frame; may be null when the codec cannot.
    pj_status_t (*recover)(pjmedia_codec* codec, unsigned output_buf_len, pjmedia_frame* output);
};

struct pjmedia_codec {
    pjmedia_codec* prev;
    pjmedia_codec* next;
    void* codec_data;
    pjmedia_codec_factory* factory;
    pjmedia_codec_op* op;
};

struct pjmedia_codec_factory_op {
    pj_status_t (*test_alloc)(pjmedia_codec_factory* factory, const pjmedia_codec_info* id);
    pj_status_t (*default_attr)(pjmedia_codec_factory* factory, const pjmedia_codec_info* id,
                                pjmedia_codec_param* attr);
    // *count is room in, number written out.
    pj_status_t (*enum_info)(pjmedia_codec_factory* factory, unsigned* count, pjmedia_codec_info codecs[]);
    pj_status_t (*alloc_codec)(pjmedia_codec_factory* factory, const pjmedia_codec_info* id, pjmedia_codec** p_codec);
    pj_status_t (*dealloc_codec)(pjmedia_codec_factory* factory, pjmedia_codec* codec);
    // Unregisters and releases the factory; called when the endpoint goes away.
    pj_status_t (*destroy)(pjmedia_codec_factory* factory);
};

struct pjmedia_codec_factory {
    pjmedia_codec_factory* prev;
    pjmedia_codec_factory* next;
    void* factory_data;
    pjmedia_codec_factory_op* op;
};

// Convenience wrappers over the operation table.
inline pj_status_t pjmedia_codec_init(pjmedia_codec* c, pj_pool_t* pool) {
    return c->op->init(c, pool);
}
inline pj_status_t pjmedia_codec_open(pjmedia_codec* c, pjmedia_codec_param* p) {
    return c->op->open(c, p);
}
inline pj_status_t pjmedia_codec_close(pjmedia_codec* c) {
    return c->op->close(c);
}
inline pj_status_t pjmedia_codec_modify(pjmedia_codec* c, const pjmedia_codec_param* p) {
    return c->op->modify(c, p);
}
inline pj_status_t pjmedia_codec_parse(pjmedia_codec* c, void* pkt, pj_size_t size, const pj_timestamp* ts,
                                       unsigned* cnt, pjmedia_frame frames[]) {
    return c->op->parse(c, pkt, size, ts, cnt, frames);
}
inline pj_status_t pjmedia_codec_encode(pjmedia_codec* c, const pjmedia_frame* in, unsigned room, pjmedia_frame* out) {
    return c->op->encode(c, in, room, out);
}
inline pj_status_t pjmedia_codec_decode(pjmedia_codec* c, const pjmedia_frame* in, unsigned room, pjmedia_frame* out) {
    return c->op->decode(c, in, room, out);
}
inline pj_status_t pjmedia_codec_recover(pjmedia_codec* c, unsigned room, pjmedia_frame* out) {
    return c->op->recover ? c->op->recover(c, room, out) : PJ_ENOTSUP;
}
