// Cost of the scrambled SIP framing and of the RTP transform.
// Goal: scramble + unscramble of a 600-byte datagram within 1.5x of RC4 alone
// over the same bytes (one key schedule and pass each way), under 3 us.
#include "engine/scramble/ks_frame.h"
#include "engine/scramble/rc4.h"
#include "engine/scramble/rtp_scramble.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {

const char kPassword[] = "pa55word";

std::vector<std::uint8_t> message(size_t n) {
    std::vector<std::uint8_t> m(n);
    for (size_t i = 0; i < n; ++i) m[i] = static_cast<std::uint8_t>('A' + i % 26);
    return m;
}

// Baseline: RC4 with a fresh key schedule, once to encipher and once to
// decipher the same 600 bytes.
void BM_Rc4AloneBothWays(benchmark::State& state) {
    const auto msg = message(600);
    std::vector<std::uint8_t> buf(600);
    const auto* key = reinterpret_cast<const std::uint8_t*>(kPassword);
    for (auto _ : state) {
        rc4_apply(key, std::strlen(kPassword), msg.data(), buf.data(), buf.size());
        rc4_apply(key, std::strlen(kPassword), buf.data(), buf.data(), buf.size());
        benchmark::DoNotOptimize(buf.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 1200);
}
BENCHMARK(BM_Rc4AloneBothWays);

void BM_KsWrapUnwrap600(benchmark::State& state) {
    ks_scramble_config cfg;
    ks_scramble_set(&cfg, 1, "13800138000", kPassword);
    const auto msg = message(600);
    std::vector<std::uint8_t> buf(KS_MAX_DATAGRAM);
    for (auto _ : state) {
        size_t frame = 0, len = 0;
        ks_frame_wrap(&cfg, msg.data(), msg.size(), buf.data(), buf.size(), &frame);
        ks_frame_unwrap(&cfg, buf.data(), frame, &len);
        benchmark::DoNotOptimize(len);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 1200);
}
BENCHMARK(BM_KsWrapUnwrap600);

void BM_RtpScrambleUnscramble(benchmark::State& state) {
    const size_t n = static_cast<size_t>(state.range(0));
    auto packet = message(n);
    packet[0] = 0x80;
    std::vector<std::uint8_t> wire(n + 1), back(n + 1);
    for (auto _ : state) {
        size_t w = 0, p = 0;
        rtp_scramble(0x61, packet.data(), n, wire.data(), wire.size(), &w);
        rtp_unscramble(0x61, wire.data(), w, back.data(), back.size(), &p);
        benchmark::DoNotOptimize(p);
    }
}
BENCHMARK(BM_RtpScrambleUnscramble)->Arg(32)->Arg(172);

}  // namespace

BENCHMARK_MAIN();
