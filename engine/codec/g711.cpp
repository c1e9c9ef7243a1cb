/*
 * Registers PCMU and PCMA with one shared AudioCodecFactory. Each instance's core converts each
 * 16-bit sample to or from one byte through spandsp's mu-law or A-law routines. Each desc marks
 * its codec sample based, so any whole number of samples forms a valid frame.
 */
#include "engine/codec/g711.h"

#include "engine/codec/frame_codec_factory.h"

extern "C" {
#include <spandsp/telephony.h>
#include <spandsp/bit_operations.h>
#include <spandsp/g711.h>
}

namespace {

// Ulaw picks the law at compile time. The core holds no state, so concealment falls back to the
// base class's silence.
template <bool Ulaw>
class G711Core : public AudioCodecCore {
public:
    int encode(const std::int16_t* pcm, unsigned samples, std::uint8_t* out, unsigned room) override {
        // Coding is one byte per sample, so room must hold `samples` bytes; an 80-sample tail
        // needs 80 bytes.
        if (room < samples) return -1;
        for (unsigned i = 0; i < samples; ++i) out[i] = Ulaw ? linear_to_ulaw(pcm[i]) : linear_to_alaw(pcm[i]);
        return static_cast<int>(samples);
    }
    int decode(const std::uint8_t* in, unsigned len, std::int16_t* pcm, unsigned max_samples) override {
        // Each input byte becomes one sample, so len must fit in max_samples.
        if (len > max_samples) return -1;
        for (unsigned i = 0; i < len; ++i) pcm[i] = Ulaw ? ulaw_to_linear(in[i]) : alaw_to_linear(in[i]);
        return static_cast<int>(len);
    }
};

AudioCodecDesc describe(const char* name, unsigned pt, bool ulaw) {
    AudioCodecDesc d{};
    d.name = name;
    d.pt = pt;
    d.clock_rate = 8000;
    d.channels = 1;
    d.avg_bps = 64000;
    d.max_bps = 64000;
    d.frame_ms = 20;
    d.samples_per_frame = 160;
    d.frame_size = 160;
    d.max_frame_size = 160;
    d.ts_per_frame = 160;
    d.sample_based = true;
    // The lambdas capture nothing and ignore the desc they receive; only the template argument
    // differs.
    if (ulaw)
        d.make_core = [](const AudioCodecDesc&) { return std::make_unique<G711Core<true>>(); };
    else
        d.make_core = [](const AudioCodecDesc&) { return std::make_unique<G711Core<false>>(); };
    return d;
}

AudioCodecFactory& factory() {
    // A function-local static keeps the address stored in base.factory_data fixed across init and
    // deinit calls.
    static AudioCodecFactory f("g711");
    return f;
}

}  // namespace

pj_status_t pjmedia_codec_g711_init(pjmedia_endpt* endpt) {
    // Both codecs register in one call, and a later init replaces the whole list.
    return factory().init(endpt,
                          {describe("PCMU", PJMEDIA_RTP_PT_PCMU, true), describe("PCMA", PJMEDIA_RTP_PT_PCMA, false)});
}

pj_status_t pjmedia_codec_g711_deinit(void) {
    return factory().deinit();
}
