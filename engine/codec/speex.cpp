/*
 * Registers up to three Speex bands with a shared AudioCodecFactory; option bits leave bands out.
 * Average and peak bitrates are measured from a temporary encoder at the chosen quality and at
 * quality 10. Each codec instance owns a SpeexCore holding an encoder, a decoder and one bit
 * buffer. Quality and complexity live in globals that are read when a core is made, not at init,
 * so a later init changes instances created after it.
 */
#include "engine/codec/speex.h"

#include "engine/base/pj_errno.h"
#include "engine/codec/frame_codec_factory.h"

#include <speex/speex.h>

namespace {

// option_bit is the pjmedia_speex_options bit that leaves this band out.
struct Band {
    const char* name;
    unsigned pt;
    unsigned clock_rate;
    int mode_id;
    unsigned option_bit;
};

const Band kBands[] = {
    {"speex", PJMEDIA_RTP_PT_SPEEX_NB, 8000, SPEEX_MODEID_NB, PJMEDIA_SPEEX_NO_NB},
    {"speex", PJMEDIA_RTP_PT_SPEEX_WB, 16000, SPEEX_MODEID_WB, PJMEDIA_SPEEX_NO_WB},
    {"speex", PJMEDIA_RTP_PT_SPEEX_UWB, 32000, SPEEX_MODEID_UWB, PJMEDIA_SPEEX_NO_UWB},
};

// Read by each make_core call, so they apply to instances created after the latest init.
int g_quality = PJMEDIA_CODEC_SPEEX_DEFAULT_QUALITY;
int g_complexity = PJMEDIA_CODEC_SPEEX_DEFAULT_COMPLEXITY;

class SpeexCore : public AudioCodecCore {
public:
    // Encoder and decoder use the same mode. If either fails to start, ok() is false and make_core
    // returns null. The decoder runs with enhancement on.
    SpeexCore(int mode_id, int quality, int complexity) {
        const SpeexMode* mode = speex_lib_get_mode(mode_id);
        enc_ = speex_encoder_init(mode);
        dec_ = speex_decoder_init(mode);
        speex_bits_init(&bits_);
        if (enc_) {
            speex_encoder_ctl(enc_, SPEEX_SET_QUALITY, &quality);
            speex_encoder_ctl(enc_, SPEEX_SET_COMPLEXITY, &complexity);
        }
        if (dec_) {
            int enhance = 1;
            speex_decoder_ctl(dec_, SPEEX_SET_ENH, &enhance);
        }
    }
    ~SpeexCore() override {
        if (enc_) speex_encoder_destroy(enc_);
        if (dec_) speex_decoder_destroy(dec_);
        speex_bits_destroy(&bits_);
    }
    bool ok() const { return enc_ && dec_; }

    // The bit buffer is reset for each frame, so each payload carries exactly one frame. Returns
    // -1 rather than truncating when the packed bytes exceed room; otherwise returns the bytes
    // written.
    int encode(const std::int16_t* pcm, unsigned, std::uint8_t* out, unsigned room) override {
        speex_bits_reset(&bits_);
        speex_encode_int(enc_, const_cast<spx_int16_t*>(pcm), &bits_);
        if (static_cast<unsigned>(speex_bits_nbytes(&bits_)) > room) return -1;
        return speex_bits_write(&bits_, reinterpret_cast<char*>(out), static_cast<int>(room));
    }
    // Needs room for a whole frame, whose size comes from the decoder. It returns that size: 160,
    // 320 or 640 samples for the three bands at 20 ms.
    int decode(const std::uint8_t* in, unsigned len, std::int16_t* pcm, unsigned max_samples) override {
        if (max_samples < frame_size()) return -1;
        speex_bits_read_from(&bits_, reinterpret_cast<const char*>(in), static_cast<int>(len));
        if (speex_decode_int(dec_, &bits_, pcm) != 0) return -1;
        return static_cast<int>(frame_size());
    }
    // Null bits make libspeex extrapolate the lost frame from decoder state. A buffer smaller than
    // one frame falls back to the base concealment.
    int conceal(std::int16_t* pcm, unsigned samples) override {
        if (samples < frame_size()) return AudioCodecCore::conceal(pcm, samples);
        speex_decode_int(dec_, nullptr, pcm);
        return static_cast<int>(frame_size());
    }

private:
    unsigned frame_size() const {
        int n = 0;
        speex_decoder_ctl(dec_, SPEEX_GET_FRAME_SIZE, &n);
        return static_cast<unsigned>(n);
    }
    void* enc_ = nullptr;
    void* dec_ = nullptr;
    SpeexBits bits_{};
};

// Returns 0 if the encoder cannot start, and that 0 then becomes the descriptor's bitrate.
int bitrate_at(int mode_id, int quality) {
    void* st = speex_encoder_init(speex_lib_get_mode(mode_id));
    if (!st) return 0;
    int rate = 0;
    speex_encoder_ctl(st, SPEEX_SET_QUALITY, &quality);
    speex_encoder_ctl(st, SPEEX_GET_BITRATE, &rate);
    speex_encoder_destroy(st);
    return rate;
}

// One function-local factory, created on first use and shared by init and deinit.
AudioCodecFactory& factory() {
    static AudioCodecFactory f("speex");
    return f;
}

}  // namespace

pj_status_t pjmedia_codec_speex_init(pjmedia_endpt* endpt, unsigned options, int quality, int complexity) {
    PJ_ASSERT_RETURN(endpt, PJ_EINVAL);
    // Out-of-range values are clamped: a quality of 12 becomes 10, and a complexity of 0 becomes
    // 1.
    g_quality = quality < 0 ? PJMEDIA_CODEC_SPEEX_DEFAULT_QUALITY : (quality > 10 ? 10 : quality);
    g_complexity = complexity < 0 ? PJMEDIA_CODEC_SPEEX_DEFAULT_COMPLEXITY : (complexity > 10 ? 10 : complexity);
    if (g_complexity < 1) g_complexity = 1;

    std::vector<AudioCodecDesc> descs;
    for (const Band& b : kBands) {
        if (options & b.option_bit) continue;
        AudioCodecDesc d{};
        d.name = b.name;
        d.pt = b.pt;
        d.clock_rate = b.clock_rate;
        d.channels = 1;
        d.avg_bps = static_cast<std::uint32_t>(bitrate_at(b.mode_id, g_quality));
        d.max_bps = static_cast<std::uint32_t>(bitrate_at(b.mode_id, 10));
        d.frame_ms = 20;
        // 20 ms at the band's clock: 8000/50 = 160, 16000/50 = 320, 32000/50 = 640.
        d.samples_per_frame = b.clock_rate / 50;
        d.frame_size = 0;
        // Bits of one 20-ms frame at peak rate, rounded up to bytes, plus one. For example, 24000
        // bps gives 480 bits, 60 bytes and 61.
        d.max_frame_size = (d.max_bps * 20 / 1000 + 7) / 8 + 1;
        d.ts_per_frame = d.samples_per_frame;
        const int mode_id = b.mode_id;
        // Captures only the mode id; quality and complexity are read from the globals when the
        // lambda runs.
        d.make_core = [mode_id](const AudioCodecDesc&) -> std::unique_ptr<AudioCodecCore> {
            auto core = std::make_unique<SpeexCore>(mode_id, g_quality, g_complexity);
            if (!core->ok()) return nullptr;
            return core;
        };
        descs.push_back(std::move(d));
    }
    return factory().init(endpt, std::move(descs));
}

pj_status_t pjmedia_codec_speex_deinit(void) {
    return factory().deinit();
}
