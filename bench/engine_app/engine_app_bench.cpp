// Engine start to the first registration result, and a call to its
// confirmed state, against the test SIP service on loopback answering at once.
#include <benchmark/benchmark.h>

#include <chrono>

#include "bench/engine_app/EngineStateWaiter.h"
#include "engine/app/pjsua_app_callback.h"
#include "engine/media/null_sound_device.h"
#include "engine/pjsua/pjsua_call.h"
#include "localservice/sip/SipCallPeer.h"
#include "localservice/sip/SipTestService.h"

namespace {

struct Service {
    Service() {
        sip.addAccount("8613800138000", "pw");
        sip.start();
        peer.start();
        pjsua_set_sound_device_factory(
            [] { return std::unique_ptr<media::SoundDevice>(new media::NullSoundDevice()); });
        app_set_sip_server("127.0.0.1", sip.port());
        app_set_sip_account("8613800138000", "pw");
        app_set_callback(&waiter);
    }
    ~Service() {
        app_stop_pjsua();
        app_set_callback(nullptr);
    }
    sipservice::SipTestService sip{sipservice::SipTestService::Options{"127.0.0.1", 0, "127.0.0.1", 300}};
    sipservice::SipCallPeer peer{
        sip, sipservice::SipCallPeer::Options::timed(std::chrono::milliseconds(0), std::chrono::milliseconds(0))};
    EngineStateWaiter waiter;
};

void BM_StartToRegistered(benchmark::State& state) {
    Service s;
    for (auto _ : state) {
        s.waiter.reset();
        const auto t0 = std::chrono::steady_clock::now();
        if (app_start_pjsua() != 0 || !s.waiter.wait(1000, std::chrono::seconds(5))) {
            state.SkipWithError("no registration");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
        app_stop_pjsua();
    }
}
BENCHMARK(BM_StartToRegistered)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_CallToConfirmed(benchmark::State& state) {
    Service s;
    if (app_start_pjsua() != 0 || !s.waiter.wait(1000, std::chrono::seconds(5))) {
        state.SkipWithError("no registration");
        return;
    }
    for (auto _ : state) {
        s.waiter.reset();
        const auto t0 = std::chrono::steady_clock::now();
        app_make_call("13800000000");
        if (!s.waiter.wait(5, std::chrono::seconds(5))) {
            state.SkipWithError("no answer");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
        s.waiter.reset();
        app_hangup_call(1);
        s.waiter.wait(6, std::chrono::seconds(5));
    }
}
BENCHMARK(BM_CallToConfirmed)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

BENCHMARK_MAIN();
