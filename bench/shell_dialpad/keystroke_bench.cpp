// One keystroke on the dial pad: the index lookup and the rebuilt result
// list, for an address book of 2,000 persons. Goal: a keystroke under 16 ms
// (one frame) once three digits are typed; the first digit, which matches
// most of the book, under 100 ms.
#include "bench/services_search/BenchContacts.h"

#include "platform/addressbook/AddressBook.h"
#include "platform/addressbook/VCardFile.h"
#include "platform/core/Paths.h"
#include "services/db/BrevinDAO.h"
#include "shell/dialpad/KeyboardViewController.h"
#include "shell/history/CallRecordViewController.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QListView>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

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
        for (const auto& c : makeBenchContacts(2000)) {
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

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
