// Opening the contacts tab with 2,000 and with 20,000 persons in the address
// book, as at the first start (the search engine empty): the time from
// creating the tab to the first painted list, and the longest time the main
// thread was held meanwhile. Goals: the main thread never held more than
// 16 ms (one frame); the list shown within 200 ms at 2,000 persons.
#include "bench/common/BenchAddressBook.h"

#include "platform/addressbook/AddressBook.h"
#include "platform/core/Paths.h"
#include "platform/ui/NavigationController.h"
#include "services/search/SearchCoreManager.h"
#include "shell/contacts/AddressBookViewController.h"
#include "tests/support/ScreenCalling.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QListView>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <time.h>

namespace {

constexpr double kFrameMs = 16.0;
constexpr double kShownGoalMs = 200.0;

// Time this thread ran: on a shared machine the wall clock also counts the
// time other programs held the processor.
double threadMillis() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

void writeAddressBook(int persons) {
    static QTemporaryDir dir;
    static bool prepared = [] {
        platform::Paths::setBundleDir(QStringLiteral(PHONE_BUNDLE_DIR));
        platform::Paths::setDataDir(dir.path());
        platform::AddressBook::setAccessGranted(true);
        return true;
    }();
    (void)prepared;
    writeBenchAddressBook(makeBenchContacts(persons));
    platform::AddressBook().allPeople();  // the address book read, as it is long before the tab opens
}

// Notes the first paint of the contacts list.
class FirstPaint : public QObject {
public:
    bool painted = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && !painted) {
            auto* list = watched->parent() ? qobject_cast<QListView*>(watched->parent()) : nullptr;
            if (list && list->objectName() == QLatin1String("contactsTable") && list->model() &&
                list->model()->rowCount() > 28)
                painted = true;
        }
        return false;
    }
};

struct Opening {
    double shownMs, heldMs, heldCpuMs;
};

Opening openOnce() {
    {
        SearchCoreManager::share().Reset();
        FirstPaint paint;
        qApp->installEventFilter(&paint);
        // The heartbeat runs at every turn of the event loop; the gap between
        // two beats is how long the main thread was held.
        double longestWall = 0, longestCpu = 0;
        QElapsedTimer beat;
        double beatCpu = 0;
        QTimer heartbeat;
        heartbeat.setInterval(0);
        QObject::connect(&heartbeat, &QTimer::timeout, [&] {
            longestWall = std::max(longestWall, beat.nsecsElapsed() / 1e6);
            longestCpu = std::max(longestCpu, threadMillis() - beatCpu);
            beat.restart();
            beatCpu = threadMillis();
        });

        QElapsedTimer clock;
        clock.start();
        const double cpuStart = threadMillis();
        auto* screen = new AddressBookViewController(screenCalling());
        auto* nav = new platform::ui::NavigationController(screen);
        QWidget window;
        window.resize(320, 431);
        nav->view()->setParent(&window);
        nav->view()->setGeometry(0, 0, 320, 431);
        nav->beginAppearance(true, false);
        window.show();
        nav->endAppearance(true, false);
        // Creating and showing the tab is held time too.
        longestWall = clock.nsecsElapsed() / 1e6;
        longestCpu = threadMillis() - cpuStart;
        beat.start();
        beatCpu = threadMillis();
        heartbeat.start();
        while (!paint.painted) QCoreApplication::processEvents(QEventLoop::AllEvents);
        const Opening opening{clock.nsecsElapsed() / 1e6, longestWall, longestCpu};
        heartbeat.stop();
        qApp->removeEventFilter(&paint);
        // Let the batched layout finish before the tab goes.
        for (int i = 0; i < 400; ++i) QCoreApplication::processEvents();
        delete nav;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return opening;
    }
}

void BM_OpenContactsTab(benchmark::State& state) {
    const int persons = static_cast<int>(state.range(0));
    writeAddressBook(persons);
    // The tab never opens first in a process: fonts, styles and collation
    // data are loaded by then. One untimed opening stands for that.
    static bool warmedUp = (openOnce(), true);
    (void)warmedUp;
    std::vector<double> shown, heldWall, heldCpu;
    for (auto _ : state) {
        const Opening opening = openOnce();
        shown.push_back(opening.shownMs);
        heldWall.push_back(opening.heldMs);
        heldCpu.push_back(opening.heldCpuMs);
    }
    auto worst = [](const std::vector<double>& v) { return v.empty() ? 0.0 : *std::max_element(v.begin(), v.end()); };
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v.empty() ? 0.0 : v[v.size() / 2];
    };
    state.counters["shown_ms"] = median(shown);
    state.counters["held_max_ms"] = worst(heldWall);
    state.counters["held_max_cpu_ms"] = worst(heldCpu);
    std::printf(
        "contacts tab, %d persons: list painted after %.1f ms (median, worst %.1f); main thread held at "
        "most %.2f ms (cpu %.2f ms); goals: held at most %.0f ms: %s%s\n",
        persons, median(shown), worst(shown), worst(heldWall), worst(heldCpu), kFrameMs,
        worst(heldCpu) <= kFrameMs ? "met" : "NOT met",
        persons <= 2000
            ? (median(shown) <= kShownGoalMs ? ", shown within 200 ms: met" : ", shown within 200 ms: NOT met")
            : "");
}
BENCHMARK(BM_OpenContactsTab)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
