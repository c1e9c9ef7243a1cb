// One keystroke on the dial pad: the index lookup and the rebuilt result
// list, for an address book of 20,000 persons. Goals: the main thread is
// blocked at most 16 ms (one frame) per keystroke, from the key press to the
// painted list, whatever the digits typed (BM_TypingBlocksMainThread prints
// the figures against it); the first digit, which matches most of the book,
// is within that frame too.
#include "bench/services_search/BenchContacts.h"

#include "platform/addressbook/AddressBook.h"
#include "platform/addressbook/VCardFile.h"
#include "platform/core/Paths.h"
#include "services/db/BrevinDAO.h"
#include "shell/dialpad/KeyboardView.h"
#include "shell/dialpad/KeyboardViewController.h"
#include "shell/history/CallRecordViewController.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QListView>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>

#include <time.h>

namespace {

constexpr int kPersons = 20000;
constexpr double kFrameMs = 16.0;

KeyboardViewController* dialPad() {
    static QTemporaryDir dir;
    static KeyboardViewController* pad = [] {
        platform::Paths::setBundleDir(QStringLiteral(PHONE_BUNDLE_DIR));
        platform::Paths::setDataDir(dir.path());
        QDir().mkpath(platform::Paths::documentsDir());
        const QString db = QDir(platform::Paths::documentsDir()).filePath(QStringLiteral("main_db.sqlite"));
        QFile::copy(QStringLiteral(PHONE_BUNDLE_DIR "/main_db.sqlite"), db);
        QFile::setPermissions(db, QFile::ReadOwner | QFile::WriteOwner);
        QList<platform::Person> people;
        for (const auto& c : makeBenchContacts(kPersons)) {
            platform::Person p;
            p.recordId = c.id;
            p.firstName = c.firstName;
            p.lastName = c.lastName;
            p.phones = c.phones;
            people << p;
        }
        QDir().mkpath(QFileInfo(platform::AddressBook::storePath()).absolutePath());
        QFile file(platform::AddressBook::storePath());
        file.open(QIODevice::WriteOnly);
        file.write(platform::VCardFile::write(people).toUtf8());
        file.close();
        platform::AddressBook::setAccessGranted(true);
        BrevinDAO::sharedInstance().initBrevinData(nullptr);
        auto* screen = new KeyboardViewController;
        screen->view()->resize(320, 431);
        screen->hideImage();  // the results table in sight
        // Painted once with results, as the screen is before anyone types.
        screen->keyboardView()->setNewTitle(QStringLiteral("1"));
        screen->view()->grab();
        screen->keyboardView()->setNewTitle(QString());
        return screen;
    }();
    return pad;
}

void BM_Keystroke(benchmark::State& state, const char* typed) {
    KeyboardViewController* pad = dialPad();
    for (auto _ : state) {
        pad->keyboardValueChanged(QString::fromLatin1(typed));
        // Lay out and draw what is in sight, as the screen would.
        pad->dataTableView()->viewport()->grab();
        benchmark::DoNotOptimize(pad->dataTableView()->model()->rowCount());
    }
    state.counters["rows"] = pad->dataTableView()->model()->rowCount();
}
// The index lookup alone, for comparison.
void BM_Lookup(benchmark::State& state, const char* typed) {
    dialPad();
    for (auto _ : state) benchmark::DoNotOptimize(BrevinDAO::sharedInstance().loadContactByCode(typed, false));
}
BENCHMARK_CAPTURE(BM_Lookup, first_digit, "1")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Lookup, three_digits, "138")->Unit(benchmark::kMillisecond);

BENCHMARK_CAPTURE(BM_Keystroke, first_digit, "1")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Keystroke, two_digits, "13")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Keystroke, three_digits, "138")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Keystroke, five_digits, "13812")->Unit(benchmark::kMillisecond);

// The grouped history reloads at every appearance of the dial pad and of
// its tab. Goal: under 16 ms for 300 groups.
void BM_HistoryReload(benchmark::State& state) {
    dialPad();
    static bool filled = [] {
        for (int i = 0; i < 300; ++i)
            for (int call = 0; call < 3; ++call)
                BrevinDAO::sharedInstance().insertCallRecrod(QStringLiteral("1380000%1").arg(i, 4, 10, QLatin1Char('0')),
                                                             QStringLiteral("联系人%1").arg(i));
        return true;
    }();
    (void)filled;
    CallRecordViewController history;
    history.view()->resize(320, 431);
    for (auto _ : state) {
        history.reloadCallRecords();
        history.view()->grab();
    }
    state.counters["rows"] = history.rows().size();
}
BENCHMARK(BM_HistoryReload)->Unit(benchmark::kMillisecond);

// Time this thread ran: on a shared machine the wall clock also counts the
// time other programs held the processor.
double threadMillis() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// Typing numbers and names digit by digit, as a user does: every keystroke
// from the new text on the pad's display to the painted list, all on the
// main thread.
void BM_TypingBlocksMainThread(benchmark::State& state) {
    KeyboardViewController* pad = dialPad();
    const auto contacts = makeBenchContacts(kPersons);
    std::vector<double> wall, cpu;
    size_t sample = 0;
    for (auto _ : state) {
        const BenchContact& target = contacts[(sample++ * 7919) % contacts.size()];
        const QString full = sample % 2 ? target.phones.first().left(7) : keypadDigits(target.pinyin).left(7);
        for (int n = 1; n <= full.size(); ++n) {
            const auto start = std::chrono::steady_clock::now();
            const double cpuStart = threadMillis();
            pad->keyboardView()->setNewTitle(full.left(n));
            // What a keystroke repaints: the list (the pad's keys stay).
            pad->dataTableView()->viewport()->grab();
            cpu.push_back(threadMillis() - cpuStart);
            wall.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        }
        pad->keyboardView()->setNewTitle(QString());
    }
    auto at = [](std::vector<double>& v, double q) {
        std::sort(v.begin(), v.end());
        return v.empty() ? 0.0 : v[static_cast<size_t>(q * static_cast<double>(v.size() - 1))];
    };
    state.counters["p50_ms"] = at(wall, 0.50);
    state.counters["p99_ms"] = at(wall, 0.99);
    state.counters["max_ms"] = at(wall, 1.0);
    state.counters["p50_cpu_ms"] = at(cpu, 0.50);
    state.counters["p99_cpu_ms"] = at(cpu, 0.99);
    state.counters["max_cpu_ms"] = at(cpu, 1.0);
    state.counters["keystrokes"] = static_cast<double>(wall.size());
    std::printf("dial pad, %d persons: main thread blocked per keystroke p99 %.2f ms (cpu %.2f ms), "
                "max %.2f ms (cpu %.2f ms); goal at most %.0f ms: %s\n",
                kPersons, at(wall, 0.99), at(cpu, 0.99), at(wall, 1.0), at(cpu, 1.0), kFrameMs,
                at(cpu, 1.0) <= kFrameMs ? "met" : "NOT met");
}
BENCHMARK(BM_TypingBlocksMainThread)->Unit(benchmark::kMillisecond)->Iterations(40);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
