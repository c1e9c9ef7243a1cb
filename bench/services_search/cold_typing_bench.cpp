// What a user pays from the moment the book is loaded: a fresh engine, then
// the names of 400 contacts typed keystroke by keystroke, every keystroke
// counted (nothing kept from before, nothing discarded as warm-up). Goals,
// in processor time of the searching thread: p99 at most 0.5 ms at 10,000
// contacts and 3 ms at 100,000 for letters, digits and keypad digits (T9);
// the first keystroke after loading at most 16 ms. Loading (adding every
// contact, then finishing the load) runs on the loading thread; its two
// steps are printed beside, without a goal.
#include "SearchBenchSupport.h"

#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

using namespace searchbench;

constexpr int kNamesTyped = 400;

void BM_TypingFromAFreshEngine(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    const auto keys = static_cast<Keys>(state.range(1));
    const auto contacts = makeBenchContacts(count);
    std::vector<double> cpu;
    double firstKey = 0, adding = 0, finishing = 0;
    for (auto _ : state) {
        // As loadEngine(), with the two steps timed apart.
        const double loadStart = threadMicros();
        auto engine = std::make_unique<SearchCoreManager>(kPolyphones);
        for (const auto& c : contacts) engine->AddContact(c.id, c.name, c.phones);
        const double added = threadMicros();
        engine->FinishLoading();
        finishing = threadMicros() - added;
        adding = added - loadStart;
        cpu.clear();
        for (int n = 0; n < kNamesTyped; ++n)
            for (const QString& typed : keystrokes(target(contacts, static_cast<size_t>(n)), keys))
                cpu.push_back(timedSearch(*engine, keys, typed));
        firstKey = cpu.front();
        state.PauseTiming();
        engine.reset();
        state.ResumeTiming();
    }
    const double p50 = quantile(cpu, 0.50), p99 = quantile(cpu, 0.99), worst = quantile(cpu, 1.0);
    state.counters["p50_cpu_us"] = p50;
    state.counters["p99_cpu_us"] = p99;
    state.counters["max_cpu_us"] = worst;
    state.counters["first_key_cpu_us"] = firstKey;
    state.counters["keystrokes"] = static_cast<double>(cpu.size());
    const double goal = keystrokeGoalMicros(count);
    std::printf(
        "cold typing, %s, %d contacts, %zu keystrokes from a fresh engine: p50 %.0f us, p99 %.0f us "
        "(goal at most %.0f us: %s), max %.0f us\n",
        keysName(keys), count, cpu.size(), p50, p99, goal, verdict(p99 <= goal), worst);
    std::printf(
        "first keystroke after loading, %s, %d contacts: %.0f us (goal at most %.0f us: %s); "
        "on the loading thread, adding took %.0f ms and finishing the load %.0f ms\n",
        keysName(keys), count, firstKey, kFirstKeyGoalMicros, verdict(firstKey <= kFirstKeyGoalMicros), adding / 1000.0,
        finishing / 1000.0);
}
BENCHMARK(BM_TypingFromAFreshEngine)
    ->ArgsProduct({{10000, 100000}, {0, 1, 2}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
