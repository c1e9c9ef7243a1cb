#include "SearchBenchSupport.h"

#include <benchmark/benchmark.h>

#include <algorithm>

#include <time.h>

namespace searchbench {

const QString kKeypad = QStringLiteral("22233344455566677778889999");
const QString kPolyphones = QStringLiteral(PHONE_BUNDLE_DIR "/multipy_unicode.dat");

const char* keysName(Keys keys) {
    switch (keys) {
    case Keys::Letters:
        return "letters";
    case Keys::Digits:
        return "digits";
    case Keys::Keypad:
        return "T9";
    }
    return "";
}

double keystrokeGoalMicros(int contacts) {
    return contacts <= 10000 ? 500.0 : 3000.0;
}

std::unique_ptr<SearchCoreManager> loadEngine(const std::vector<BenchContact>& contacts) {
    auto engine = std::make_unique<SearchCoreManager>(kPolyphones);
    for (const auto& c : contacts) engine->AddContact(c.id, c.name, c.phones);
    engine->FinishLoading();
    return engine;
}

QStringList keystrokes(const BenchContact& c, Keys keys) {
    QString full;
    switch (keys) {
    case Keys::Letters:
        full = c.pinyin.left(8);
        break;
    case Keys::Digits:
        full = c.phones.first().left(7);
        break;
    case Keys::Keypad:
        full = keypadDigits(c.pinyin).left(8);
        break;
    }
    QStringList prefixes;
    for (int n = 1; n <= full.size(); ++n) prefixes << full.left(n);
    return prefixes;
}

const BenchContact& target(const std::vector<BenchContact>& contacts, size_t n) {
    return contacts[(n * 7919) % contacts.size()];
}

double timedSearch(SearchCoreManager& engine, Keys keys, const QString& typed) {
    // Kept from keystroke to keystroke, as the screens keep theirs.
    static QList<int> names, phones;
    const double start = threadMicros();
    if (keys == Keys::Keypad)
        engine.SearchWithFunc(kKeypad, typed, nullptr, &names, &phones);
    else
        engine.Search(typed, nullptr, &names, &phones);
    const double spent = threadMicros() - start;
    benchmark::DoNotOptimize(names.size() + phones.size());
    return spent;
}

double threadMicros() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) / 1e3;
}

double quantile(std::vector<double> figures, double q) {
    if (figures.empty()) return 0.0;
    std::sort(figures.begin(), figures.end());
    return figures[static_cast<size_t>(q * static_cast<double>(figures.size() - 1))];
}

const char* verdict(bool met) {
    return met ? "met" : "NOT met";
}

}  // namespace searchbench
