// Media path costs: one call's audio per 20-ms tick as a share of one core,
// and the delay the jitter buffer adds when the network adds none.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "engine/codec/codec_registration.h"
#include "engine/media/conference_bridge.h"
#include "engine/media/jitter_buffer.h"
#include "engine/media/pjmedia_stream.h"
#include "engine/media/test_sound_device.h"

using namespace media;

namespace {

const char* kCallId = "bench-call-id@127.0.0.1";

// Codec factories are process-wide: both sides share one media endpoint.
pjmedia_endpt* shared_endpt() {
    static pjmedia_endpt* e = [] {
        pjmedia_endpt* p = nullptr;
        pjmedia_endpt_create(&p);
        pjmedia_codec_register_audio_codecs(p, nullptr);
        return p;
    }();
    return e;
}

struct Side {
    pjmedia_endpt* endpt = shared_endpt();
    std::unique_ptr<UdpMediaTransport> tp;
    std::unique_ptr<ConferenceBridge> bridge;
    TestSoundDevice* device = nullptr;
    pjmedia_stream* stream = nullptr;
    int slot = -1;
    Side() {
        UdpMediaTransport::create("127.0.0.1", 0, &tp);
        ConferenceBridge::Config cfg;
        bridge = std::make_unique<ConferenceBridge>(cfg, [this] {
            auto d = std::make_unique<TestSoundDevice>();
            device = d.get();
            return d;
        });
    }
    void open(unsigned pt, const char* name, std::uint16_t remote) {
        pjmedia_stream_info si;
        pjmedia_stream_info_default(&si);
        std::strcpy(si.rem_addr, "127.0.0.1");
        si.rem_port = remote;
        si.fmt.type = PJMEDIA_TYPE_AUDIO;
        si.fmt.pt = pt;
        si.fmt.encoding_name = pj_cstr(name);
        si.fmt.clock_rate = 8000;
        si.fmt.channel_cnt = 1;
        si.tx_pt = pt;
        si.call_id = pj_cstr(kCallId);
        const pj_status_t st = pjmedia_stream_create(endpt, nullptr, &si, tp.get(), nullptr, 1, &stream);
        if (st != PJ_SUCCESS) fprintf(stderr, "stream %s: %d\n", name, st);
        pjmedia_stream_start(stream);
        slot = bridge->add_port(pjmedia_stream_get_port(stream));
        bridge->connect(0, slot);
        bridge->connect(slot, 0);
        device->set_capture_signal([](std::int16_t* s, unsigned n, std::uint64_t first) {
            for (unsigned i = 0; i < n; ++i)
                s[i] = static_cast<std::int16_t>(8000 * std::sin(2 * M_PI * 1000.0 * double(first + i) / 16000));
        });
    }
    ~Side() {
        bridge.reset();
        if (stream) pjmedia_stream_destroy(stream);
    }
};

// One tick of our side: capture, resample, encode, scramble, send; receive,
// unscramble, jitter buffer, decode, resample, mix, play. The far end's work
// is left out of the timing.
void one_call_media(benchmark::State& state, unsigned pt, const char* name) {
    Side ours, far;
    ours.open(pt, name, far.tp->rtp_port());
    far.open(pt, name, ours.tp->rtp_port());
    double ours_ns = 0;
    for (auto _ : state) {
        state.PauseTiming();
        far.device->tick(1);  // the far end sends one packet
        far.tp->poll_once(0);
        ours.device->take_played();
        far.device->take_played();
        state.ResumeTiming();
        const auto t0 = std::chrono::steady_clock::now();
        ours.tp->poll_once(1000);  // its packet arrives
        ours.device->tick(1);      // our 20 ms of audio both ways
        ours_ns += std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count();
    }
    // Our work per 20-ms tick as a percentage of one core (50 ticks a second).
    state.counters["core_share_pct"] = ours_ns / double(state.iterations()) / 20e6 * 100.0;
}

void BM_OneCallMedia_G729A(benchmark::State& state) {
    one_call_media(state, 18, "g729a");
}
void BM_OneCallMedia_G711(benchmark::State& state) {
    one_call_media(state, 0, "PCMU");
}
BENCHMARK(BM_OneCallMedia_G729A)->Unit(benchmark::kMicrosecond)->Iterations(3000);
BENCHMARK(BM_OneCallMedia_G711)->Unit(benchmark::kMicrosecond)->Iterations(3000);

// Frames arrive exactly on time, one per tick; the added delay is how long a
// frame waits between arriving and being played, averaged after warm-up.
// Argument 0: each frame arrives just before its play tick; 1: just after.
void BM_JitterBufferAddedDelay(benchmark::State& state) {
    const bool arrives_after_play = state.range(0) == 1;
    double delay_ms = 0;
    for (auto _ : state) {
        JitterBuffer jb(160, 20);
        std::uint8_t frame[20] = {};
        std::uint8_t out[20];
        std::uint64_t waited_ticks = 0, played = 0;
        for (unsigned tick = 0; tick < 500; ++tick) {
            std::memcpy(frame, &tick, sizeof tick);
            if (!arrives_after_play) jb.put(static_cast<std::uint16_t>(tick), tick * 160, frame, sizeof frame);
            std::size_t len = 0;
            if (jb.get(out, sizeof out, &len) == JitterBuffer::FrameKind::Normal && tick >= 100) {
                unsigned sent;
                std::memcpy(&sent, out, sizeof sent);
                // Counted from the play tick before its arrival: the wait for
                // the play clock is included.
                waited_ticks += tick - sent;
                ++played;
            }
            if (arrives_after_play) jb.put(static_cast<std::uint16_t>(tick), tick * 160, frame, sizeof frame);
        }
        delay_ms = played ? 20.0 * double(waited_ticks) / double(played) : -1;
        benchmark::DoNotOptimize(delay_ms);
    }
    state.counters["added_delay_ms"] = delay_ms;
}
BENCHMARK(BM_JitterBufferAddedDelay)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
