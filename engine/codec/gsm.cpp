/*
 * Registers GSM full-rate through the shared AudioCodecFactory. Each instance's core holds
 * separate libgsm encoder and decoder states and converts exactly 160 samples to or from one
 * 33-byte frame.
 */
#include "engine/codec/gsm.h"

#include "engine/codec/frame_codec_factory.h"

extern "C" {
#include <gsm.h>
}

namespace {

// 33 bytes every 20 ms gives 33 × 8 × 50 = 13200 bit/s, the avg_bps set below.
constexpr unsigned kFrameBytes = 33;
constexpr unsigned kSamples = 160;

class GsmCore : public AudioCodecCore {
public:
    // Encoder and decoder get separate states, since each direction keeps its own history.
    GsmCore() : enc_(gsm_create()), dec_(gsm_create()) {}
    ~GsmCore() override {
        if (enc_) gsm_destroy(enc_);
        if (dec_) gsm_destroy(dec_);
    }
    bool ok() const { return enc_ && dec_; }

    int encode(const std::int16_t* pcm, unsigned samples, std::uint8_t* out, unsigned room) override {
        if (samples != kSamples || room < kFrameBytes) return -1;
        // libgsm takes non-const pointers, hence the const_cast. gsm_encode reports nothing, so
        // each call counts as 33 bytes.
        gsm_encode(enc_, const_cast<gsm_signal*>(pcm), out);
        return kFrameBytes;
    }
    int decode(const std::uint8_t* in, unsigned len, std::int16_t* pcm, unsigned max_samples) override {
        if (len != kFrameBytes || max_samples < kSamples) return -1;
        // A negative gsm_decode result maps to -1, which codec_decode reports as
        // PJMEDIA_CODEC_EFAILED.
        if (gsm_decode(dec_, const_cast<gsm_byte*>(in), pcm) < 0) return -1;
        return kSamples;
    }

private:
    gsm enc_;
    gsm dec_;
};

AudioCodecFactory& factory() {
    static AudioCodecFactory f("gsm");
    return f;
}

}  // namespace

pj_status_t pjmedia_codec_gsm_init(pjmedia_endpt* endpt) {
    AudioCodecDesc d{};
    d.name = "GSM";
    d.pt = PJMEDIA_RTP_PT_GSM;
    d.clock_rate = 8000;
    d.channels = 1;
    d.avg_bps = 13200;
    d.max_bps = 13200;
    d.frame_ms = 20;
    d.samples_per_frame = kSamples;
    d.frame_size = kFrameBytes;
    d.max_frame_size = kFrameBytes;
    // The RTP clock equals the 8000 Hz sampling rate, so one frame advances the time stamp by its
    // 160 samples.
    d.ts_per_frame = kSamples;
    d.make_core = [](const AudioCodecDesc&) -> std::unique_ptr<AudioCodecCore> {
        auto core = std::make_unique<GsmCore>();
        // A null core makes codec_open return PJMEDIA_CODEC_EFAILED when either libgsm state was
        // not created.
        if (!core->ok()) return nullptr;
        return core;
    };
    return factory().init(endpt, {d});
}

pj_status_t pjmedia_codec_gsm_deinit(void) {
    return factory().deinit();
}
