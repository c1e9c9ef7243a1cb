// The engine's memory at 100,000 contacts (and 10,000) after loading and
// typing the names of 3,000 contacts, each as letters, as its number and as
// keypad digits (T9): what typing keeps is then as large as it grows. Goal:
// at most 73.5 MB at 100,000 contacts (1.5 times the 49 MB the engine took
// before searches narrowed while typing), at most 16 MB at 10,000, measured
// both as the growth of the process's resident memory and by the engine's
// own count. Registered first, so that no other benchmark has left freed
// memory in the process for the engine to reuse.
#include "SearchBenchSupport.h"

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstdio>
#include <fstream>

#include <unistd.h>

namespace {

using namespace searchbench;

constexpr int kNamesTyped = 3000;

double residentMB() {
    std::ifstream statm("/proc/self/statm");
    long total = 0, resident = 0;
    statm >> total >> resident;
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

void BM_MemoryAfterTyping(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    const auto contacts = makeBenchContacts(count);
    double engineMB = 0, residentGrowthMB = 0, afterLoadingMB = 0;
    for (auto _ : state) {
        malloc_trim(0);
        const double before = residentMB();
        auto engine = loadEngine(contacts);
        afterLoadingMB = static_cast<double>(engine->memoryBytes()) / (1024.0 * 1024.0);
        for (int n = 0; n < kNamesTyped; ++n)
            for (Keys keys : {Keys::Letters, Keys::Digits, Keys::Keypad})
                for (const QString& typed : keystrokes(target(contacts, static_cast<size_t>(n)), keys))
                    timedSearch(*engine, keys, typed);
        residentGrowthMB = residentMB() - before;
        engineMB = static_cast<double>(engine->memoryBytes()) / (1024.0 * 1024.0);
        state.PauseTiming();
        engine.reset();
        malloc_trim(0);
        state.ResumeTiming();
    }
    state.counters["engine_MB"] = engineMB;
    state.counters["resident_growth_MB"] = residentGrowthMB;
    const double goal = count <= 10000 ? 16.0 : 73.5;
    std::printf(
        "memory, %d contacts, after typing %d names: engine's count %.1f MB, resident growth %.1f MB "
        "(goal at most %.1f MB for both: %s); engine's count after loading %.1f MB\n",
        count, kNamesTyped, engineMB, residentGrowthMB, goal, verdict(engineMB <= goal && residentGrowthMB <= goal),
        afterLoadingMB);
}
BENCHMARK(BM_MemoryAfterTyping)->Arg(100000)->Arg(10000)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
