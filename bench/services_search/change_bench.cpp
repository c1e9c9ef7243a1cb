// What the keys of a query cost right after one contact was added, removed
// or changed, each key reported: the first, the second and so on to the
// eighth. Goal at 100,000 contacts: every key at most 3 ms of processor time
// of the searching thread (at 10,000: 0.5 ms). The change is made on this
// thread, untimed.
#include "SearchBenchSupport.h"

#include <benchmark/benchmark.h>

#include <array>
#include <map>
#include <string>
#include <cstdio>

namespace {

using namespace searchbench;

enum class Change { Add, Remove, Replace };
const char* const kChangeNames[] = {"added", "removed", "changed"};
constexpr int kChanges = 20;
constexpr size_t kKeysReported = 8;

struct Typed {
    std::vector<BenchContact> contacts;
    std::unique_ptr<SearchCoreManager> engine;
};

// One engine per size, loaded and typed with under all three kinds of keys:
// the queries the runs type after a change have been typed before it, so
// what they pay is what the change costs (a query never typed before costs
// what the cold runs measure).
Typed& typedEngine(int count) {
    static std::map<int, Typed> engines;
    Typed& t = engines[count];
    if (!t.engine) {
        t.contacts = makeBenchContacts(count);
        t.engine = loadEngine(t.contacts);
        for (Keys keys : {Keys::Letters, Keys::Digits, Keys::Keypad})
            for (size_t n = 0; n < 100; ++n)
                for (const QString& typed : keystrokes(target(t.contacts, n), keys))
                    timedSearch(*t.engine, keys, typed);
    }
    return t;
}

void BM_KeysAfterAChange(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    const auto change = static_cast<Change>(state.range(1));
    const auto keys = static_cast<Keys>(state.range(2));
    Typed& t = typedEngine(count);
    std::array<std::vector<double>, kKeysReported> perKey;
    size_t sample = 0;
    for (auto _ : state) {
        const size_t n = sample++;
        const BenchContact& typedFor = target(t.contacts, n);
        // Someone else than the one typed for is changed.
        const BenchContact& other = target(t.contacts, n + 977);
        const BenchContact& newcomer = target(t.contacts, n + 1931);
        const int newId = count + 1 + static_cast<int>(n);
        switch (change) {
        case Change::Add:
            t.engine->AddContact(newId, newcomer.name, newcomer.phones);
            break;
        case Change::Remove:
            t.engine->DeleteContact(other.id);
            break;
        case Change::Replace:
            t.engine->ReplaceContact(other.id, newcomer.name, newcomer.phones);
            break;
        }
        const QStringList typed = keystrokes(typedFor, keys);
        for (size_t k = 0; k < kKeysReported && k < static_cast<size_t>(typed.size()); ++k)
            perKey[k].push_back(timedSearch(*t.engine, keys, typed[static_cast<int>(k)]));
        // Put the book back as it was, untimed.
        state.PauseTiming();
        switch (change) {
        case Change::Add:
            t.engine->DeleteContact(newId);
            break;
        case Change::Remove:
            t.engine->AddContact(other.id, other.name, other.phones);
            break;
        case Change::Replace:
            t.engine->ReplaceContact(other.id, other.name, other.phones);
            break;
        }
        state.ResumeTiming();
    }
    const double goal = keystrokeGoalMicros(count);
    double worst = 0;
    std::printf("keys after a contact was %s, %s, %d contacts (p50 / max per key, us):", kChangeNames[state.range(1)],
                keysName(keys), count);
    for (size_t k = 0; k < kKeysReported; ++k) {
        if (perKey[k].empty()) continue;
        const double max = quantile(perKey[k], 1.0);
        worst = std::max(worst, max);
        std::printf(" %zu: %.0f / %.0f;", k + 1, quantile(perKey[k], 0.5), max);
        state.counters["key" + std::to_string(k + 1) + "_max_cpu_us"] = max;
    }
    std::printf(" every key at most %.0f us: %s\n", goal, verdict(worst <= goal));
}
BENCHMARK(BM_KeysAfterAChange)
    ->ArgsProduct({{10000, 100000}, {0, 1, 2}, {0, 1, 2}})
    ->Iterations(kChanges)
    ->Unit(benchmark::kMillisecond);

}  // namespace
