/*
 * Adapts a small C++ AudioCodecCore to the pjmedia codec-factory and codec operation tables, so
 * that a codec module only supplies a list of AudioCodecDesc entries and a core. AudioCodecFactory
 * embeds the pjmedia_codec_factory record and points its factory_data back at itself. Each factory
 * callback recovers the owner through that pointer and matches requests with find. alloc_codec
 * creates an AudioCodecInstance whose first member is the pjmedia_codec record, and codec_open
 * builds its core through the desc's make_core. Encode, decode and recover hand the coding to that
 * core, while this code splits payloads, checks lengths and fills the output frame fields.
 * Instances keep a pointer into the factory's codecs vector, so that vector must stay unchanged
 * while instances exist.
 */
#include "engine/codec/frame_codec_factory.h"

#include "engine/base/pj_errno.h"
#include "engine/base/pj_log.h"

#include <cstring>

// This default writes `samples` zeros and reports all of them as produced, so a core without its
// own concealment yields one frame of silence.
int AudioCodecCore::conceal(std::int16_t* pcm, unsigned samples) {
    std::memset(pcm, 0, samples * sizeof(std::int16_t));
    return static_cast<int>(samples);
}

namespace {

// Per-codec state: alloc_codec allocates it and dealloc_codec frees it. base.codec_data points
// back at the instance. core is null until codec_open and again after codec_close.
struct AudioCodecInstance {
    pjmedia_codec base;  // first: the codec record is the instance
    AudioCodecFactory* factory;
    const AudioCodecDesc* desc;
    std::unique_ptr<AudioCodecCore> core;
    bool plc = false;
    bool vad = false;
};

// Returns the AudioCodecFactory that stored itself in factory_data in its constructor; it only
// holds for factories built by that constructor.
AudioCodecFactory* owner(pjmedia_codec_factory* f) {
    return static_cast<AudioCodecFactory*>(f->factory_data);
}

// Accepts a null codec and returns null, so the callers' PJ_ASSERT_RETURN reports PJ_EINVAL
// instead of dereferencing a null pointer.
AudioCodecInstance* instance(pjmedia_codec* c) {
    return c ? static_cast<AudioCodecInstance*>(c->codec_data) : nullptr;
}

// Support means exactly what find matches: audio type, encoding name ignoring case, clock rate and
// channel count. The payload type is not compared.
pj_status_t test_alloc(pjmedia_codec_factory* f, const pjmedia_codec_info* info) {
    return owner(f)->find(info) ? PJ_SUCCESS : PJMEDIA_CODEC_EUNSUP;
}

pj_status_t default_attr(pjmedia_codec_factory* f, const pjmedia_codec_info* info, pjmedia_codec_param* attr) {
    const AudioCodecDesc* d = owner(f)->find(info);
    if (!d) return PJMEDIA_CODEC_EUNSUP;
    // Fields not set below stay zero from this memset, so plc, vad and cng start off.
    std::memset(attr, 0, sizeof(*attr));
    attr->info.clock_rate = d->clock_rate;
    attr->info.channel_cnt = d->channels;
    attr->info.avg_bps = d->avg_bps;
    attr->info.max_bps = d->max_bps;
    attr->info.max_rx_frame_size = d->max_frame_size;
    // frame_ms is narrowed to 16 bits and pt to 8 bits to fit the pjmedia fields.
    attr->info.frm_ptime = static_cast<std::uint16_t>(d->frame_ms);
    attr->info.pcm_bits_per_sample = 16;
    attr->info.pt = static_cast<std::uint8_t>(d->pt);
    attr->setting.frm_per_pkt = 1;
    attr->setting.penh = 1;
    return PJ_SUCCESS;
}

// Writes at most *count entries, in desc order, then stores how many were written; with *count of
// 0 nothing is written and 0 comes back. The encoding names point at the desc name strings rather
// than copies.
pj_status_t enum_info(pjmedia_codec_factory* f, unsigned* count, pjmedia_codec_info codecs[]) {
    PJ_ASSERT_RETURN(count && codecs, PJ_EINVAL);
    unsigned n = 0;
    for (const auto& d : owner(f)->codecs) {
        if (n >= *count) break;
        std::memset(&codecs[n], 0, sizeof(codecs[n]));
        codecs[n].type = PJMEDIA_TYPE_AUDIO;
        codecs[n].pt = d.pt;
        codecs[n].encoding_name = pj_cstr(d.name);
        codecs[n].clock_rate = d.clock_rate;
        codecs[n].channel_cnt = d.channels;
        ++n;
    }
    *count = n;
    return PJ_SUCCESS;
}

pj_status_t codec_init(pjmedia_codec*, pj_pool_t*) {
    return PJ_SUCCESS;
}

// Open is allowed only while no core exists, so a second open without a close fails with
// PJ_EINVALIDOP. A make_core that returns null becomes PJMEDIA_CODEC_EFAILED and leaves the
// instance closed.
pj_status_t codec_open(pjmedia_codec* c, pjmedia_codec_param* attr) {
    AudioCodecInstance* inst = instance(c);
    PJ_ASSERT_RETURN(inst && attr, PJ_EINVAL);
    PJ_ASSERT_RETURN(!inst->core, PJ_EINVALIDOP);
    inst->core = inst->desc->make_core(*inst->desc);
    if (!inst->core) return PJMEDIA_CODEC_EFAILED;
    inst->plc = attr->setting.plc != 0;
    inst->vad = attr->setting.vad != 0;
    PJ_LOG(5, (inst->factory->module, "%s codec opened", inst->desc->name));
    return PJ_SUCCESS;
}

pj_status_t codec_close(pjmedia_codec* c) {
    AudioCodecInstance* inst = instance(c);
    PJ_ASSERT_RETURN(inst, PJ_EINVAL);
    // Dropping the core is what lets a later codec_open succeed on the same instance.
    inst->core.reset();
    PJ_LOG(5, (inst->factory->module, "%s codec closed", inst->desc->name));
    return PJ_SUCCESS;
}

pj_status_t codec_modify(pjmedia_codec* c, const pjmedia_codec_param* attr) {
    AudioCodecInstance* inst = instance(c);
    PJ_ASSERT_RETURN(inst && attr, PJ_EINVAL);
    inst->plc = attr->setting.plc != 0;
    inst->vad = attr->setting.vad != 0;
    return PJ_SUCCESS;
}

pj_status_t codec_parse(pjmedia_codec* c, void* pkt, pj_size_t size, const pj_timestamp* ts, unsigned* frame_cnt,
                        pjmedia_frame frames[]) {
    AudioCodecInstance* inst = instance(c);
    PJ_ASSERT_RETURN(inst && frame_cnt && ts, PJ_EINVAL);
    const AudioCodecDesc* d = inst->desc;
    auto* bytes = static_cast<std::uint8_t*>(pkt);
    unsigned n = 0;
    // Variable-size frames travel one per payload; fixed ones back to back,
    // with a sample-based codec's short tail kept as a frame of its own.
    const pj_size_t step = d->frame_size ? d->frame_size : size;
    // With G.711 (frame_size 160, sample based) and a 400-byte payload, this takes 160, 160 and
    // then an 80-byte tail, stamped ts, ts+160 and ts+320. With GSM (33 bytes, not sample based)
    // and 70 bytes, it yields two frames and the break drops the 4 leftover bytes. The loop also
    // stops once frames[] holds *frame_cnt entries.
    while (size > 0 && n < *frame_cnt) {
        pj_size_t take = size < step ? size : step;
        if (take < step && !d->sample_based) break;
        frames[n].type = PJMEDIA_FRAME_TYPE_AUDIO;
        frames[n].buf = bytes;
        frames[n].size = take;
        // The step is ts_per_frame rather than the sample count, because the RTP clock may differ
        // from the sampling rate. G.722 advances by 160 for a 320-sample frame.
        frames[n].timestamp.u64 = ts->u64 + static_cast<std::uint64_t>(d->ts_per_frame) * n;
        frames[n].bit_info = 0;
        bytes += take;
        size -= take;
        ++n;
    }
    *frame_cnt = n;
    return PJ_SUCCESS;
}

pj_status_t codec_encode(pjmedia_codec* c, const pjmedia_frame* input, unsigned room, pjmedia_frame* output) {
    AudioCodecInstance* inst = instance(c);
    PJ_ASSERT_RETURN(inst && input && output, PJ_EINVAL);
    PJ_ASSERT_RETURN(inst->core, PJ_EINVALIDOP);
    const AudioCodecDesc* d = inst->desc;
    // The input is 16-bit PCM, so samples is half the byte count, and an odd trailing byte is
    // ignored.
    unsigned samples = static_cast<unsigned>(input->size / 2);
    // Frame-based codecs need a whole number of frames. Sample-based ones accept any length and
    // encode a shorter last chunk.
    if (!d->sample_based && samples % d->samples_per_frame != 0) return PJMEDIA_CODEC_EPCMFRMINLEN;
    const auto* pcm = static_cast<const std::int16_t*>(input->buf);
    auto* out = static_cast<std::uint8_t*>(output->buf);
    unsigned written = 0;
    // With G.711 and 400 samples, the core encodes chunks of 160, 160 and 80 and writes 400 bytes.
    // Each call only gets the room left after the earlier chunks.
    while (samples > 0) {
        const unsigned take = samples < d->samples_per_frame ? samples : d->samples_per_frame;
        const int n = inst->core->encode(pcm, take, out + written, room - written);
        // A core failure is blamed on the buffer when the room left cannot hold another
        // max_frame_size frame. For GSM with room 60 and 320 samples, the first chunk writes 33;
        // then 33 + 33 > 60 gives PJMEDIA_CODEC_EFRMTOOSHORT. Otherwise the result is
        // PJMEDIA_CODEC_EFAILED, and the output frame fields are left unset.
        if (n < 0) return written + d->max_frame_size > room ? PJMEDIA_CODEC_EFRMTOOSHORT : PJMEDIA_CODEC_EFAILED;
        written += static_cast<unsigned>(n);
        pcm += take;
        samples -= take;
    }
    output->type = PJMEDIA_FRAME_TYPE_AUDIO;
    output->size = written;
    output->timestamp = input->timestamp;
    output->bit_info = 0;
    return PJ_SUCCESS;
}

pj_status_t codec_decode(pjmedia_codec* c, const pjmedia_frame* input, unsigned room, pjmedia_frame* output) {
    AudioCodecInstance* inst = instance(c);
    PJ_ASSERT_RETURN(inst && input && output, PJ_EINVAL);
    PJ_ASSERT_RETURN(inst->core, PJ_EINVALIDOP);
    const AudioCodecDesc* d = inst->desc;
    // room is in bytes, at two bytes per 16-bit sample.
    const unsigned max_samples = room / 2;
    // Sample-based payloads decode one sample per byte, so they need as many samples as input
    // bytes. Other codecs need room for one full frame.
    const pj_size_t needed = d->sample_based ? input->size : d->samples_per_frame;
    // The room check runs before the length check, so too little room is reported even for a
    // malformed frame.
    if (max_samples < needed) return PJMEDIA_CODEC_EPCMTOOSHORT;
    // Empty frames are always rejected. Fixed-size, frame-based codecs also reject any frame that
    // is not exactly frame_size bytes. Sample-based and variable-size codecs pass any length on to
    // the core.
    if (input->size == 0 || (d->frame_size && !d->sample_based && input->size != d->frame_size))
        return PJMEDIA_CODEC_EFRMINLEN;
    const int n = inst->core->decode(static_cast<const std::uint8_t*>(input->buf), static_cast<unsigned>(input->size),
                                     static_cast<std::int16_t*>(output->buf), max_samples);
    if (n < 0) return PJMEDIA_CODEC_EFAILED;
    output->type = PJMEDIA_FRAME_TYPE_AUDIO;
    // The core returns a sample count and the frame size is in bytes, hence the doubling.
    output->size = static_cast<pj_size_t>(n) * 2;
    output->timestamp = input->timestamp;
    output->bit_info = 0;
    return PJ_SUCCESS;
}

// Produces exactly one frame of samples_per_frame samples through the core's conceal. The output
// time stamp is left as the caller set it.
pj_status_t codec_recover(pjmedia_codec* c, unsigned room, pjmedia_frame* output) {
    AudioCodecInstance* inst = instance(c);
    PJ_ASSERT_RETURN(inst && output, PJ_EINVAL);
    PJ_ASSERT_RETURN(inst->core, PJ_EINVALIDOP);
    const AudioCodecDesc* d = inst->desc;
    if (room / 2 < d->samples_per_frame) return PJMEDIA_CODEC_EPCMTOOSHORT;
    const int n = inst->core->conceal(static_cast<std::int16_t*>(output->buf), d->samples_per_frame);
    output->type = PJMEDIA_FRAME_TYPE_AUDIO;
    output->size = static_cast<pj_size_t>(n) * 2;
    output->bit_info = 0;
    return PJ_SUCCESS;
}

// One operation table serves every instance of every AudioCodecFactory, since each callback finds
// its instance through codec_data.
pjmedia_codec_op g_codec_op = {
    &codec_init, &codec_open, &codec_close, &codec_modify, &codec_parse, &codec_encode, &codec_decode, &codec_recover,
};

// The instance is heap-allocated with new, not taken from a pool, and dealloc_codec deletes it.
// Its core stays null until codec_open.
pj_status_t alloc_codec(pjmedia_codec_factory* f, const pjmedia_codec_info* info, pjmedia_codec** p_codec) {
    PJ_ASSERT_RETURN(f && info && p_codec, PJ_EINVAL);
    const AudioCodecDesc* d = owner(f)->find(info);
    if (!d) return PJMEDIA_CODEC_EUNSUP;
    auto* inst = new AudioCodecInstance{};
    // Pointing codec_data at the instance lets instance() recover it from the pjmedia_codec
    // pointer the manager passes back.
    inst->base.codec_data = inst;
    inst->base.factory = f;
    inst->base.op = &g_codec_op;
    inst->factory = owner(f);
    inst->desc = d;
    *p_codec = &inst->base;
    return PJ_SUCCESS;
}

pj_status_t dealloc_codec(pjmedia_codec_factory* f, pjmedia_codec* c) {
    PJ_ASSERT_RETURN(f && c, PJ_EINVAL);
    // Deleting the instance also destroys through the unique_ptr any core that is still open, so a
    // codec that was never closed does not keep its core.
    delete instance(c);
    return PJ_SUCCESS;
}

pj_status_t destroy_factory(pjmedia_codec_factory* f) {
    // The manager's destroy callback maps onto deinit, which unregisters base from the endpoint's
    // codec manager.
    return owner(f)->deinit();
}

}  // namespace

AudioCodecFactory::AudioCodecFactory(const char* module_name) : module(module_name) {
    // The callback table is one static shared by all factories, because every callback finds its
    // owner through factory_data rather than through the table. Since base.factory_data holds
    // `this`, the object must not move after construction; each module keeps its factory as a
    // function-local static.
    static pjmedia_codec_factory_op op = {&test_alloc,  &default_attr,  &enum_info,
                                          &alloc_codec, &dealloc_codec, &destroy_factory};
    base.factory_data = this;
    base.op = &op;
}

// Returns the first desc that matches, as a pointer into codecs, or null for a null or non-audio
// info. A replaced codecs vector makes earlier results stale.
const AudioCodecDesc* AudioCodecFactory::find(const pjmedia_codec_info* info) const {
    if (!info || info->type != PJMEDIA_TYPE_AUDIO) return nullptr;
    for (const auto& d : codecs)
        if (pj_stricmp2(&info->encoding_name, d.name) == 0 && info->clock_rate == d.clock_rate &&
            info->channel_cnt == d.channels)
            return &d;
    return nullptr;
}

pj_status_t AudioCodecFactory::init(pjmedia_endpt* e, std::vector<AudioCodecDesc> descs) {
    PJ_ASSERT_RETURN(e, PJ_EINVAL);
    pjmedia_codec_mgr* mgr = pjmedia_endpt_get_codec_mgr(e);
    if (!mgr) return PJ_EINVALIDOP;
    // A factory serves one endpoint at a time; a re-init moves it.
    deinit();
    // endpt is recorded before registering, so a later deinit looks up the same endpoint's
    // manager.
    endpt = e;
    codecs = std::move(descs);
    return pjmedia_codec_mgr_register_factory(mgr, &base);
}

// endpt is cleared whether or not a manager is found or unregistering succeeds, so afterwards the
// factory no longer refers to that endpoint.
pj_status_t AudioCodecFactory::deinit() {
    pjmedia_codec_mgr* mgr = pjmedia_endpt_get_codec_mgr(endpt);
    endpt = nullptr;
    if (!mgr) return PJ_EINVALIDOP;
    return pjmedia_codec_mgr_unregister_factory(mgr, &base);
}
