/*
 * Implements a G.729A codec factory directly on the pjmedia tables over bcg729, without
 * AudioCodecFactory. One process-wide g729a_factory records the endpoint it is registered with.
 * alloc_codec gives each instance its own pool holding a zeroed g729a_private. Open creates the
 * bcg729 encoder and decoder channels, and close or dealloc release them through destroy_core.
 * Each 20-byte frame is two 10-byte core frames, so encode, decode and recover each make two core
 * calls on 80-sample halves. Close leaves the ready flags set, so an instance is opened only once.
 */
#include "engine/codec/g729a.h"

#include "engine/base/pj_errno.h"
#include "engine/base/pj_log.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

extern "C" {
#include <bcg729/decoder.h>
#include <bcg729/encoder.h>
}

namespace {

// This name is the log sender for factory-level messages; instances log under their own obj_name.
const char* const kThisFile = "g729a";

// Forward declarations let the two operation tables below be built before the functions are
// defined.
pj_status_t g729a_test_alloc(pjmedia_codec_factory* factory, const pjmedia_codec_info* id);
pj_status_t g729a_default_attr(pjmedia_codec_factory* factory, const pjmedia_codec_info* id, pjmedia_codec_param* attr);
pj_status_t g729a_enum_codecs(pjmedia_codec_factory* factory, unsigned* count, pjmedia_codec_info codecs[]);
pj_status_t g729a_alloc_codec(pjmedia_codec_factory* factory, const pjmedia_codec_info* id, pjmedia_codec** p_codec);
pj_status_t g729a_dealloc_codec(pjmedia_codec_factory* factory, pjmedia_codec* codec);

pj_status_t g729a_codec_init(pjmedia_codec* codec, pj_pool_t* pool);
pj_status_t g729a_codec_open(pjmedia_codec* codec, pjmedia_codec_param* attr);
pj_status_t g729a_codec_close(pjmedia_codec* codec);
pj_status_t g729a_codec_modify(pjmedia_codec* codec, const pjmedia_codec_param* attr);
pj_status_t g729a_codec_parse(pjmedia_codec* codec, void* pkt, pj_size_t pkt_size, const pj_timestamp* ts,
                              unsigned* frame_cnt, pjmedia_frame frames[]);
pj_status_t g729a_codec_encode(pjmedia_codec* codec, const pjmedia_frame* input, unsigned output_buf_len,
                               pjmedia_frame* output);
pj_status_t g729a_codec_decode(pjmedia_codec* codec, const pjmedia_frame* input, unsigned output_buf_len,
                               pjmedia_frame* output);
pj_status_t g729a_codec_recover(pjmedia_codec* codec, unsigned output_buf_len, pjmedia_frame* output);

// A single table serves every instance; each callback finds its state through codec_data.
pjmedia_codec_op g729a_op = {
    &g729a_codec_init,  &g729a_codec_open,   &g729a_codec_close,  &g729a_codec_modify,
    &g729a_codec_parse, &g729a_codec_encode, &g729a_codec_decode, &g729a_codec_recover,
};

// The manager's destroy callback goes through the public deinit, so teardown by the manager also
// clears the recorded endpoint.
pj_status_t g729a_deinit_op(pjmedia_codec_factory*) {
    return pjmedia_codec_g729a_deinit();
}

pjmedia_codec_factory_op g729a_factory_op = {
    &g729a_test_alloc,  &g729a_default_attr,  &g729a_enum_codecs,
    &g729a_alloc_codec, &g729a_dealloc_codec, &g729a_deinit_op,
};

// Process-wide state. endpt supplies the codec manager and the per-instance pools. mode and
// bitrate are set by init, and mode is logged on open.
struct g729a_factory_t {
    pjmedia_codec_factory base;
    pjmedia_endpt* endpt;
    int mode;
    int bitrate;
};

// Only this object is accepted: every factory callback asserts that it was handed
// &g729a_factory.base.
g729a_factory_t g729a_factory;

// Lives inside the instance's own pool. Zero allocation means null channels and false ready flags
// until open.
struct g729a_private {
    pjmedia_codec base;  // first, so the codec record is the instance
    pj_pool_t* pool;
    char obj_name[32];
    pj_bool_t vad_enabled;
    pj_bool_t plc_enabled;

    pj_bool_t enc_ready;
    bcg729EncoderChannelContextStruct* encoder;
    unsigned enc_frame_size;
    unsigned enc_samples_per_frame;

    pj_bool_t dec_ready;
    bcg729DecoderChannelContextStruct* decoder;
    unsigned dec_frame_size;
    unsigned dec_samples_per_frame;

    // Set to 2 on open, one per 10-ms core frame inside a 20-ms codec frame.
    unsigned core_frames_per_frame;
};

pj_str_t name_g729a() {
    return pj_cstr("g729a");
}

pj_status_t g729a_test_alloc(pjmedia_codec_factory* factory, const pjmedia_codec_info* info) {
    // The condition is logged as written.
    // clang-format off
    PJ_ASSERT_RETURN(factory==&g729a_factory.base, PJ_EINVAL);
    // clang-format on
    pj_str_t name = name_g729a();
    // Matches on audio type, the name ignoring case, 8000 Hz and one channel; the payload type is
    // not compared.
    if (info->type != PJMEDIA_TYPE_AUDIO || pj_stricmp(&info->encoding_name, &name) != 0 || info->clock_rate != 8000 ||
        info->channel_cnt != 1)
        return PJMEDIA_CODEC_EUNSUP;
    return PJ_SUCCESS;
}

pj_status_t g729a_default_attr(pjmedia_codec_factory* factory, const pjmedia_codec_info* id,
                               pjmedia_codec_param* attr) {
    // The condition is logged as written.
    // clang-format off
    PJ_ASSERT_RETURN(factory==&g729a_factory.base, PJ_EINVAL);
    // clang-format on
    pj_str_t name = name_g729a();
    PJ_ASSERT_RETURN(pj_stricmp(&id->encoding_name, &name) == 0, PJ_EINVAL);

    std::memset(attr, 0, sizeof(*attr));
    attr->info.clock_rate = 8000;
    attr->info.channel_cnt = 1;
    attr->info.avg_bps = 8000;
    attr->info.max_bps = 8000;
    // One 20-byte frame per 20-ms packet is the largest received frame.
    attr->info.max_rx_frame_size = G729A_FRAME_SIZE;
    attr->info.frm_ptime = 20;
    attr->info.pcm_bits_per_sample = 16;
    attr->info.pt = PJMEDIA_RTP_PT_G729;
    attr->setting.frm_per_pkt = 1;
    attr->setting.vad = 0;
    attr->setting.cng = 0;
    attr->setting.penh = 1;
    attr->setting.plc = 0;
    // Advertises a single decoding fmtp parameter, annexb=no.
    attr->setting.dec_fmtp.cnt = 1;
    attr->setting.dec_fmtp.param[0].name = pj_cstr("annexb");
    attr->setting.dec_fmtp.param[0].val = pj_cstr("no");
    return PJ_SUCCESS;
}

pj_status_t g729a_enum_codecs(pjmedia_codec_factory* factory, unsigned* count, pjmedia_codec_info codecs[]) {
    // The condition is logged as written.
    // clang-format off
    PJ_ASSERT_RETURN(factory==&g729a_factory.base, PJ_EINVAL);
    // clang-format on
    PJ_ASSERT_RETURN(codecs && *count > 0, PJ_EINVAL);
    // Always reports exactly one codec; a *count of 0 fails the assertion above with PJ_EINVAL.
    std::memset(&codecs[0], 0, sizeof(codecs[0]));
    codecs[0].type = PJMEDIA_TYPE_AUDIO;
    codecs[0].pt = PJMEDIA_RTP_PT_G729;
    codecs[0].encoding_name = name_g729a();
    codecs[0].clock_rate = 8000;
    codecs[0].channel_cnt = 1;
    *count = 1;
    return PJ_SUCCESS;
}

pj_status_t g729a_alloc_codec(pjmedia_codec_factory* factory, const pjmedia_codec_info* id, pjmedia_codec** p_codec) {
    PJ_ASSERT_RETURN(factory && id && p_codec, PJ_EINVAL);
    // The condition is logged as written.
    // clang-format off
    PJ_ASSERT_RETURN(factory==&g729a_factory.base, PJ_EINVAL);
    // clang-format on

    pj_pool_t* pool = pjmedia_endpt_create_pool(g729a_factory.endpt, "g729a%p", 2000, 2000);
    // One pool per instance, sized 2000 bytes, created from the recorded endpoint.
    if (!pool) return PJ_ENOMEM;
    auto* priv = PJ_POOL_ZALLOC_T(pool, g729a_private);
    // If the zeroed allocation fails, the pool just created is released so nothing is left behind.
    if (!priv) {
        pj_pool_release(pool);
        return PJ_ENOMEM;
    }
    priv->pool = pool;
    priv->base.factory = factory;
    priv->base.op = &g729a_op;
    priv->base.codec_data = priv;
    // The name embeds the instance address, so log lines from concurrent instances can be told
    // apart.
    std::snprintf(priv->obj_name, sizeof(priv->obj_name), "g729a%p", static_cast<void*>(priv));
    *p_codec = &priv->base;
    return PJ_SUCCESS;
}

// Each channel pointer is nulled after closing, so calling this again, as close and then dealloc
// do, closes nothing twice.
void destroy_core(g729a_private* priv) {
    if (priv->encoder) {
        closeBcg729EncoderChannel(priv->encoder);
        priv->encoder = nullptr;
    }
    if (priv->decoder) {
        closeBcg729DecoderChannel(priv->decoder);
        priv->decoder = nullptr;
    }
}

pj_status_t g729a_dealloc_codec(pjmedia_codec_factory* factory, pjmedia_codec* codec) {
    PJ_ASSERT_RETURN(factory && codec, PJ_EINVAL);
    // The condition is logged as written.
    // clang-format off
    PJ_ASSERT_RETURN(factory==&g729a_factory.base, PJ_EINVAL);
    // clang-format on
    auto* priv = static_cast<g729a_private*>(codec->codec_data);
    // A stream that ends without closing must not leak the core state.
    destroy_core(priv);
    // The pool holds priv itself, so it is released last, and priv must not be touched after this.
    pj_pool_release(priv->pool);
    return PJ_SUCCESS;
}

pj_status_t g729a_codec_init(pjmedia_codec*, pj_pool_t*) {
    return PJ_SUCCESS;
}

pj_status_t g729a_codec_open(pjmedia_codec* codec, pjmedia_codec_param* attr) {
    auto* g729a_codec = codec ? static_cast<g729a_private*>(codec->codec_data) : nullptr;
    PJ_ASSERT_RETURN(g729a_codec != ((void*)0), PJ_EINVAL);
    // The ready flags are only ever set, never cleared, so a second open of the same instance
    // fails with PJ_EINVALIDOP.
    PJ_ASSERT_RETURN(g729a_codec->enc_ready == PJ_FALSE && g729a_codec->dec_ready == PJ_FALSE, PJ_EINVALIDOP);
    PJ_ASSERT_RETURN(attr, PJ_EINVAL);

    // The caller's attr is overwritten with the fixed rate and frame time.
    attr->info.avg_bps = 8000;
    attr->info.frm_ptime = 20;

    g729a_codec->encoder = initBcg729EncoderChannel(0);
    if (!g729a_codec->encoder) return PJMEDIA_CODEC_EFAILED;
    g729a_codec->enc_frame_size = G729A_FRAME_SIZE;
    g729a_codec->enc_samples_per_frame = G729A_SAMPLES_PER_FRAME;
    g729a_codec->core_frames_per_frame = 2;
    g729a_codec->enc_ready = PJ_TRUE;

    g729a_codec->decoder = initBcg729DecoderChannel();
    if (!g729a_codec->decoder) {
        // A failed decoder also releases the encoder created just above, so the instance holds no
        // channel.
        destroy_core(g729a_codec);
        return PJMEDIA_CODEC_EFAILED;
    }
    g729a_codec->dec_frame_size = G729A_FRAME_SIZE;
    g729a_codec->dec_samples_per_frame = G729A_SAMPLES_PER_FRAME;
    g729a_codec->dec_ready = PJ_TRUE;

    // plc and vad are taken from the caller's settings; modify can change them later.
    g729a_codec->plc_enabled = attr->setting.plc != 0;
    g729a_codec->vad_enabled = attr->setting.vad != 0;
    PJ_LOG(5, (g729a_codec->obj_name, "g729a codec opened, mode=%d", g729a_factory.mode));
    return PJ_SUCCESS;
}

pj_status_t g729a_codec_close(pjmedia_codec* codec) {
    auto* g729a_codec = codec ? static_cast<g729a_private*>(codec->codec_data) : nullptr;
    PJ_ASSERT_RETURN(g729a_codec != ((void*)0), PJ_EINVAL);
    // The ready flags stay set: an instance is opened once.
    destroy_core(g729a_codec);
    PJ_LOG(5, (g729a_codec->obj_name, "g729a codec closed"));
    return PJ_SUCCESS;
}

pj_status_t g729a_codec_modify(pjmedia_codec* codec, const pjmedia_codec_param* attr) {
    auto* g729a_codec = codec ? static_cast<g729a_private*>(codec->codec_data) : nullptr;
    PJ_ASSERT_RETURN(g729a_codec != ((void*)0) && attr, PJ_EINVAL);
    g729a_codec->plc_enabled = attr->setting.plc != 0;
    g729a_codec->vad_enabled = attr->setting.vad != 0;
    return PJ_SUCCESS;
}

pj_status_t g729a_codec_parse(pjmedia_codec*, void* pkt, pj_size_t pkt_size, const pj_timestamp* ts,
                              unsigned* frame_cnt, pjmedia_frame frames[]) {
    // The codec is not consulted, so parsing works on an instance that is not open. Only whole
    // 20-byte frames count: a 50-byte payload gives frames at ts and ts+160, and the last 10 bytes
    // are dropped.
    PJ_ASSERT_RETURN(frame_cnt, PJ_EINVAL);
    auto* bytes = static_cast<std::uint8_t*>(pkt);
    unsigned count = 0;
    while (pkt_size >= G729A_FRAME_SIZE && count < *frame_cnt) {
        frames[count].type = PJMEDIA_FRAME_TYPE_AUDIO;
        frames[count].buf = bytes;
        frames[count].size = G729A_FRAME_SIZE;
        frames[count].timestamp.u64 = ts->u64 + G729A_SAMPLES_PER_FRAME * count;
        frames[count].bit_info = 0;
        bytes += G729A_FRAME_SIZE;
        pkt_size -= G729A_FRAME_SIZE;
        ++count;
    }
    *frame_cnt = count;
    return PJ_SUCCESS;
}

pj_status_t g729a_codec_encode(pjmedia_codec* codec, const pjmedia_frame* input, unsigned output_buf_len,
                               pjmedia_frame* output) {
    auto* g729a_codec = codec ? static_cast<g729a_private*>(codec->codec_data) : nullptr;
    PJ_ASSERT_RETURN(g729a_codec && input && output, PJ_EINVAL);
    const unsigned nsamples = static_cast<unsigned>(input->size >> 1);
    // The input must be a whole number of 160-sample (320-byte) frames.
    PJ_ASSERT_RETURN(nsamples % g729a_codec->enc_samples_per_frame == 0, PJMEDIA_CODEC_EPCMFRMINLEN);
    // Output needs 20 bytes per 160 samples, so 480 samples need at least 60 bytes.
    PJ_ASSERT_RETURN(output_buf_len >= g729a_codec->enc_frame_size * nsamples / g729a_codec->enc_samples_per_frame,
                     PJMEDIA_CODEC_EFRMTOOSHORT);
    PJ_ASSERT_RETURN(g729a_codec->encoder != nullptr, PJ_EINVALIDOP);

    const auto* pcm = static_cast<const std::int16_t*>(input->buf);
    auto* out = static_cast<std::uint8_t*>(output->buf);
    const unsigned blocks = nsamples / G729A_SAMPLES_PER_FRAME;
    // With 320 samples there are two blocks. Block 1's second half reads pcm+240 and writes
    // out+30, and the output size is 40 bytes.
    for (unsigned k = 0; k < blocks; ++k) {
        for (unsigned half = 0; half < 2; ++half) {
            // The length bcg729 reports is not read; the output size assumes 10 bytes per core
            // frame.
            std::uint8_t len = 0;
            bcg729Encoder(g729a_codec->encoder, pcm + G729A_SAMPLES_PER_FRAME * k + G729A_CORE_SAMPLES * half,
                          out + G729A_FRAME_SIZE * k + G729A_CORE_FRAME_SIZE * half, &len);
        }
    }
    output->type = PJMEDIA_FRAME_TYPE_AUDIO;
    output->size = static_cast<pj_size_t>(G729A_FRAME_SIZE * blocks);
    output->timestamp = input->timestamp;
    output->bit_info = 0;
    return PJ_SUCCESS;
}

pj_status_t g729a_codec_decode(pjmedia_codec* codec, const pjmedia_frame* input, unsigned output_buf_len,
                               pjmedia_frame* output) {
    auto* g729a_codec = codec ? static_cast<g729a_private*>(codec->codec_data) : nullptr;
    PJ_ASSERT_RETURN(g729a_codec != ((void*)0), PJ_EINVAL);
    PJ_ASSERT_RETURN(input && output, PJ_EINVAL);
    // Output needs room for 160 samples, that is 320 bytes.
    if (output_buf_len < G729A_SAMPLES_PER_FRAME * 2) return PJMEDIA_CODEC_EPCMTOOSHORT;
    if (input->size != G729A_FRAME_SIZE) return PJMEDIA_CODEC_EFRMINLEN;
    PJ_ASSERT_RETURN(g729a_codec->decoder != nullptr, PJ_EINVALIDOP);

    const auto* in = static_cast<const std::uint8_t*>(input->buf);
    auto* pcm = static_cast<std::int16_t*>(output->buf);
    // The zero flags mark a normal frame, unlike recover, which sets the erasure flag. The second
    // half continues from the decoder's history after the first.
    bcg729Decoder(g729a_codec->decoder, in, G729A_CORE_FRAME_SIZE, 0, 0, 0, pcm);
    bcg729Decoder(g729a_codec->decoder, in + G729A_CORE_FRAME_SIZE, G729A_CORE_FRAME_SIZE, 0, 0, 0,
                  pcm + G729A_CORE_SAMPLES);
    output->type = PJMEDIA_FRAME_TYPE_AUDIO;
    output->size = G729A_SAMPLES_PER_FRAME * 2;
    output->timestamp = input->timestamp;
    output->bit_info = 0;
    return PJ_SUCCESS;
}

pj_status_t g729a_codec_recover(pjmedia_codec* codec, unsigned output_buf_len, pjmedia_frame* output) {
    auto* g729a_codec = codec ? static_cast<g729a_private*>(codec->codec_data) : nullptr;
    PJ_ASSERT_RETURN(g729a_codec != ((void*)0), PJ_EINVAL);
    PJ_ASSERT_RETURN(output, PJ_EINVAL);
    if (output_buf_len < G729A_SAMPLES_PER_FRAME * 2) return PJMEDIA_CODEC_EPCMTOOSHORT;
    PJ_ASSERT_RETURN(g729a_codec->decoder != nullptr, PJ_EINVALIDOP);

    // Erasure: the core decoder conceals from its own history, no input.
    const std::uint8_t nothing[G729A_CORE_FRAME_SIZE] = {};
    auto* pcm = static_cast<std::int16_t*>(output->buf);
    // The second concealed half builds on the history left by the first, giving 160 samples in
    // all.
    bcg729Decoder(g729a_codec->decoder, nothing, 0, 1, 0, 0, pcm);
    bcg729Decoder(g729a_codec->decoder, nothing, 0, 1, 0, 0, pcm + G729A_CORE_SAMPLES);
    output->type = PJMEDIA_FRAME_TYPE_AUDIO;
    output->size = G729A_SAMPLES_PER_FRAME * 2;
    // The time stamp is left as the caller set it.
    output->bit_info = 0;
    return PJ_SUCCESS;
}

}  // namespace

pj_status_t pjmedia_codec_g729a_init(pjmedia_endpt* endpt, int mode) {
    // mode is only validated here. The factory records 20 regardless, and only for logging.
    PJ_ASSERT_RETURN(endpt != ((void*)0), PJ_EINVAL);
    // The condition is logged as written.
    // clang-format off
    PJ_ASSERT_RETURN(mode==0 || mode==20 || mode==30, PJ_EINVAL);
    // clang-format on

    pjmedia_codec_mgr* mgr = pjmedia_endpt_get_codec_mgr(endpt);
    if (!mgr) return PJ_EINVALIDOP;  // and the factory keeps the endpoint it serves
    // The factory is process-wide and serves one endpoint at a time: leave
    // the previous one first, or its later destruction would unregister the
    // factory from the endpoint it serves now.
    if (pjmedia_codec_mgr* previous = pjmedia_endpt_get_codec_mgr(g729a_factory.endpt))
        pjmedia_codec_mgr_unregister_factory(previous, &g729a_factory.base);

    // Fields are set only after any earlier registration is dropped. endpt changes before
    // registering, so it names the new endpoint even when registration fails.
    g729a_factory.base.op = &g729a_factory_op;
    g729a_factory.base.factory_data = nullptr;
    g729a_factory.endpt = endpt;
    g729a_factory.mode = 20;
    g729a_factory.bitrate = 8000;

    const pj_status_t status = pjmedia_codec_mgr_register_factory(mgr, &g729a_factory.base);
    // A registration failure is logged at level 4 and returned unchanged to the caller.
    if (status != PJ_SUCCESS) PJ_LOG(4, (kThisFile, "g729a factory registration failed: %d", status));
    return status;
}

pj_status_t pjmedia_codec_g729a_deinit(void) {
    // The manager is looked up before endpt is cleared, since the lookup needs the endpoint.
    pjmedia_codec_mgr* mgr = pjmedia_endpt_get_codec_mgr(g729a_factory.endpt);
    // The endpoint is on its way out; forget it so a late call cannot reach it.
    g729a_factory.endpt = nullptr;
    // With no manager found, this returns PJ_EINVALIDOP with endpt already cleared.
    if (!mgr) return PJ_EINVALIDOP;
    return pjmedia_codec_mgr_unregister_factory(mgr, &g729a_factory.base);
}
