// The contact index build: first build of 10,000 persons (goal under 1 s)
// and an incremental build after one new person (goal under 50 ms).
#include "BenchContacts.h"

#include "platform/addressbook/AddressBook.h"
#include "platform/addressbook/VCardFile.h"
#include "platform/core/Paths.h"
#include "services/db/BrevinDAO.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

struct Workspace {
    QTemporaryDir dir;
    QString dbPath;

    explicit Workspace(int persons) {
        platform::Paths::setDataDir(dir.path());
        QDir().mkpath(platform::Paths::documentsDir());
        dbPath = QDir(platform::Paths::documentsDir()).filePath(QStringLiteral("main_db.sqlite"));
        QFile::copy(QStringLiteral(PHONE_BUNDLE_DIR "/main_db.sqlite"), dbPath);
        QFile::setPermissions(dbPath, QFile::ReadOwner | QFile::WriteOwner);
        QList<platform::Person> people;
        for (const auto& c : makeBenchContacts(persons)) {
            platform::Person p;
            p.recordId = c.id;
            p.firstName = c.firstName;
            p.lastName = c.lastName;
            for (const auto& phone : c.phones) p.phones << QStringLiteral("+86 ") + phone;
            people << p;
        }
        QDir().mkpath(QFileInfo(platform::AddressBook::storePath()).absolutePath());
        QFile file(platform::AddressBook::storePath());
        file.open(QIODevice::WriteOnly);
        file.write(platform::VCardFile::write(people).toUtf8());
    }
};

void BM_FirstIndexBuild(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto ws = std::make_unique<Workspace>(static_cast<int>(state.range(0)));
        BrevinDAO dao(ws->dbPath);
        state.ResumeTiming();
        dao.initBrevinData(nullptr);
        state.PauseTiming();
        ws.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FirstIndexBuild)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_IncrementalIndexBuild(benchmark::State& state) {
    Workspace ws(static_cast<int>(state.range(0)));
    BrevinDAO dao(ws.dbPath);
    dao.initBrevinData(nullptr);
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        platform::AddressBook::createPerson(QStringLiteral("新%1").arg(++n), QStringLiteral("张"),
                                            {QStringLiteral("13900000000")});
        state.ResumeTiming();
        dao.initBrevinData(nullptr);
    }
}
BENCHMARK(BM_IncrementalIndexBuild)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
