// Codec cost per 20-ms frame. The "core_pct" counter is the share of one
// core that one call direction needs (time per frame / 20 ms).
// Goal for G.729A encode + decode: under 0.5 % of one core.
#include "engine/codec/codec_registration.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <vector>

namespace {

void BM_EncodeDecode20ms(benchmark::State& state, const char* name, unsigned clock) {
    pjmedia_endpt* endpt = nullptr;
    pjmedia_endpt_create(&endpt);
    pjmedia_codec_register_audio_codecs(endpt, nullptr);
    pjmedia_codec_mgr* mgr = pjmedia_endpt_get_codec_mgr(endpt);
    pjmedia_codec_info info{};
    info.type = PJMEDIA_TYPE_AUDIO;
    info.encoding_name = pj_cstr(name);
    info.clock_rate = clock;
    info.channel_cnt = 1;
    pjmedia_codec_param param{};
    pjmedia_codec* codec = nullptr;
    if (pjmedia_codec_mgr_get_default_param(mgr, &info, &param) != PJ_SUCCESS ||
        pjmedia_codec_mgr_alloc_codec(mgr, &info, &codec) != PJ_SUCCESS ||
        pjmedia_codec_open(codec, &param) != PJ_SUCCESS) {
        state.SkipWithError("codec not available");
        pjmedia_endpt_destroy(endpt);
        return;
    }
    const unsigned spf = clock / 50;
    std::vector<std::int16_t> pcm(spf), out(spf);
    for (unsigned i = 0; i < spf; ++i)
        pcm[i] = static_cast<std::int16_t>(6000 * std::sin(2 * M_PI * 440.0 * i / clock));
    std::vector<std::uint8_t> bits(1500);
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        pjmedia_frame in{PJMEDIA_FRAME_TYPE_AUDIO, pcm.data(), spf * 2, {0}, 0};
        pjmedia_frame enc{PJMEDIA_FRAME_TYPE_NONE, bits.data(), 0, {0}, 0};
        pjmedia_codec_encode(codec, &in, static_cast<unsigned>(bits.size()), &enc);
        pjmedia_frame dec{PJMEDIA_FRAME_TYPE_NONE, out.data(), 0, {0}, 0};
        pjmedia_codec_decode(codec, &enc, spf * 2, &dec);
        benchmark::DoNotOptimize(out.data());
    }
    // Seconds of processing per second of audio, in percent of one core.
    const double spent = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.counters["core_pct"] = spent / (static_cast<double>(state.iterations()) * 0.020) * 100.0;
    pjmedia_codec_close(codec);
    pjmedia_codec_mgr_dealloc_codec(mgr, codec);
    pjmedia_endpt_destroy(endpt);
}

BENCHMARK_CAPTURE(BM_EncodeDecode20ms, g729a, "g729a", 8000);
BENCHMARK_CAPTURE(BM_EncodeDecode20ms, speex_nb, "speex", 8000);
BENCHMARK_CAPTURE(BM_EncodeDecode20ms, speex_wb, "speex", 16000);
BENCHMARK_CAPTURE(BM_EncodeDecode20ms, pcmu, "PCMU", 8000);

}  // namespace

BENCHMARK_MAIN();
