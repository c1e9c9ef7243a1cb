// Warm search latency per keystroke: an engine that has been typed with
// before, as a user's would be after a while. Each run types the prefixes of
// 400 contacts and counts them after a warm-up of 100: answers of keys and
// pairs of keys already asked are then kept. Goals as for the cold runs
// (cold_typing_bench.cpp): p99 at most 0.5 ms at 10,000 contacts and 3 ms at
// 100,000, in processor time of the searching thread.
#include "SearchBenchSupport.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <map>

namespace {

using namespace searchbench;

struct Loaded {
    std::unique_ptr<SearchCoreManager> manager;
    std::vector<BenchContact> contacts;
};

Loaded& loaded(int count) {
    static std::map<int, Loaded> cache;
    auto& l = cache[count];
    if (!l.manager) {
        l.contacts = makeBenchContacts(count);
        l.manager = loadEngine(l.contacts);
    }
    return l;
}

constexpr int kTargets = 400;
constexpr int kWarmUp = 100;

void replay(benchmark::State& state, Keys keys) {
    Loaded& l = loaded(static_cast<int>(state.range(0)));
    std::vector<double> micros, cpuMicros;
    size_t sample = 0;
    for (auto _ : state) {
        const bool counted = sample >= kWarmUp;
        for (const QString& typed : keystrokes(target(l.contacts, sample++), keys)) {
            const auto start = std::chrono::steady_clock::now();
            const double cpu = timedSearch(*l.manager, keys, typed);
            const double wall =
                std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
            if (!counted) continue;
            cpuMicros.push_back(cpu);
            micros.push_back(wall);
        }
    }
    state.counters["p50_cpu_us"] = quantile(cpuMicros, 0.50);
    state.counters["p99_cpu_us"] = quantile(cpuMicros, 0.99);
    state.counters["p99_wall_us"] = quantile(micros, 0.99);
    state.counters["keystrokes"] = static_cast<double>(cpuMicros.size());
    const int contacts = static_cast<int>(state.range(0));
    const double goal = keystrokeGoalMicros(contacts);
    std::printf(
        "warm typing, %s, %d contacts: p50 %.0f us, p99 %.0f us (wall p99 %.0f us); goal p99 at most %.0f us: "
        "%s\n",
        keysName(keys), contacts, quantile(cpuMicros, 0.50), quantile(cpuMicros, 0.99), quantile(micros, 0.99), goal,
        verdict(quantile(cpuMicros, 0.99) <= goal));
}

void BM_WarmKeystrokeLetters(benchmark::State& state) {
    replay(state, Keys::Letters);
}
void BM_WarmKeystrokeDigits(benchmark::State& state) {
    replay(state, Keys::Digits);
}
void BM_WarmKeystrokeKeypadMap(benchmark::State& state) {
    replay(state, Keys::Keypad);
}

BENCHMARK(BM_WarmKeystrokeLetters)->Arg(10000)->Arg(100000)->Iterations(kTargets)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WarmKeystrokeDigits)->Arg(10000)->Arg(100000)->Iterations(kTargets)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WarmKeystrokeKeypadMap)->Arg(10000)->Arg(100000)->Iterations(kTargets)->Unit(benchmark::kMicrosecond);

// One query searched again and again: from the second round on, a kept
// answer fetched again and its ids listed ("zh": the name matches; "138":
// the phone index's holders). This is the cost of asking the same thing
// twice, not of a keystroke; the cold and warm runs measure those.
void BM_FixedQuery(benchmark::State& state) {
    Loaded& l = loaded(static_cast<int>(state.range(0)));
    const QString query = state.range(1) == 0 ? QStringLiteral("zh") : QStringLiteral("138");
    QList<int> names, phones;
    for (auto _ : state) {
        l.manager->Search(query, nullptr, &names, &phones);
        benchmark::DoNotOptimize(names.size() + phones.size());
    }
    state.counters["results"] = static_cast<double>(names.size() + phones.size());
}
BENCHMARK(BM_FixedQuery)
    ->Args({10000, 0})
    ->Args({100000, 0})
    ->Args({10000, 1})
    ->Args({100000, 1})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
