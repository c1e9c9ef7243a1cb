// Search latency per keystroke over a seeded contact set, and the engine's
// memory. Goals, for letters, digits and keypad digits (T9) alike: p99 per
// keystroke at most 0.5 ms at 10,000 contacts and at most 3 ms at 100,000;
// the engine at most 73.5 MB at 100,000 contacts (1.5 times the 49 MB it
// took before searches narrowed while typing) and under 16 MB at 10,000.
// Each benchmark prints its figures against its goal.
#include "BenchContacts.h"

#include "services/search/SearchCoreManager.h"

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>

#include <time.h>

namespace {

const QString kKeypad = QStringLiteral("22233344455566677778889999");
const QString kPolyphones = QStringLiteral(PHONE_BUNDLE_DIR "/multipy_unicode.dat");

struct Loaded {
    std::unique_ptr<SearchCoreManager> manager;
    std::vector<BenchContact> contacts;
};

Loaded& loaded(int count) {
    static std::map<int, Loaded> cache;
    auto& l = cache[count];
    if (!l.manager) {
        l.contacts = makeBenchContacts(count);
        l.manager = std::make_unique<SearchCoreManager>(kPolyphones);
        for (const auto& c : l.contacts) l.manager->AddContact(c.id, c.name, c.phones);
    }
    return l;
}

// Time this thread ran: on a shared machine the wall clock also counts the
// time other programs held the processor.
double threadMicros() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) / 1e3;
}

double at(std::vector<double> v, double q) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[static_cast<size_t>(q * static_cast<double>(v.size() - 1))];
}

enum class Keys { Letters, Digits, Keypad };
const char* const kKeysNames[] = {"letters", "digits", "T9"};

double p99GoalMicros(int contacts) { return contacts <= 10000 ? 500.0 : 3000.0; }

// The prefixes a user types to reach a contact, one search per keystroke.
QStringList keystrokes(const BenchContact& c, Keys keys) {
    QString full;
    switch (keys) {
        case Keys::Letters: full = c.pinyin.left(8); break;
        case Keys::Digits: full = c.phones.first().left(7); break;
        case Keys::Keypad: full = keypadDigits(c.pinyin).left(8); break;
    }
    QStringList prefixes;
    for (int n = 1; n <= full.size(); ++n) prefixes << full.left(n);
    return prefixes;
}

// Each run types the prefixes of kTargets contacts; the first kWarmUp are
// not counted, as a user who has typed before: answers of keys and pairs of
// keys already asked are kept while the book stays. What the first keys cost
// right after a change to the book is BM_FirstKeysAfterAChange's.
constexpr int kTargets = 400;
constexpr int kWarmUp = 100;

void replay(benchmark::State& state, Keys keys) {
    Loaded& l = loaded(static_cast<int>(state.range(0)));
    std::vector<double> micros, cpuMicros;
    QList<int> names, phones;
    size_t sample = 0;
    for (auto _ : state) {
        const bool counted = sample >= kWarmUp;
        const BenchContact& target = l.contacts[(sample++ * 7919) % l.contacts.size()];
        for (const QString& typed : keystrokes(target, keys)) {
            const auto start = std::chrono::steady_clock::now();
            const double cpuStart = threadMicros();
            if (keys == Keys::Keypad) l.manager->SearchWithFunc(kKeypad, typed, nullptr, &names, &phones);
            else l.manager->Search(typed, nullptr, &names, &phones);
            const double cpu = threadMicros() - cpuStart;
            const double wall =
                std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
            benchmark::DoNotOptimize(names.size() + phones.size());
            if (!counted) continue;
            cpuMicros.push_back(cpu);
            micros.push_back(wall);
        }
    }
    state.counters["p50_us"] = at(micros, 0.50);
    state.counters["p99_us"] = at(micros, 0.99);
    state.counters["p50_cpu_us"] = at(cpuMicros, 0.50);
    state.counters["p99_cpu_us"] = at(cpuMicros, 0.99);
    state.counters["keystrokes"] = static_cast<double>(micros.size());
    const int contacts = static_cast<int>(state.range(0));
    // The processor time of the searching thread is what the goal is about;
    // on a shared machine the wall clock also counts other programs' turns.
    std::printf("%s, %d contacts: p50 %.0f us, p99 %.0f us (wall p99 %.0f us); goal p99 at most %.0f us: %s\n",
                kKeysNames[static_cast<int>(keys)], contacts, at(cpuMicros, 0.50), at(cpuMicros, 0.99),
                at(micros, 0.99), p99GoalMicros(contacts),
                at(cpuMicros, 0.99) <= p99GoalMicros(contacts) ? "met" : "NOT met");
}

void BM_KeystrokeLetters(benchmark::State& state) { replay(state, Keys::Letters); }
void BM_KeystrokeDigits(benchmark::State& state) { replay(state, Keys::Digits); }
void BM_KeystrokeKeypadMap(benchmark::State& state) { replay(state, Keys::Keypad); }

BENCHMARK(BM_KeystrokeLetters)->Arg(10000)->Arg(100000)->Iterations(kTargets)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_KeystrokeDigits)->Arg(10000)->Arg(100000)->Iterations(kTargets)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_KeystrokeKeypadMap)->Arg(10000)->Arg(100000)->Iterations(kTargets)->Unit(benchmark::kMicrosecond);

// The first two keys right after a contact came and went: every answer kept
// and the phone index are then worked out afresh. No goal; printed to be
// known.
void BM_FirstKeysAfterAChange(benchmark::State& state) {
    Loaded& l = loaded(static_cast<int>(state.range(0)));
    const auto keys = static_cast<Keys>(state.range(1));
    std::vector<double> first, second;
    QList<int> names, phones;
    size_t sample = 0;
    for (auto _ : state) {
        const BenchContact& target = l.contacts[(sample++ * 7919) % l.contacts.size()];
        constexpr int kPassing = -1;
        l.manager->AddContact(kPassing, QStringLiteral("过客"), QStringList{});
        l.manager->DeleteContact(kPassing);
        const QStringList typed = keystrokes(target, keys);
        for (int n = 0; n < 2 && n < typed.size(); ++n) {
            const double cpuStart = threadMicros();
            if (keys == Keys::Keypad) l.manager->SearchWithFunc(kKeypad, typed[n], nullptr, &names, &phones);
            else l.manager->Search(typed[n], nullptr, &names, &phones);
            (n == 0 ? first : second).push_back(threadMicros() - cpuStart);
        }
    }
    std::printf("%s, %d contacts, first keys after a change to the book: first key p50 %.0f us, max %.0f us; "
                "second key p50 %.0f us, max %.0f us\n",
                kKeysNames[state.range(1)], static_cast<int>(state.range(0)), at(first, 0.5), at(first, 1.0),
                at(second, 0.5), at(second, 1.0));
}
BENCHMARK(BM_FirstKeysAfterAChange)
    ->ArgsProduct({{10000, 100000}, {0, 1, 2}})
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond);

// One fixed query, to see the cost per contact at both sizes.
void BM_FixedQuery(benchmark::State& state) {
    Loaded& l = loaded(static_cast<int>(state.range(0)));
    const QString query = state.range(1) == 0 ? QStringLiteral("zh") : QStringLiteral("138");
    QList<int> names, phones;
    for (auto _ : state) {
        l.manager->Search(query, nullptr, &names, &phones);
        benchmark::DoNotOptimize(names.size() + phones.size());
    }
    state.counters["results"] = static_cast<double>(names.size() + phones.size());
    state.counters["ns_per_contact"] = benchmark::Counter(static_cast<double>(state.range(0)),
                                                          benchmark::Counter::kIsIterationInvariantRate |
                                                              benchmark::Counter::kInvert);
}
BENCHMARK(BM_FixedQuery)->Args({10000, 0})->Args({100000, 0})->Args({10000, 1})->Args({100000, 1})
    ->Unit(benchmark::kMicrosecond);

void BM_EngineMemory(benchmark::State& state) {
    const auto contacts = makeBenchContacts(static_cast<int>(state.range(0)));
    size_t engineBytes = 0, heapBytes = 0;
    for (auto _ : state) {
        const size_t before = mallinfo2().uordblks;
        auto manager = std::make_unique<SearchCoreManager>(kPolyphones);
        for (const auto& c : contacts) manager->AddContact(c.id, c.name, c.phones);
        QList<int> names, phones;
        manager->Search(QString(), nullptr, &names, &phones);  // sort keys for everyone
        // What typing keeps: the last finds, the names' pairs of units and
        // the answers of every key and pair of keys, with and without the
        // keypad's map, as far as their budget lets them stay.
        const QString keys = QStringLiteral("abcdefghijklmnopqrstuvwxyz0123456789");
        for (QChar first : keys) {
            manager->SearchWithFunc(kKeypad, QString(first), nullptr, &names, &phones);
            manager->Search(QString(first), nullptr, &names, &phones);
            for (QChar second : keys) {
                manager->SearchWithFunc(kKeypad, QString(first) + second, nullptr, &names, &phones);
                manager->Search(QString(first) + second, nullptr, &names, &phones);
            }
        }
        heapBytes = mallinfo2().uordblks - before;
        engineBytes = manager->memoryBytes();
    }
    const double engineMB = static_cast<double>(engineBytes) / (1024.0 * 1024.0);
    state.counters["engine_MB"] = engineMB;
    state.counters["heap_MB"] = static_cast<double>(heapBytes) / (1024.0 * 1024.0);
    const double goalMB = state.range(0) <= 10000 ? 16.0 : 73.5;
    std::printf("engine memory, %d contacts: %.1f MB (heap %.1f MB); goal at most %.1f MB: %s\n",
                static_cast<int>(state.range(0)), engineMB, static_cast<double>(heapBytes) / (1024.0 * 1024.0), goalMB,
                engineMB <= goalMB ? "met" : "NOT met");
}
BENCHMARK(BM_EngineMemory)->Arg(10000)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
