// One keystroke on the dial pad, for an address book of 20,000 persons: the
// index lookup runs on the dial pad's worker, the main thread only takes the
// key and later shows the rows. Goals: the main thread is blocked at most
// 16 ms (one frame) at a time, by the key's handling and by the showing of
// the rows (model update and paint of the list), whatever the digits typed;
// BM_TypingBlocksMainThread prints the figures against it, with the time
// from the key press to the painted list.
#include "bench/common/BenchAddressBook.h"

#include "platform/addressbook/AddressBook.h"
#include "platform/core/Bundle.h"
#include "platform/core/Paths.h"
#include "platform/core/UserDefaults.h"
#include "services/db/BrevinDAO.h"
#include "services/state/ServiceContext.h"
#include "shell/dialpad/ContactResultsModel.h"
#include "shell/dialpad/KeyboardView.h"
#include "shell/dialpad/KeyboardViewController.h"
#include "shell/history/CallRecordViewController.h"
#include "tests/support/IndexSearch.h"
#include "tests/support/ScreenCalling.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QListView>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>

#include <time.h>

namespace {

constexpr int kPersons = 20000;
constexpr double kFrameMs = 16.0;

bool waitForRows(KeyboardViewController* pad, const QString& text);

KeyboardViewController* dialPad() {
    static QTemporaryDir dir;
    static KeyboardViewController* pad = [] {
        platform::Paths::setBundleDir(QStringLiteral(PHONE_BUNDLE_DIR));
        platform::Paths::setDataDir(dir.path());
        QDir().mkpath(platform::Paths::documentsDir());
        const QString db = QDir(platform::Paths::documentsDir()).filePath(QStringLiteral("main_db.sqlite"));
        QFile::copy(QStringLiteral(PHONE_BUNDLE_DIR "/main_db.sqlite"), db);
        QFile::setPermissions(db, QFile::ReadOwner | QFile::WriteOwner);
        writeBenchAddressBook(makeBenchContacts(kPersons));
        platform::AddressBook::setAccessGranted(true);
        BrevinDAO::sharedInstance().initBrevinData(nullptr);
        // The pad's header asks nothing of a subscriber that is not bound.
        static platform::UserDefaults settings(dir.filePath(QStringLiteral("defaults")));
        static const services::ServiceContext context({settings,
                                                       [](const QString& key) { return platform::Bundle::soft(key); },
                                                       [](const QString& key) { return platform::Bundle::deploy(key); },
                                                       {},
                                                       {},
                                                       {},
                                                       {},
                                                       {},
                                                       {}});
        auto* screen = new KeyboardViewController(context, screenCalling(), indexSearch());
        screen->view()->resize(320, 431);
        screen->hideImage();  // the results table in sight
        // Painted once with results, as the screen is before anyone types.
        screen->keyboardView()->setNewTitle(QStringLiteral("1"));
        waitForRows(screen, QStringLiteral("1"));
        screen->view()->grab();
        screen->keyboardView()->setNewTitle(QString());
        return screen;
    }();
    return pad;
}

// Runs the main thread's events until the rows found for the text are in
// the list.
bool waitForRows(KeyboardViewController* pad, const QString& text) {
    QDeadlineTimer deadline(10000);
    QTimer wakeUp;  // the wait below sleeps until an event comes
    wakeUp.start(1000);
    while (pad->rowsText() != text) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    // The list lays its rows out on the next turn of the loop.
    QCoreApplication::processEvents();
    return true;
}

// From the key to the painted list, the lookup included.
void BM_Keystroke(benchmark::State& state, const char* typed) {
    KeyboardViewController* pad = dialPad();
    for (auto _ : state) {
        pad->keyboardValueChanged(QString());
        pad->keyboardValueChanged(QString::fromLatin1(typed));
        if (!waitForRows(pad, QString::fromLatin1(typed))) {
            state.SkipWithError("the rows never came");
            break;
        }
        // Draw what is in sight, as the screen would.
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
                BrevinDAO::sharedInstance().insertCallRecrod(
                    QStringLiteral("1380000%1").arg(i, 4, 10, QLatin1Char('0')), QStringLiteral("联系人%1").arg(i));
        return true;
    }();
    (void)filled;
    CallRecordViewController history(screenCalling());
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

double wallMillis() {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

struct Spans {
    std::vector<double> wall, cpu;
    void add(double wallStart, double cpuStart) {
        wall.push_back(wallMillis() - wallStart);
        cpu.push_back(threadMillis() - cpuStart);
    }
};

double at(std::vector<double> v, double q) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[static_cast<size_t>(q * static_cast<double>(v.size() - 1))];
}

// Typing numbers and names digit by digit, as a user does, each digit after
// the rows of the one before are painted. Per keystroke, the main thread's
// two blocks: the key's handling (the press to its return) and the showing
// of the rows when they arrive (the model's update to the painted list);
// and the whole way from the press to the painted list.
void BM_TypingBlocksMainThread(benchmark::State& state) {
    KeyboardViewController* pad = dialPad();
    auto* model = pad->dataTableView()->model();
    const auto contacts = makeBenchContacts(kPersons);
    Spans key, show, whole;
    double showWall = 0, showCpu = 0;
    QObject::connect(model, &QAbstractItemModel::modelAboutToBeReset, model, [&] {
        showWall = wallMillis();
        showCpu = threadMillis();
    });
    size_t sample = 0;
    for (auto _ : state) {
        const BenchContact& target = contacts[(sample++ * 7919) % contacts.size()];
        const QString full = sample % 2 ? target.phones.first().left(7) : keypadDigits(target.pinyin).left(7);
        for (int n = 1; n <= full.size(); ++n) {
            const double wallStart = wallMillis();
            const double cpuStart = threadMillis();
            pad->keyboardView()->setNewTitle(full.left(n));
            key.add(wallStart, cpuStart);
            if (!waitForRows(pad, full.left(n))) {
                state.SkipWithError("the rows never came");
                return;
            }
            // What the rows' arrival repaints: the list (the pad's keys stay).
            pad->dataTableView()->viewport()->grab();
            show.add(showWall, showCpu);
            whole.add(wallStart, cpuStart);
        }
        pad->keyboardView()->setNewTitle(QString());
    }
    QObject::disconnect(model, &QAbstractItemModel::modelAboutToBeReset, model, nullptr);
    state.counters["key_p99_ms"] = at(key.wall, 0.99);
    state.counters["key_max_cpu_ms"] = at(key.cpu, 1.0);
    state.counters["show_p99_ms"] = at(show.wall, 0.99);
    state.counters["show_max_cpu_ms"] = at(show.cpu, 1.0);
    state.counters["press_to_painted_p50_ms"] = at(whole.wall, 0.50);
    state.counters["press_to_painted_p99_ms"] = at(whole.wall, 0.99);
    state.counters["keystrokes"] = static_cast<double>(key.wall.size());
    const double worst = std::max(at(key.cpu, 1.0), at(show.cpu, 1.0));
    std::printf(
        "dial pad, %d persons, per keystroke: key handling p50 %.2f p99 %.2f max %.2f ms (cpu max %.2f); "
        "showing the rows p50 %.2f p99 %.2f max %.2f ms (cpu max %.2f); "
        "press to painted list p50 %.2f ms, p99 %.2f ms\n",
        kPersons, at(key.wall, 0.5), at(key.wall, 0.99), at(key.wall, 1.0), at(key.cpu, 1.0), at(show.wall, 0.5),
        at(show.wall, 0.99), at(show.wall, 1.0), at(show.cpu, 1.0), at(whole.wall, 0.5), at(whole.wall, 0.99));
    std::printf(
        "dial pad, %d persons: main thread blocked per keystroke at most %.2f ms (cpu; the longer of the two "
        "blocks); goal at most %.0f ms: %s\n",
        kPersons, worst, kFrameMs, worst <= kFrameMs ? "met" : "NOT met");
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
