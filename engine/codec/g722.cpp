/*
 * Registers G.722 through the shared AudioCodecFactory. Each instance's core holds one spandsp
 * encoder state and one decoder state at 64000 bit/s, and handles only whole 320-sample frames and
 * 160-byte coded frames.
 */
#include "engine/codec/g722.h"

#include "engine/codec/frame_codec_factory.h"

extern "C" {
#include <spandsp/telephony.h>
#include <spandsp/g722.h>
}

namespace {

constexpr unsigned kSamples = 320;
constexpr unsigned kFrameBytes = 160;

class G722Core : public AudioCodecCore {
public:
    // Both states are allocated by spandsp, since no caller buffer is passed. Either may come back
    // null, which ok() reports.
    G722Core() : enc_(g722_encode_init(nullptr, 64000, 0)), dec_(g722_decode_init(nullptr, 64000, 0)) {}
    ~G722Core() override {
        if (enc_) g722_encode_free(enc_);
        if (dec_) g722_decode_free(dec_);
    }
    bool ok() const { return enc_ && dec_; }

    int encode(const std::int16_t* pcm, unsigned samples, std::uint8_t* out, unsigned room) override {
        // Only one exact frame is accepted, and the byte count comes from g722_encode, 160 for 320
        // samples.
        if (samples != kSamples || room < kFrameBytes) return -1;
        return g722_encode(enc_, out, pcm, static_cast<int>(samples));
    }
    int decode(const std::uint8_t* in, unsigned len, std::int16_t* pcm, unsigned max_samples) override {
        if (len != kFrameBytes || max_samples < kSamples) return -1;
        return g722_decode(dec_, pcm, in, static_cast<int>(len));
    }

private:
    g722_encode_state_t* enc_;
    g722_decode_state_t* dec_;
};

AudioCodecFactory& factory() {
    static AudioCodecFactory f("g722");
    return f;
}

}  // namespace

pj_status_t pjmedia_codec_g722_init(pjmedia_endpt* endpt) {
    AudioCodecDesc d{};
    d.name = "G722";
    d.pt = PJMEDIA_RTP_PT_G722;
    d.clock_rate = 16000;
    d.channels = 1;
    d.avg_bps = 64000;
    d.max_bps = 64000;
    d.frame_ms = 20;
    d.samples_per_frame = kSamples;
    d.frame_size = kFrameBytes;
    d.max_frame_size = kFrameBytes;
    // The RTP clock runs at 8000 while sampling runs at 16000, so 320 samples advance the time
    // stamp by 160.
    d.ts_per_frame = 160;
    d.make_core = [](const AudioCodecDesc&) -> std::unique_ptr<AudioCodecCore> {
        auto core = std::make_unique<G722Core>();
        // A null core makes codec_open return PJMEDIA_CODEC_EFAILED instead of coding with a
        // missing state.
        if (!core->ok()) return nullptr;
        return core;
    };
    return factory().init(endpt, {d});
}

pj_status_t pjmedia_codec_g722_deinit(void) {
    return factory().deinit();
}
